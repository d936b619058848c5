// The two-variable calculator, driven as a user drives it: typing into the entry fields, Return, the
// Calculate button and the decimal-places pop-up.
#include "common/scripteddialogs.h"
#include "common/widgettext.h"
#include "core/store.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/ratiostatswindow.h"
#include "windows/recordlist.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Mean, SEM and n of x, then of y, as typed.
const QStringList kFirstCase = {"10", "1", "4", "5", "0.5", "4"};
// Its data line without the calculation number, and its twelve results at three decimals.
const QString kFirstCaseData = "X1= 10±1 (4) : X2= 5±0.5 (4)";
// Ordered as value, SD and SEM of X/Y, X*Y, X+Y and X-Y. The values follow from the means 10 and
// 5: 10/5 = 2, 10*5 = 50, 10+5 = 15 and 10-5 = 5.
const QStringList kFirstCaseResults = {"2.000",  "0.566", "0.231", "50.000", "14.283", "5.831",
                                       "15.000", "1.369", "0.559", "5.000",  "1.369",  "0.559"};

// Texts of the six entry fields, in the same order as kFirstCase: mean, SEM and n of X, then of Y.
QStringList EntryTexts(const RatioStatsWindow &w)
{
    QStringList texts;
    for (const auto *field : w.NumberEditField)
        texts << field->text();
    return texts;
}

// The twelve result fields: value, SD and SEM of X/Y, X*Y, X+Y and X-Y.
QStringList ResultTexts(const RatioStatsWindow &w)
{
    QStringList texts;
    for (const QLineEdit *field : w.resultFields())
        texts << field->text();
    return texts;
}

// grOutputString is a std::string. Its bytes are compared as they are against QByteArray literals.
QByteArray Recorded(const core::DataStore &store)
{
    return QByteArray::fromStdString(store.grOutputString);
}

// The six lines that calculation k records, for tests that compare several blocks.
QByteArray Block(int k, const QString &data, const QStringList &r)
{
    // k opens the data line and is repeated on the closing line of stars. Every line ends in a
    // single '\r'.
    const QString n = QString::number(k);
    // toUtf8 encodes the '±' of the data line, so the block is compared byte for byte with the
    // recorded text.
    return QString(n + ' ' + data + '\r' +                                     //
                   "X/Y= " + r[0] + " SD=" + r[1] + " SEM= " + r[2] + '\r' +   //
                   "X*Y= " + r[3] + " SD=" + r[4] + " SEM= " + r[5] + '\r' +   //
                   "X+Y= " + r[6] + " SD=" + r[7] + " SEM= " + r[8] + '\r' +   //
                   "X-Y= " + r[9] + " SD=" + r[10] + " SEM= " + r[11] + '\r' + //
                   n + " *****************\r")
        .toUtf8();
}

} // namespace

// init gives each test a new store and a new opened window. Tests then drive the window through
// keys, clicks and pastes and inspect the store and the list rows.
class TestRatioStatsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void calculate_data();
    void calculate();
    void refusesIncompleteInput_data();
    void refusesIncompleteInput();
    void refusesMisreadNumbers_data();
    void refusesMisreadNumbers();
    void consecutiveCalculationsAreNumbered();
    void decimalPlacesApplyFromNextCalculation_data();
    void decimalPlacesApplyFromNextCalculation();
    void handEditedResultChangesNothingRecorded();
    void returnCalculatesOnce_data();
    void returnCalculatesOnce();
    void openStartsAfresh();

private:
    void enter(const QStringList &texts);
    // After a refused Calculate: no row, no block beyond the earlier one, no signal, the fields as they were.
    void verifyNothingRecorded(const QStringList &entries, const QStringList &results,
                               const QSignalSpy &changed);

    ScriptedDialogs m_dialogs;
    std::unique_ptr<core::DataStore> m_store; // each test's own, large for the stack
    // Built on a reference to *m_store, so it must be destroyed before that store is replaced.
    std::unique_ptr<RatioStatsWindow> m_window;
};

void TestRatioStatsWindow::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
    m_store = std::make_unique<core::DataStore>();
    m_store->gDecimalPlaces = 3; // as the combining-means window leaves it at start-up
    m_dialogs.clear();
    m_window = std::make_unique<RatioStatsWindow>(m_dialogs, *m_store);
    // Open resets the calculation counter and the entered-data flag, as openStartsAfresh checks.
    m_window->Open();
}

