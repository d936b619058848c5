// The numbers-only entry field: what typing, pasting and the program's own changes leave in it, and how
// often the user is told "Numbers only please!".
#include "common/scripteddialogs.h"
#include "windows/numbersonlyeditfield.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QRegularExpression>
#include <QTest>

namespace {
const QString kNumbersOnly = QStringLiteral("Numbers only please!");
}

class TestNumbersOnlyEditField : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void typedText_data();
    void typedText();
    void pastedText_data();
    void pastedText();
    void textSetByProgram_data();
    void textSetByProgram();
    void iBeamCursorOnMouseEnter();
    void keysWithModifiers_data();
    void keysWithModifiers();

private:
    ScriptedDialogs m_dialogs;
};

// Runs before every data row of every test, because the dialogs object is shared by all of them.
void TestNumbersOnlyEditField::init()
{
    // Any warning whose text starts with "unexpected" fails the running test instead of only being
    // printed.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^unexpected")));
    // Empties the recorded messages so that counts from an earlier row never add to the current
    // one.
    m_dialogs.clear();
}

// Each row gives the field's text at creation, the characters typed one by one, the text left
// afterwards and how many messages were shown. A refused character empties the whole field, not
// just itself.
void TestNumbersOnlyEditField::typedText_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("messages");

    QTest::newRow("digits and a point") << ""
                                        << "12.5"
                                        << "12.5" << 0;
    QTest::newRow("leading point") << ""
                                   << ".5"
                                   << ".5" << 0;
    QTest::newRow("letter") << ""
                            << "a"
                            << "" << 1;
    // '1' and '2' are accepted, then 'a' is refused and the "12" already typed is cleared with it.
    QTest::newRow("letter after digits loses them") << ""
                                                    << "12a"
                                                    << "" << 1;
    QTest::newRow("minus sign") << ""
                                << "-"
                                << "" << 1;
    QTest::newRow("comma") << ""
                           << "3,"
                           << "" << 1;
    QTest::newRow("space") << ""
                           << "1 "
                           << "" << 1;
    QTest::newRow("exponent loses the 1") << ""
                                          << "1e"
                                          << "" << 1;
    // Trace: '1' is accepted, 'e' is refused and clears the field, then '5' goes into the empty
    // field, which leaves "5" and one message.
    QTest::newRow("typing goes on after a refusal") << ""
                                                    << "1e5"
                                                    << "5" << 1;
    // The first '-' is refused on an empty field, '1' is typed, and the second '-' is refused and
    // clears "1". That gives two messages and an empty text.
    QTest::newRow("two refusals, two messages") << ""
                                                << "-1-"
                                                << "" << 2;
    // A text given at creation is never checked, so "Mean" stays even though it holds no digit.
    QTest::newRow("placeholder kept at creation") << "Mean"
                                                  << ""
                                                  << "Mean" << 0;
    // "Mean5" passes with no message, so a typed text that ends in a digit is accepted whatever
    // comes before it.
    QTest::newRow("digit after the placeholder") << "Mean"
                                                 << "5"
                                                 << "Mean5" << 0;
}

void TestNumbersOnlyEditField::typedText()
{
    QFETCH(QString, initial);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, messages);

    NumbersOnlyEditField field(initial, m_dialogs);
    // Puts the cursor after the initial text, so the typed keys append to it as the "Mean5" row
    // expects.
    field.setCursorPosition(int(field.text().size()));
    // Sends a press and a release for each character in turn, the same path as real typing.
    QTest::keyClicks(&field, keys);

    QCOMPARE(field.text(), expected);
    // Comparing whole lists checks both the number of messages and their wording.
    QCOMPARE(m_dialogs.messages, QStringList(messages, kNumbersOnly));
}

void TestNumbersOnlyEditField::pastedText_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("messages");

    // Only the last character counts, so a paste that ends in a digit keeps the letters before it.
    QTest::newRow("letters then a digit") << "abc5"
                                          << "abc5" << 0;
    // A spreadsheet's single cell comes with its line end; spaces around a value go too.
    QTest::newRow("ends in a carriage return") << "12\r"
                                               << "12" << 0;
    // A trailing "\n" is removed the same way as "\r", and the point inside is kept.
    QTest::newRow("LibreOffice's single cell") << "12.5\n"
                                               << "12.5" << 0;
    // A two-character "\r\n" line end is removed whole.
    QTest::newRow("Excel's single cell") << "7\r\n"
                                         << "7" << 0;
    // Leading spaces and a trailing tab are trimmed before the check.
    QTest::newRow("spaces around") << "  3.5\t"
                                   << "3.5" << 0;
    // The line end no longer carries a text that ends in a letter past the rule.
    QTest::newRow("nan and a line end") << "nan\r"
                                        << "" << 1;
    // The last character is a letter, so the whole paste is refused and the field stays empty.
    QTest::newRow("ends in a letter") << "5a"
                                      << "" << 1;
    // The plus-minus sign does not count as a digit.
    QTest::newRow("ends in the plus-minus sign") << "5±"
                                                 << "" << 1;
    // A non-ASCII letter is refused the same way as a plain one.
    QTest::newRow("ends in an accented letter") << "5é"
                                                << "" << 1;
}

