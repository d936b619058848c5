#include "windows/numbersonlyeditfield.h"

#include "core/entryrule.h"
#include "ui/userdialogs.h"

#include "windows/clipboardtext.h"
#include "windows/tablepaste.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

NumbersOnlyEditField::NumbersOnlyEditField(const QString &initialText, UserDialogs &dialogs, QWidget *parent)
    : QLineEdit(initialText, parent), m_dialogs(dialogs)
{
    // Connected after the initial text is set, so that text bypasses the rule.
    connect(this, &QLineEdit::textChanged, this, &NumbersOnlyEditField::checkText);
}

void NumbersOnlyEditField::enterEvent(QEnterEvent *event)
{
    setCursor(Qt::IBeamCursor);
    QLineEdit::enterEvent(event);
}

void NumbersOnlyEditField::pasteText()
{
    if (isReadOnly())
        return;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const OfferedText offered = TextOffered(clipboard ? clipboard->mimeData() : nullptr);
    if (!offered.refusal.isEmpty()) {
        m_dialogs.showMessage(offered.refusal);
        return;
    }
    if (IsTableText(offered.text)) {
        emit tablePasted(offered.text);
        return;
    }
    // One value: a spreadsheet's single cell comes with a line end ("12.5\n", "7\r\n"), which the field
    // would refuse; the value alone goes in, over the selection, as typed.
    const QString value = offered.text.trimmed();
    if (!value.isEmpty())
        insert(value);
}

QMenu *NumbersOnlyEditField::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    // Qt 6.4 names none of the menu's actions; Paste is the one with QLineEdit's own "&Paste" caption.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste") ||
            action->text().section(QLatin1Char('\t'), 0, 0) == paste) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &NumbersOnlyEditField::pasteText);
        }
    }
    return menu;
}

void NumbersOnlyEditField::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's own menu, with its Paste going the way Ctrl+V goes, shown as QLineEdit shows it: without
    // blocking, deleted when it closes.
    QMenu *menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void NumbersOnlyEditField::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Paste) {
        pasteText();
        event->accept();
        return;
    }
    // Only keys that would type a character are held back; Alt or Meta with the arrows, Backspace and the
    // like keep their editing meaning (word moves on macOS, for one).
    const bool commandModifier = (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) != 0;
    const QString typed = event->text();
    if (commandModifier && !typed.isEmpty() && typed.front().isPrint()) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumbersOnlyEditField::checkText(const QString &text)
{
    if (text.isEmpty())
        return;
    // The last character as a code point, so that a character outside the BMP is judged whole.
    const auto codePoints = text.last(text.back().isLowSurrogate() && text.size() > 1 ? 2 : 1).toUcs4();
    if (core::AcceptsLastCharacter(codePoints.isEmpty() ? U'\0' : codePoints.back()))
        return;
    m_dialogs.showMessage(QStringLiteral("Numbers only please!"));
    // Emptying the field raises textChanged again, which accepts the empty text: one message per refusal.
    setText(QString());
}