void TestRatioStatsWindow::cleanup()
{
    // Destroys the window after each test, before the next init replaces the store the window
    // refers to.
    m_window.reset();
}

// Types each given text into its entry field; a null text leaves that field as it is.
void TestRatioStatsWindow::enter(const QStringList &texts)
{
    // Index k matches NumberEditField[k]. Fields beyond texts.size() are left as they are.
    for (int k = 0; k < texts.size(); ++k) {
        // Only a default-constructed QString is skipped. An empty but non-null text is still typed
        // over the field, which clears it.
        if (!texts[k].isNull())
            TypeOver(m_window->NumberEditField[k], texts[k]);
    }
}

void TestRatioStatsWindow::verifyNothingRecorded(const QStringList &entries, const QStringList &results,
                                                 const QSignalSpy &changed)
{
    RatioStatsWindow &w = *m_window;
    // Each list keeps only its header row.
    QCOMPARE(Rows(w.ListBox1), QStringList{"Entered data"});
    QCOMPARE(Rows(w.ListBox2), QStringList{"Summary of statistics"});
    // "earlier block" is seeded by the calling test, so any appended block would show up here.
    QCOMPARE(Recorded(*m_store), QByteArray("earlier block\r"));
    // Still 1, the number Open set, so a refused attempt does not use up a calculation number.
    QCOMPARE(m_store->grDataSetNumber, 1);
    QVERIFY(!m_store->gDataHasBeenEntered);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(EntryTexts(w), entries);
    QCOMPARE(ResultTexts(w), results);
}

// Each row gives the six typed entries, the twelve result texts at three decimals and the exact
// text recorded by one calculation.
void TestRatioStatsWindow::calculate_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QByteArray>("recorded");

    QTest::newRow("X=10 sX=1 nX=4, Y=5 sY=0.5 nY=4") << kFirstCase << kFirstCaseResults
                                                     << QByteArray("1 X1= 10±1 (4) : X2= 5±0.5 (4)\r"
                                                                   "X/Y= 2.000 SD=0.566 SEM= 0.231\r"
                                                                   "X*Y= 50.000 SD=14.283 SEM= 5.831\r"
                                                                   "X+Y= 15.000 SD=1.369 SEM= 0.559\r"
                                                                   "X-Y= 5.000 SD=1.369 SEM= 0.559\r"
                                                                   "1 *****************\r");
    // Trace of the values: 12.5/2.5 = 5, 12.5*2.5 = 31.25, 12.5+2.5 = 15 and 12.5-2.5 = 10.
    QTest::newRow("X=12.5 sX=1.2 nX=6, Y=2.5 sY=0.3 nY=8")
        << QStringList{"12.5", "1.2", "6", "2.5", "0.3", "8"}
        << QStringList{"5.000",  "2.065", "0.596", "31.250", "13.142", "3.794",
                       "15.000", "1.511", "0.436", "10.000", "1.511",  "0.436"}
        << QByteArray("1 X1= 12.5±1.2 (6) : X2= 2.5±0.3 (8)\r"
                      "X/Y= 5.000 SD=2.065 SEM= 0.596\r"
                      "X*Y= 31.250 SD=13.142 SEM= 3.794\r"
                      "X+Y= 15.000 SD=1.511 SEM= 0.436\r"
                      "X-Y= 10.000 SD=1.511 SEM= 0.436\r"
                      "1 *****************\r");
    // The data line shows the numbers read, not the typed texts; n = 7.5 is neither rounded nor truncated.
    QTest::newRow("typed 010.0, 07.50, 5. and 0.50 echo as read")
        << QStringList{"010.0", "1", "07.50", "5.", "0.50", "4"}
        << QStringList{"2.000",  "0.678", "0.220", "50.000", "17.176", "5.572",
                       "15.000", "1.667", "0.541", "5.000",  "1.667",  "0.541"}
        << QByteArray("1 X1= 10±1 (7.5) : X2= 5±0.5 (4)\r"
                      "X/Y= 2.000 SD=0.678 SEM= 0.220\r"
                      "X*Y= 50.000 SD=17.176 SEM= 5.572\r"
                      "X+Y= 15.000 SD=1.667 SEM= 0.541\r"
                      "X-Y= 5.000 SD=1.667 SEM= 0.541\r"
                      "1 *****************\r");
    // Compared with the first row, X+Y and X-Y swap to 5 and 15, while every SD and SEM stays the
    // same.
    QTest::newRow("negative Y: signed ratio, positive SD of X/Y")
        << QStringList{"10", "1", "4", "-5", "0.5", "4"}
        << QStringList{"-2.000", "0.566", "0.231", "-50.000", "14.283", "5.831",
                       "5.000",  "1.369", "0.559", "15.000",  "1.369",  "0.559"}
        << QByteArray("1 X1= 10±1 (4) : X2= -5±0.5 (4)\r"
                      "X/Y= -2.000 SD=0.566 SEM= 0.231\r"
                      "X*Y= -50.000 SD=14.283 SEM= 5.831\r"
                      "X+Y= 5.000 SD=1.369 SEM= 0.559\r"
                      "X-Y= 15.000 SD=1.369 SEM= 0.559\r"
                      "1 *****************\r");
    // n1 + n2 - 2 = 0: infinite and undefined SEMs are shown and recorded like any value, with no message.
    QTest::newRow("n of 1 on both sides") << QStringList{"10", "1", "1", "5", "0.5", "1"}
                                          << QStringList{"2.000",  "0.283", "Inf", "50.000", "7.089", "Inf",
                                                         "15.000", "0.000", "NaN", "5.000",  "0.000", "NaN"}
                                          << QByteArray("1 X1= 10±1 (1) : X2= 5±0.5 (1)\r"
                                                        "X/Y= 2.000 SD=0.283 SEM= Inf\r"
                                                        "X*Y= 50.000 SD=7.089 SEM= Inf\r"
                                                        "X+Y= 15.000 SD=0.000 SEM= NaN\r"
                                                        "X-Y= 5.000 SD=0.000 SEM= NaN\r"
                                                        "1 *****************\r");
}