void TestNumbersOnlyEditField::pastedText()
{
    QFETCH(QString, clip);
    QFETCH(QString, expected);
    QFETCH(int, messages);

    // Starts from an empty field, so the text left is exactly what survives the paste.
    NumbersOnlyEditField field(QString(), m_dialogs);
    QApplication::clipboard()->setText(clip);
    // Pastes through the standard paste shortcut, as a user would.
    QTest::keySequence(&field, QKeySequence::Paste);

    QCOMPARE(field.text(), expected);
    QCOMPARE(m_dialogs.messages, QStringList(messages, kNumbersOnly));
}

void TestNumbersOnlyEditField::textSetByProgram_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("messages");

    // Clearing the field is not a refusal and shows no message.
    QTest::newRow("emptied") << ""
                             << "" << 0;
    QTest::newRow("a number") << "2.5"
                              << "2.5" << 0;
    // Only the text given at creation is exempt.
    QTest::newRow("a placeholder later") << "Mean"
                                         << "" << 1;
}

void TestNumbersOnlyEditField::textSetByProgram()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, messages);

    // The field starts as "12", so a refused setText visibly empties it instead of leaving an
    // already empty field.
    NumbersOnlyEditField field(QStringLiteral("12"), m_dialogs);
    // A later setText goes through the same check as typing; only the constructor's text is
    // exempt.
    field.setText(text);

    QCOMPARE(field.text(), expected);
    QCOMPARE(m_dialogs.messages, QStringList(messages, kNumbersOnly));
}

void TestNumbersOnlyEditField::iBeamCursorOnMouseEnter()
{
    NumbersOnlyEditField field(QString(), m_dialogs);
    field.setCursor(Qt::ArrowCursor); // QLineEdit starts with the I-beam; make the change visible
    // Local, window and screen positions are all (5,5), which is inside the field.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&field, &enter);
    // Entering the field switches the cursor back to the I-beam.
    QCOMPARE(field.cursor().shape(), Qt::IBeamCursor);
}

void TestNumbersOnlyEditField::keysWithModifiers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text"); // what the key would type
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("messages");

    // A key with Alt or Meta is a command; one that nothing takes up leaves the field as it was.
    QTest::newRow("Alt+O") << int(Qt::Key_O) << "o" << int(Qt::AltModifier) << "12" << 0;
    QTest::newRow("Alt+Shift+X") << int(Qt::Key_X) << "X" << int(Qt::AltModifier | Qt::ShiftModifier) << "12"
                                 << 0;
    QTest::newRow("Meta+O") << int(Qt::Key_O) << "o" << int(Qt::MetaModifier) << "12" << 0;
    // The event carries the text "5", but no digit is typed, so the Alt modifier decides the
    // outcome and the event's text does not.
    QTest::newRow("Alt+5 types no digit") << int(Qt::Key_5) << "5" << int(Qt::AltModifier) << "12" << 0;
    QTest::newRow("Alt+comma") << int(Qt::Key_Comma) << "," << int(Qt::AltModifier) << "12" << 0;
    // Without them the same keys type as ever.
    QTest::newRow("plain O is refused") << int(Qt::Key_O) << "o" << int(Qt::NoModifier) << "" << 1;
    QTest::newRow("Shift+X is refused") << int(Qt::Key_X) << "X" << int(Qt::ShiftModifier) << "" << 1;
    // The digit is appended after the "12" typed first.
    QTest::newRow("plain 5 types") << int(Qt::Key_5) << "5" << int(Qt::NoModifier) << "125" << 0;
}

void TestNumbersOnlyEditField::keysWithModifiers()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QFETCH(int, messages);

    NumbersOnlyEditField field(QString(), m_dialogs);
    // Shows the field and waits until the window is exposed, so the key event below reaches a
    // visible widget.
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QTest::keyClicks(&field, QStringLiteral("12"));
    // Checks the starting text first, so a failure here points at the setup and not at the
    // modifier key.
    QCOMPARE(field.text(), QStringLiteral("12"));

    // Sent as the platform sends it, with the character the key would type.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    // Only a press is sent, with no release.
    QApplication::sendEvent(&field, &press);

    QCOMPARE(field.text(), expected);
    // Only the number of messages is compared here, not their text.
    QCOMPARE(m_dialogs.messages.size(), messages);
}

QTEST_MAIN(TestNumbersOnlyEditField)
#include "tst_numbersonlyeditfield.moc"
