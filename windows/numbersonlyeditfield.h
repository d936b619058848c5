#pragma once

#include <QLineEdit>

class UserDialogs;

// The entry field of both calculators. A change that leaves anything but a digit, "." or a carriage return
// at the end of the text is refused: one "Numbers only please!" message, then the field is emptied. Text
// given at construction is not checked. A key pressed with Alt or Meta never types: it is a command (a
// menu's mnemonic, say), and one that nothing takes up must not wipe the field.
class NumbersOnlyEditField : public QLineEdit
{
    Q_OBJECT

public:
    NumbersOnlyEditField(const QString &initialText, UserDialogs &dialogs, QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void checkText(const QString &text);

    UserDialogs &m_dialogs;
};