void TestRatioStatsWindow::calculate()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, results);
    QFETCH(QByteArray, recorded);
    RatioStatsWindow &w = *m_window;
    QSignalSpy changed(&w, &RatioStatsWindow::dataChanged);

    enter(typed);
    // Return in the last entry field runs the calculation.
    QTest::keyClick(w.NumberEditField[5], Qt::Key_Return);

    QCOMPARE(m_dialogs.messages, QStringList());
    QCOMPARE(ResultTexts(w), results);
    QCOMPARE(Recorded(*m_store), recorded);

    // The first recorded line is the data line for ListBox1. The other five lines follow the
    // header in ListBox2.
    const QStringList lines = QString::fromUtf8(recorded).split('\r', Qt::SkipEmptyParts);
    QCOMPARE(Rows(w.ListBox1), QStringList({"Entered data", lines[0]}));
    QCOMPARE(Rows(w.ListBox2), QStringList({"Summary of statistics"}) + lines.mid(1));

    // The counter moves from 1 to 2 after one accepted calculation.
    QCOMPARE(m_store->grDataSetNumber, 2);
    QVERIFY(m_store->gDataHasBeenEntered);
    // dataChanged is emitted exactly once per accepted calculation.
    QCOMPARE(changed.count(), 1);

    // The entries stay, selected in the first field, ready to be typed over.
    QCOMPARE(EntryTexts(w), typed);
    QCOMPARE(w.focusWidget(), w.NumberEditField[0]);
    QCOMPARE(w.NumberEditField[0]->selectedText(), typed[0]);
}

void TestRatioStatsWindow::refusesIncompleteInput_data()
{
    QTest::addColumn<QStringList>("typed"); // a null text leaves the field's initial text

    // A default-constructed QString is null, so enter leaves those fields with the texts the
    // window started with.
    const QString untouched;
    QTest::newRow("six initial texts") << QStringList(6, untouched);
    QTest::newRow("n of Y still n2") << QStringList{"10", "1", "4", "5", "0.5", untouched};
    // A mean of 0 counts as not entered, just like an untouched field.
    QTest::newRow("mean of X typed as 0") << QStringList{"0", "1", "4", "5", "0.5", "4"};
    // "0.0" is read as zero, so an n typed with a decimal point is still refused.
    QTest::newRow("n of Y typed as 0.0") << QStringList{"10", "1", "4", "5", "0.5", "0.0"};
}

