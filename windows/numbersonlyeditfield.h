#pragma once

#include <QLineEdit>

class UserDialogs;

// The entry field of both calculators. A change that leaves anything but a digit, "." or a carriage return
// at the end of the text is refused: one "Numbers only please!" message, then the field is emptied. Text
// given at construction is not checked.
class NumbersOnlyEditField : public QLineEdit
{
    Q_OBJECT

public:
    NumbersOnlyEditField(const QString &initialText, UserDialogs &dialogs, QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;

private:
    void checkText(const QString &text);

    UserDialogs &m_dialogs;
};
