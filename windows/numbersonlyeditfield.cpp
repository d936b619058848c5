#include "windows/numbersonlyeditfield.h"

#include "core/entryrule.h"
#include "ui/userdialogs.h"

#include <QEnterEvent>
#include <QKeyEvent>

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

void NumbersOnlyEditField::keyPressEvent(QKeyEvent *event)
{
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