void TestRatioStatsWindow::refusesIncompleteInput()
{
    QFETCH(QStringList, typed);
    RatioStatsWindow &w = *m_window;
    // Seeds the recorded text so that verifyNothingRecorded can tell nothing was appended.
    m_store->grOutputString = "earlier block\r";
    enter(typed);
    // The snapshots and the spy are taken after typing, so only the effects of Return are checked.
    const QStringList entries = EntryTexts(w);
    const QStringList results = ResultTexts(w);
    QSignalSpy changed(&w, &RatioStatsWindow::dataChanged);

    // The user is in the SEM of Y field when pressing Return.
    w.NumberEditField[4]->setFocus();
    QTest::keyClick(w.NumberEditField[4], Qt::Key_Return);

    QCOMPARE(m_dialogs.messages, QStringList{"Data not all entered!"});
    verifyNothingRecorded(entries, results, changed);
    // QCOMPARE inside the helper only returns from the helper, so this stops the test before the
    // focus check is run as well.
    if (QTest::currentTestFailed())
        return;
    // Focus stays in the field where Return was pressed.
    QCOMPARE(w.focusWidget(), w.NumberEditField[4]);
}

void TestRatioStatsWindow::refusesMisreadNumbers_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("pasted"); // pasted over the field's whole text; the others hold kFirstCase
    QTest::addColumn<QString>("message");

    const char *point = "Use a point as the decimal separator.";
    const char *noGroups = "Type it without thousands separators.";
    const char *only = "Type only the number.";
    // Builds the expected message from the field's name, the pasted text and one of the three
    // advice texts.
    const auto row = [](const char *name, int field, const char *pasted, const char *fieldName,
                        const char *advice) {
        QTest::newRow(name) << field << QString::fromUtf8(pasted)
                            << MisreadNumberText(QString::fromUtf8(fieldName), QString::fromUtf8(pasted),
                                                 QString::fromUtf8(advice));
    };
    // The comma here splits "45,25" as a decimal separator, so the advice is to use a point.
    row("decimal comma in the mean of X", 0, "45,25", "mean of X", point);
    row("second point in the SEM of X", 1, "1.2.3", "SEM of X", only);
    // "1,350" has three digits after the comma, so it is treated as thousands grouping.
    row("thousands comma in the n of X", 2, "1,350", "n of X", noGroups);
    row("letters inside the mean of Y", 3, "3.5abc1", "mean of Y", only);
    row("two numbers in the SEM of Y", 4, "0.5 0.6", "SEM of Y", only);
    // "4,0" has one digit after the comma and gets the decimal-point advice, unlike "1,350".
    row("decimal comma in the n of Y", 5, "4,0", "n of Y", point);
    row("thousands commas in the mean of Y", 3, "1,000,000", "mean of Y", noGroups);
}

void TestRatioStatsWindow::refusesMisreadNumbers()
{
    QFETCH(int, field);
    QFETCH(QString, pasted);
    QFETCH(QString, message);
    RatioStatsWindow &w = *m_window;
    m_store->grOutputString = "earlier block\r";
    enter(kFirstCase);
    QLineEdit *target = w.NumberEditField[std::size_t(field)];
    target->setFocus();
    // Selecting all makes the paste replace the field's text instead of inserting into it.
    target->selectAll();
    QApplication::clipboard()->setText(pasted);
    QTest::keySequence(target, QKeySequence::Paste);
    QCOMPARE(target->text(), pasted); // ends in a digit: the field itself lets it in
    const QStringList entries = EntryTexts(w);
    const QStringList results = ResultTexts(w);
    QSignalSpy changed(&w, &RatioStatsWindow::dataChanged);

    // Calculate is pressed with the mouse here instead of Return.
    QTest::mouseClick(w.PushButton1, Qt::LeftButton);

    QCOMPARE(m_dialogs.messages, QStringList{message});
    verifyNothingRecorded(entries, results, changed);
}

