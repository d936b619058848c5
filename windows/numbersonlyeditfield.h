#pragma once

#include <QLineEdit>

class QMenu;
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

    // Paste, from the keyboard, the Edit menu or the field's context menu: a table (several fields or
    // lines, as a spreadsheet copies them) goes to the window through tablePasted(); anything else is
    // pasted into the field under the numbers-only rule.
    void pasteText();
    // Qt's context menu for the field, its Paste going through pasteText(); the caller owns it.
    QMenu *createContextMenu();

signals:
    void tablePasted(const QString &text);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void checkText(const QString &text);

    UserDialogs &m_dialogs;
};