void TestRatioStatsWindow::consecutiveCalculationsAreNumbered()
{
    RatioStatsWindow &w = *m_window;
    enter(kFirstCase);
    // The entries stay after the first calculation, so a second Return in field 0 repeats the same
    // data.
    QTest::keyClick(w.NumberEditField[5], Qt::Key_Return);
    QTest::keyClick(w.NumberEditField[0], Qt::Key_Return);

    QCOMPARE(Recorded(*m_store),
             Block(1, kFirstCaseData, kFirstCaseResults) + Block(2, kFirstCaseData, kFirstCaseResults));
    QCOMPARE(Rows(w.ListBox1), QStringList({"Entered data", "1 " + kFirstCaseData, "2 " + kFirstCaseData}));
    const QStringList summary = Rows(w.ListBox2);
    // 11 rows are the header plus five summary lines for each of the two blocks.
    QCOMPARE(summary.size(), 11);
    QCOMPARE(summary[5], "1 *****************");
    // The second block's four result lines match the first block's.
    QCOMPARE(summary.mid(6, 4), summary.mid(1, 4));
    QCOMPARE(summary[10], "2 *****************");
    // Two accepted calculations take the counter from 1 to 3.
    QCOMPARE(m_store->grDataSetNumber, 3);
}

void TestRatioStatsWindow::decimalPlacesApplyFromNextCalculation_data()
{
    QTest::addColumn<QString>("row"); // pop-up row, chosen by typing its digit
    QTest::addColumn<QStringList>("results");

    // Rounded to whole numbers: 0.566 becomes 1, 0.231 becomes 0 and 5.831 becomes 6.
    QTest::newRow("0 decimals: no decimal point")
        << "0" << QStringList{"2", "1", "0", "50", "14", "6", "15", "1", "1", "5", "1", "1"};
    QTest::newRow("4 decimals") << "4"
                                << QStringList{"2.0000",  "0.5657", "0.2309", "50.0000", "14.2829", "5.8310",
                                               "15.0000", "1.3693", "0.5590", "5.0000",  "1.3693",  "0.5590"};
}

void TestRatioStatsWindow::decimalPlacesApplyFromNextCalculation()
{
    QFETCH(QString, row);
    QFETCH(QStringList, results);
    RatioStatsWindow &w = *m_window;
    enter(kFirstCase);
    QTest::keyClick(w.NumberEditField[5], Qt::Key_Return);
    const QStringList firstRows1 = Rows(w.ListBox1);
    const QStringList firstRows2 = Rows(w.ListBox2);
    QSignalSpy changed(&w, &RatioStatsWindow::dataChanged);

    // Typing the digit into the pop-up selects the row with that text.
    QTest::keyClicks(w.PopupMenu1, row);

    QCOMPARE(w.PopupMenu1->currentText(), row);
    // The store takes the new number of decimals at once.
    QCOMPARE(m_store->gDecimalPlaces, row.toInt());
    // Changing the decimals alone emits dataChanged once, even though nothing is recalculated.
    QCOMPARE(changed.count(), 1);
    // What is shown and recorded keeps its three decimals.
    QCOMPARE(ResultTexts(w), kFirstCaseResults);
    QCOMPARE(Rows(w.ListBox1), firstRows1);
    QCOMPARE(Rows(w.ListBox2), firstRows2);
    QCOMPARE(Recorded(*m_store), Block(1, kFirstCaseData, kFirstCaseResults));

    // Only the next calculation formats its results with the new number of decimals.
    QTest::keyClick(w.NumberEditField[0], Qt::Key_Return);

    QCOMPARE(ResultTexts(w), results);
    QCOMPARE(Recorded(*m_store),
             Block(1, kFirstCaseData, kFirstCaseResults) + Block(2, kFirstCaseData, results));
}

void TestRatioStatsWindow::handEditedResultChangesNothingRecorded()
{
    RatioStatsWindow &w = *m_window;
    enter(kFirstCase);
    QTest::keyClick(w.NumberEditField[5], Qt::Key_Return);
    const QStringList rows1 = Rows(w.ListBox1);
    const QStringList rows2 = Rows(w.ListBox2);
    QSignalSpy changed(&w, &RatioStatsWindow::dataChanged);

    // Result fields accept any typed text. The test only checks that nothing else reacts to it.
    TypeOver(w.EditField9, "99");
    TypeOver(w.EditField20, "x");

    QCOMPARE(w.EditField9->text(), "99");
    QCOMPARE(Recorded(*m_store), Block(1, kFirstCaseData, kFirstCaseResults));
    QCOMPARE(Rows(w.ListBox1), rows1);
    QCOMPARE(Rows(w.ListBox2), rows2);
    QCOMPARE(m_store->grDataSetNumber, 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_dialogs.messages, QStringList()); // result fields are not filtered

    // The next calculation overwrites the edits and records its own results.
    QTest::keyClick(w.NumberEditField[0], Qt::Key_Return);
    // The recalculated texts replace the hand edits.
    QCOMPARE(ResultTexts(w), kFirstCaseResults);
    QCOMPARE(Recorded(*m_store),
             Block(1, kFirstCaseData, kFirstCaseResults) + Block(2, kFirstCaseData, kFirstCaseResults));
}

void TestRatioStatsWindow::returnCalculatesOnce_data()
{
    QTest::addColumn<QString>("target"); // object name of the control that gets the key or click
    QTest::addColumn<int>("key");        // 0: a mouse click
    QTest::addColumn<int>("modifiers");

    // Targets are found by object name, so the six entry fields must be named "NumberEditField0"
    // to "NumberEditField5".
    for (int k = 0; k < 6; ++k) {
        const QString name = QStringLiteral("NumberEditField%1").arg(k);
        QTest::addRow("Return in %s", qPrintable(name)) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
    }
    // The keypad Enter key comes with KeypadModifier, as a real keypad sends it.
    QTest::newRow("keypad Enter in NumberEditField5")
        << "NumberEditField5" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    // Return in a result field also calculates, exactly once.
    QTest::newRow("Return in a result field") << "EditField9" << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Return on the focused button must not calculate twice.
    QTest::newRow("Return on the focused Calculate button")
        << "PushButton1" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Calculate clicked") << "PushButton1" << 0 << 0;
}

void TestRatioStatsWindow::returnCalculatesOnce()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    RatioStatsWindow &w = *m_window;
    enter(kFirstCase);
    // The widget is looked up by object name, and QVERIFY stops the test if no child has that
    // name.
    auto *widget = w.findChild<QWidget *>(target);
    QVERIFY(widget);
    QSignalSpy changed(&w, &RatioStatsWindow::dataChanged);

    // The target is given focus first, as a user would give it before pressing the key or
    // clicking.
    widget->setFocus();
    if (key == 0)
        QTest::mouseClick(widget, Qt::LeftButton);
    else
        QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(m_dialogs.messages, QStringList());
    QCOMPARE(Recorded(*m_store), Block(1, kFirstCaseData, kFirstCaseResults));
    // Two rows are the header plus one data line. A second calculation would add a third row.
    QCOMPARE(w.ListBox1->rowCount(), 2);
    QCOMPARE(m_store->grDataSetNumber, 2);
    QCOMPARE(changed.count(), 1);
}

void TestRatioStatsWindow::openStartsAfresh()
{
    auto &store = *m_store;
    // Set to the other calculator's flag, so that Open visibly switches it.
    store.gProgFlag = core::kProgCombiningMeans;
    store.grDataSetNumber = 5;
    store.gDataHasBeenEntered = true;
    store.gDecimalPlaces = 1;
    store.grOutputString = "earlier block\r";

    // A second window on the same store, opened while the window from init still exists.
    RatioStatsWindow w(m_dialogs, *m_store);
    w.Open();

    QCOMPARE(store.gProgFlag, core::kProgTwoVariable);
    QCOMPARE(store.grDataSetNumber, 1);
    QVERIFY(!store.gDataHasBeenEntered);
    // Untouched: the decimals the other calculator left, the recorded text, and the pop-up's own row.
    QCOMPARE(store.gDecimalPlaces, 1);
    QCOMPARE(Recorded(*m_store), QByteArray("earlier block\r"));
    // The pop-up shows "3" even though the store holds 1, so Open does not copy the store's
    // decimals into the pop-up.
    QCOMPARE(w.PopupMenu1->currentText(), "3");
}

QTEST_MAIN(TestRatioStatsWindow)
#include "tst_ratiostatswindow.moc"
