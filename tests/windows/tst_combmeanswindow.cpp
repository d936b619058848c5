// The combining-means window driven as a user would: keys typed into its fields, Return, clicks on Store,
// choices in the Decimal places pop-up; checked through the texts shown and the data store.
#include "common/scripteddialogs.h"
#include "common/storediff.h"
#include "common/widgettext.h"
#include "core/store.h"
#include "windows/combmeanswindow.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/recordlist.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Each message is compared word for word with what the scripted dialogs record, so its wording
// must match the window's exactly.
const QString kNotAllEntered = QStringLiteral("Data not all entered!");
const QString kDatasetFull =
    QStringLiteral("This data set already holds 100 entries. Press Store before entering more.");
const QString kStoreFull =
    QStringLiteral("100 data sets are stored, which is the most Tarvane can hold. Save your data as text.");
const QString kNTooLarge = QStringLiteral("The combined n of this data set would be too large.");

// Collects each field's text in order, from any range whose elements convert to const QLineEdit*,
// such as the fixed arrays of input and result fields.
template <typename Fields> QStringList Texts(const Fields &fields)
{
    QStringList texts;
    for (const QLineEdit *field : fields)
        texts << field->text();
    return texts;
}

// Everything a refused action must leave as it was.
struct WindowState
{
    // The store is a heap copy taken at construction, so later changes to the shared store show up
    // as differences against it.
    std::unique_ptr<core::DataStore> store;
    QStringList inputs, results, entered, summary;
    // The widget that had focus when the snapshot was taken; a refusal must leave focus where it
    // was.
    QWidget *focus = nullptr;

    // Everything is captured at once, after the test has filled the fields and before the action
    // that should be refused.
    WindowState(const CombMeansWindow &w, const core::DataStore &shared)
        : store(std::make_unique<core::DataStore>(shared)), inputs(Texts(w.NumberEditField)),
          results(Texts(w.CombEditField)), entered(Rows(w.ListBox1)), summary(Rows(w.ListBox2)),
          focus(QApplication::focusWidget())
    {
    }
};

} // namespace

// Each test function, and each data row, gets a fresh store and window from init and loses them in
// cleanup, so no state carries between rows.
class TestCombMeansWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openStartsAfresh();
    void appearance();
    void enterRefuses_data();
    void enterRefuses();
    void storeByAltS();
    void returnPressesEnterOnce_data();
    void returnPressesEnterOnce();
    void enterCombinesEntries();
    void storeClosesDataset();
    void storeReadsResultFields_data();
    void storeReadsResultFields();
    void storeSmallValues();
    void decimalsApplyToNextEntry_data();
    void decimalsApplyToNextEntry();
    void entryReadsTypedText_data();
    void entryReadsTypedText();
    void entryLimits_data();
    void entryLimits();

private:
    // how: a null string keeps the field's text; "paste:" pastes the rest over the whole text; "end:" types
    // the rest after the text; anything else is typed over the whole text.
    void fill(QLineEdit *field, const QString &how);
    // Fills the three input fields with fill's rules, then presses Return in the n field to enter
    // the data.
    void enterEntry(const QString &mean, const QString &sem, const QString &n);
    // Picks the item whose index equals places from the Decimal places pop-up, using the keyboard.
    void chooseDecimals(int places);
    void clickStore();
    void verifyUnchanged(const WindowState &before);
    QWidget *control(const QString &name) const;

    // A single scripted dialog object serves every test; init clears it so each row sees only its
    // own questions and messages.
    ScriptedDialogs m_dialogs;
    std::unique_ptr<core::DataStore> m_store; // each test's own, large for the stack
    std::unique_ptr<CombMeansWindow> m_window;
    // Holds the desktop palette saved before any test runs, so the palette changed by appearance
    // can be put back.
    QPalette m_desktopPalette;
};

void TestCombMeansWindow::initTestCase()
{
    m_desktopPalette = QApplication::palette();
}

void TestCombMeansWindow::init()
{
    // Any warning beginning "unexpected" fails the current test function. It is set in init
    // because failOnWarning lasts only for the function being run.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^unexpected")));
    m_store = std::make_unique<core::DataStore>();
    m_dialogs.clear();
    // The window keeps a reference to this store; Open then resets the store's working values, as
    // openStartsAfresh checks.
    m_window = std::make_unique<CombMeansWindow>(m_dialogs, *m_store);
    m_window->Open();
    m_window->show();
    // Waiting until the window is active makes sure focus changes and key clicks reach its fields.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestCombMeansWindow::cleanup()
{
    // The window goes first because it refers to *m_store, which the next init replaces.
    m_window.reset();
    // Undoes the dark palette set by appearance, so later windows see the desktop's colours.
    QApplication::setPalette(m_desktopPalette);
}

void TestCombMeansWindow::fill(QLineEdit *field, const QString &how)
{
    // A null string keeps the text, while an empty but non-null string reaches the Delete branch
    // below and clears the field.
    if (how.isNull())
        return;
    field->setFocus();
    if (how.startsWith(QLatin1String("end:"))) {
        // The cursor moves to the end without selecting, so the keys are added after the text. For
        // example, "end:5" after "10" gives "105".
        field->end(false);
        QTest::keyClicks(field, how.mid(4));
        return;
    }
    // Selecting first lets a paste or typed text replace the whole field instead of inserting into
    // it.
    field->selectAll();
    if (how.startsWith(QLatin1String("paste:"))) {
        // The text goes in through the clipboard and the platform's Paste shortcut, as a user's
        // paste would.
        QApplication::clipboard()->setText(how.mid(6));
        QTest::keySequence(field, QKeySequence::Paste);
    } else if (how.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Delete);
    } else {
        TypeOver(field, how);
    }
}

void TestCombMeansWindow::enterEntry(const QString &mean, const QString &sem, const QString &n)
{
    fill(m_window->NumberEditField[0], mean);
    fill(m_window->NumberEditField[1], sem);
    fill(m_window->NumberEditField[2], n);
    // Return in the n field enters the data; returnPressesEnterOnce checks that this happens
    // exactly once.
    QTest::keyClick(m_window->NumberEditField[2], Qt::Key_Return);
}

void TestCombMeansWindow::chooseDecimals(int places)
{
    // Keyboard choices in the pop-up count as the user's, like a choice with the mouse.
    QComboBox *popup = m_window->PopupMenu1;
    // Home goes to the first item, which is 0 places, and each Down moves one item further. For
    // example, places 2 is Home, Down, Down, so the item at index 2, which
    // decimalsApplyToNextEntry expects gDecimalPlaces to equal.
    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_Home);
    for (int k = 0; k < places; ++k)
        QTest::keyClick(popup, Qt::Key_Down);
}

void TestCombMeansWindow::clickStore()
{
    // BevelButton2 is the Store button, whose text storeByAltS checks.
    QTest::mouseClick(m_window->BevelButton2, Qt::LeftButton);
}

void TestCombMeansWindow::verifyUnchanged(const WindowState &before)
{
    // An empty string means the two stores hold the same values; otherwise the first difference is
    // shown in the failure.
    QCOMPARE(FirstStoreDifference(*m_store, *before.store), QString());
    QCOMPARE(Texts(m_window->NumberEditField), before.inputs);
    QCOMPARE(Texts(m_window->CombEditField), before.results);
    QCOMPARE(Rows(m_window->ListBox1), before.entered);
    QCOMPARE(Rows(m_window->ListBox2), before.summary);
    QCOMPARE(QApplication::focusWidget(), before.focus);
}

QWidget *TestCombMeansWindow::control(const QString &name) const
{
    const CombMeansWindow &w = *m_window;
    // Maps the names used in returnPressesEnterOnce_data to widgets of the current window; it is
    // rebuilt on each call because the window changes between rows.
    const QHash<QString, QWidget *> controls = {
        {QStringLiteral("mean field"), w.NumberEditField[0]},
        {QStringLiteral("SEM field"), w.NumberEditField[1]},
        {QStringLiteral("n field"), w.NumberEditField[2]},
        {QStringLiteral("combined n"), w.CombEditField[2]},
        {QStringLiteral("Enter button"), w.PushButton1},
    };
    // An unknown name gives nullptr, which the QVERIFY in returnPressesEnterOnce turns into a
    // failure.
    return controls.value(name);
}

void TestCombMeansWindow::openStartsAfresh()
{
    // Whatever an earlier window left in the store, Open starts afresh; the arrays keep their contents.
    auto &store = *m_store;
    // Each working value is set away from what Open should give, so every reset below is seen.
    // gcMeanValue[6] is set to show that the data arrays are left alone.
    store.gProgFlag = core::kProgTwoVariable;
    store.gDecimalPlaces = 1;
    store.gcDataSetNumber = 7;
    store.gcDataCounter = 5;
    store.gSigmaN = 40;
    store.gSigmaMean = 400.0;
    store.gSigmaSem = 4100.0;
    store.gDataHasBeenEntered = true;
    store.gcMeanValue[6] = 12.5;

    // A second window on the same store; only its Open matters here, and it resets values that
    // m_window's Open had already reset.
    CombMeansWindow window(m_dialogs, *m_store);
    window.Open();

    QCOMPARE(store.gProgFlag, core::kProgCombiningMeans);
    QCOMPARE(store.gDecimalPlaces, 3);
    QCOMPARE(store.gcDataSetNumber, 1);
    QCOMPARE(store.gcDataCounter, 1);
    QCOMPARE(store.gSigmaN, 0);
    QCOMPARE(store.gSigmaMean, 0.0);
    QCOMPARE(store.gSigmaSem, 0.0);
    QCOMPARE(store.gDataHasBeenEntered, false);
    QCOMPARE(store.gcMeanValue[6], 12.5);
}

void TestCombMeansWindow::appearance()
{
    // The window's colours are its own, also on a dark desktop.
    QPalette dark = m_desktopPalette;
    // Dark window and base colours with white text, to show the window does not take its field or
    // background colours from the application palette.
    dark.setColor(QPalette::Window, Qt::darkGray);
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    // The window is made after the dark palette is set, so it would inherit that palette if it
    // used it.
    CombMeansWindow w(m_dialogs, *m_store);
    w.Open();
    w.show();
    // Exposure rather than activation is enough here, since only the painted pixels are read.
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const QImage image = w.grab().toImage();
    // A corner free of controls shows the window's background.
    QCOMPARE(image.pixelColor(390, 365), QColor(255, 237, 152));
    // All six text fields are white, the read-only ones included, inside their border.
    for (QLineEdit *field :
         {static_cast<QLineEdit *>(w.NumberEditField[0]), static_cast<QLineEdit *>(w.NumberEditField[1]),
          static_cast<QLineEdit *>(w.NumberEditField[2]), w.CombEditField[0], w.CombEditField[1],
          w.CombEditField[2]}) {
        // Each field is grabbed on its own and sampled 5 pixels from its right edge at mid height,
        // a point inside its border.
        const QImage inside = field->grab().toImage();
        QVERIFY2(inside.pixelColor(field->width() - 5, field->height() / 2) == QColor(Qt::white),
                 qPrintable(field->accessibleName()));
    }
}

void TestCombMeansWindow::enterRefuses_data()
{
    QTest::addColumn<bool>("earlierEntry"); // combined values are on show and must be kept
    QTest::addColumn<QString>("mean");
    QTest::addColumn<QString>("sem");
    QTest::addColumn<QString>("n");
    QTest::addColumn<QString>("message");

    const QString notAll = kNotAllEntered;
    // Null strings leave all three fields as Open left them.
    QTest::newRow("placeholders untouched") << false << QString() << QString() << QString() << notAll;
    QTest::newRow("mean placeholder left") << false << QString() << "1"
                                           << "10" << notAll;
    // A zero SEM counts as data not entered, with the same message as an empty field.
    QTest::newRow("SEM typed as 0") << false << "10"
                                    << "0"
                                    << "10" << notAll;
    // "0.00" reads as zero and is refused like a typed 0.
    QTest::newRow("mean typed as 0.00") << false << "0.00"
                                        << "1"
                                        << "10" << notAll;
    QTest::newRow("n emptied") << false << "10"
                               << "1"
                               << "" << notAll;
    // The digit is typed after whatever the n field shows after Open, and the result is still
    // refused as not entered.
    QTest::newRow("n placeholder with a digit") << false << "10"
                                                << "1"
                                                << "end:5" << notAll;
    // Pasted text can put letters in the field, which typing here cannot; "abc5" gets the
    // not-entered message, not misread-number advice.
    QTest::newRow("mean pasted as abc5") << false << "paste:abc5"
                                         << "1"
                                         << "10" << notAll;
    // Like the earlier zero SEM row, but with combined values on show, so the snapshot also checks
    // that a refusal keeps them.
    QTest::newRow("SEM typed as 0 after an entry") << true << "10"
                                                   << "0"
                                                   << "10" << notAll;

    // The advice, when followed, gives the number the user meant: a point only for a decimal comma.
    const auto misread = [](const char *field, const char *text, const char *advice) {
        // The expected message comes from the same helper the window is expected to use, so these
        // rows check which field and which advice are chosen, not the wording around them.
        return MisreadNumberText(QString::fromUtf8(field), QString::fromUtf8(text),
                                 QString::fromUtf8(advice));
    };
    const char *point = "Use a point as the decimal separator.";
    const char *noGroups = "Type it without thousands separators.";
    const char *only = "Type only the number.";
    // "45,25" is read as a decimal comma, so the advice is to use a point.
    QTest::newRow("decimal comma in the mean") << true << "paste:45,25"
                                               << "1"
                                               << "10" << misread("mean", "45,25", point);
    QTest::newRow("letters inside the SEM") << true << "10"
                                            << "paste:3.5abc5"
                                            << "10" << misread("SEM", "3.5abc5", only);
    // "1,350" has three digits after its comma, so it is read as a thousands separator, and the
    // advice is to drop it.
    QTest::newRow("thousands comma in n") << true << "10"
                                          << "1"
                                          << "paste:1,350" << misread("n", "1,350", noGroups);
    QTest::newRow("thousands commas in the mean") << true << "paste:12,345,678"
                                                  << "1"
                                                  << "10" << misread("mean", "12,345,678", noGroups);
    // One digit after the comma, as in "1,5", is still a decimal comma.
    QTest::newRow("decimal comma with one digit in the SEM") << true << "10"
                                                             << "paste:1,5"
                                                             << "10" << misread("SEM", "1,5", point);
    // A space followed by more digits after a number is treated as extra text.
    QTest::newRow("typed after a number with a space") << true << "10"
                                                       << "1"
                                                       << "paste:10 5" << misread("n", "10 5", only);
    // One message, for the first field; not "Data not all entered!" for the empty ones.
    QTest::newRow("comma in the SEM, the others empty") << true << ""
                                                        << "paste:0,5"
                                                        << "" << misread("SEM", "0,5", point);
    // The mean is checked first, so its advice is the one shown even though n is misread too.
    QTest::newRow("two commas: the mean is named") << true << "paste:45,25"
                                                   << "1"
                                                   << "paste:1,350" << misread("mean", "45,25", point);
    // Misread advice is given even before any entry, with nothing on show yet.
    QTest::newRow("decimal comma before any entry") << false << "paste:45,25"
                                                    << "1"
                                                    << "10" << misread("mean", "45,25", point);
}

// A refused Enter shows one message and changes nothing: store, fields, lists, signals.
void TestCombMeansWindow::enterRefuses()
{
    QFETCH(bool, earlierEntry);
    QFETCH(QString, mean);
    QFETCH(QString, sem);
    QFETCH(QString, n);
    QFETCH(QString, message);

    // The earlier entry is made before the snapshot, so its combined values and list row are part
    // of what must stay unchanged.
    if (earlierEntry)
        enterEntry(QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("10"));
    fill(m_window->NumberEditField[0], mean);
    fill(m_window->NumberEditField[1], sem);
    fill(m_window->NumberEditField[2], n);
    // Focus is set explicitly because fill does nothing for null strings; the snapshot then
    // records the n field as the focus to keep.
    m_window->NumberEditField[2]->setFocus();
    // Filling must not raise a message of its own, or the single message expected after Return
    // would not be the one from Return.
    QVERIFY(m_dialogs.messages.isEmpty());

    // The snapshot is taken after the fields are filled, so only Return's effects are compared.
    const WindowState before(*m_window, *m_store);
    // A refusal must emit no dataChanged signal, in addition to leaving the store and the widgets
    // as they were.
    QSignalSpy changed(m_window.get(), &CombMeansWindow::dataChanged);
    QTest::keyClick(m_window->NumberEditField[2], Qt::Key_Return);

    QCOMPARE(m_dialogs.messages, QStringList{message});
    verifyUnchanged(before);
    QCOMPARE(changed.count(), 0);
}

void TestCombMeansWindow::storeByAltS()
{
    QCOMPARE(m_window->BevelButton2->text(), QStringLiteral("&Store")); // shown as "Store", S underlined
    QCOMPARE(m_window->BevelButton2->accessibleName(), QStringLiteral("Store"));
    enterEntry(QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("10"));
    QLineEdit *field = m_window->NumberEditField[1];
    field->setFocus();
    // Alt+S is pressed from the SEM field, so Store is reached through its mnemonic and not
    // through the field.
    QTest::keyClick(field, Qt::Key_S, Qt::AltModifier);

    // QTRY_COMPARE retries until the summary row appears or the timeout passes.
    QTRY_COMPARE(Rows(m_window->ListBox2),
                 (QStringList{"Summary of combined values", "1   10.000 ± 1.000  n = 10"}));
    QVERIFY(m_dialogs.messages.isEmpty());
    // Storing closes data set 1, so the next data set is number 2.
    QCOMPARE(m_store->gcDataSetNumber, 2);
    // Store still takes no focus: the cursor is back in the mean field, ready for the next dataset.
    QCOMPARE(QApplication::focusWidget(), m_window->NumberEditField[0]);
}

void TestCombMeansWindow::returnPressesEnterOnce_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // Keys and modifiers are stored as int in the data columns and cast back to Qt types when
    // used.
    QTest::newRow("Return in the mean field") << "mean field" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Return in the SEM field") << "SEM field" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Return in the n field") << "n field" << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Qt reports the keypad's Enter key as Key_Enter with KeypadModifier, which differs from
    // Return.
    QTest::newRow("keypad Enter in the n field")
        << "n field" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Return in the combined n field")
        << "combined n" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Return on the focused Enter button")
        << "Enter button" << int(Qt::Key_Return) << int(Qt::NoModifier);
}

void TestCombMeansWindow::returnPressesEnterOnce()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    // A valid entry is filled in every row, so only the key and where it is pressed differ between
    // rows.
    fill(m_window->NumberEditField[0], QStringLiteral("10"));
    fill(m_window->NumberEditField[1], QStringLiteral("1"));
    fill(m_window->NumberEditField[2], QStringLiteral("10"));
    QWidget *widget = control(target);
    QVERIFY(widget);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QVERIFY(m_dialogs.messages.isEmpty());
    // A single row in the entered list shows that Enter ran once, not twice, for one key press.
    QCOMPARE(Rows(m_window->ListBox1), (QStringList{"Entered data", "1   10 ± 1     n = 10"}));
    // One entry takes the counter from 1 to 2.
    QCOMPARE(m_store->gcDataCounter, 2);
    QCOMPARE(QApplication::focusWidget(), m_window->NumberEditField[0]);
}

void TestCombMeansWindow::enterCombinesEntries()
{
    QSignalSpy changed(m_window.get(), &CombMeansWindow::dataChanged);

    enterEntry(QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("10"));
    // With one entry, the combined values are that entry, shown at the default 3 decimals.
    QCOMPARE(Texts(m_window->CombEditField), (QStringList{"10.000", "1.000", "10"}));
    QCOMPARE(Rows(m_window->ListBox1), (QStringList{"Entered data", "1   10 ± 1     n = 10"}));
    QCOMPARE(m_store->gDataHasBeenEntered, true);
    // The inputs keep their texts; the mean is selected so the next keystroke replaces it.
    QCOMPARE(Texts(m_window->NumberEditField), (QStringList{"10", "1", "10"}));
    QCOMPARE(QApplication::focusWidget(), m_window->NumberEditField[0]);
    QCOMPARE(m_window->NumberEditField[0]->selectedText(), QStringLiteral("10"));

    enterEntry(QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("10"));
    // These values agree with pooling both entries as one sample of 20. The mean is
    // (10×10+12×10)/20 = 11. The pooled sum of squares is 9×10+10×1+9×40+10×1 = 470. The SEM is
    // √(470/19)/√20 ≈ 1.112.
    QCOMPARE(Texts(m_window->CombEditField), (QStringList{"11.000", "1.112", "20"}));
    QCOMPARE(Rows(m_window->ListBox1),
             (QStringList{"Entered data", "1   10 ± 1     n = 10", "2   12 ± 2     n = 10"}));
    QCOMPARE(m_store->gcDataCounter, 3);
    // The sum of the entries' n is 10+10.
    QCOMPARE(m_store->gSigmaN, 20);
    // One dataChanged signal is emitted per accepted entry.
    QCOMPARE(changed.count(), 2);
    QVERIFY(m_dialogs.messages.isEmpty());
}

void TestCombMeansWindow::storeClosesDataset()
{
    enterEntry(QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("10"));
    enterEntry(QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("10"));

    QSignalSpy changed(m_window.get(), &CombMeansWindow::dataChanged);
    // The spy is made after the entries, so only Store's signal is counted.
    clickStore();
    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Rows(m_window->ListBox2),
             (QStringList{"Summary of combined values", "1   11.000 ± 1.112  n = 20"}));
    // Store appends a row of asterisks to the entered list to close the data set, and keeps the
    // rows above it.
    QCOMPARE(Rows(m_window->ListBox1), (QStringList{"Entered data", "1   10 ± 1     n = 10",
                                                    "2   12 ± 2     n = 10", "********************"}));
    QCOMPARE(Texts(m_window->NumberEditField), (QStringList{"", "", ""}));
    QCOMPARE(Texts(m_window->CombEditField), (QStringList{"Mean", "SEM", "n"}));
    QCOMPARE(QApplication::focusWidget(), m_window->NumberEditField[0]);
    // For this set of two entries, the recorded count is 3, the counter's value when Store was
    // clicked.
    QCOMPARE(m_store->gcNumberInSet[1], 3);
    QCOMPARE(m_store->gcDataSetNumber, 2);
    // The counter restarts at 1 for the next data set.
    QCOMPARE(m_store->gcDataCounter, 1);

    // Nothing to store until the next entry.
    const WindowState before(*m_window, *m_store);
    clickStore();
    QCOMPARE(m_dialogs.messages, QStringList{kNotAllEntered});
    verifyUnchanged(before);

    // The next dataset's entries count from 1 again; its results row is number 2.
    m_dialogs.clear();
    enterEntry(QStringLiteral("5"), QStringLiteral("0.5"), QStringLiteral("4"));
    // Entry numbers in the entered list restart at 1 within each data set.
    QCOMPARE(Rows(m_window->ListBox1).last(), QStringLiteral("1   5 ± 0.5     n = 4"));
    clickStore();
    QCOMPARE(Rows(m_window->ListBox2).last(), QStringLiteral("2   5.000 ± 0.500  n = 4"));
    QVERIFY(m_dialogs.messages.isEmpty());
}

void TestCombMeansWindow::storeReadsResultFields_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("sem");
    QTest::addColumn<QString>("typedN"); // null: leave the computed N
    QTest::addColumn<QString>("row");    // empty: Store refuses

    QTest::newRow("typed N replaces the computed N") << 3 << "1"
                                                     << "25"
                                                     << "1   10.000 ± 1.000  n = 25";
    // A typed N that reads as zero is refused like an empty field.
    QTest::newRow("typed N reading 0 is refused") << 3 << "1"
                                                  << "0"
                                                  << "";
    QTest::newRow("emptied N is refused") << 3 << "1"
                                          << ""
                                          << "";
    // A value shown as 0 at the chosen decimals is still a value: refusing it would lose the dataset.
    QTest::newRow("SEM shown as 0 is stored") << 0 << "0.2" << QString() << "1   10 ± 0  n = 10";
    // At 1 decimal, an SEM of 0.04 shows as 0.0 and the data set is still stored.
    QTest::newRow("SEM shown as 0.0 is stored") << 1 << "0.04" << QString() << "1   10.0 ± 0.0  n = 10";
    // At 1 decimal, an SEM of 0.05 shows as 0.1, and that shown text is what the summary row
    // repeats.
    QTest::newRow("SEM shown as 0.1 is stored") << 1 << "0.05" << QString() << "1   10.0 ± 0.1  n = 10";
}

void TestCombMeansWindow::storeReadsResultFields()
{
    QFETCH(int, decimals);
    QFETCH(QString, sem);
    QFETCH(QString, typedN);
    QFETCH(QString, row);

    // Decimals are chosen before the entry, since a choice applies only to values made after it.
    chooseDecimals(decimals);
    enterEntry(QStringLiteral("10"), sem, QStringLiteral("10"));
    // Overwrites the combined n result field; a null typedN leaves the computed N there.
    fill(m_window->CombEditField[2], typedN);
    QVERIFY(m_dialogs.messages.isEmpty());

    // The snapshot is only used when Store refuses; an accepted Store changes the store and the
    // lists.
    const WindowState before(*m_window, *m_store);
    clickStore();

    // The store keeps the N it computed, whatever the field shows.
    QCOMPARE(m_store->gcNValue[1], 10);
    // An empty row marks a case where Store must refuse and change nothing.
    if (row.isEmpty()) {
        QCOMPARE(m_dialogs.messages, QStringList{kNotAllEntered});
        verifyUnchanged(before);
    } else {
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(Rows(m_window->ListBox2).last(), row);
        QCOMPARE(m_store->gcDataSetNumber, 2);
    }
}

// Small values, as concentrations have them: mean and SEM both show as 0 at four decimals, and the dataset
// is stored all the same, with what the fields show.
void TestCombMeansWindow::storeSmallValues()
{
    // Four decimals is Home plus four Down presses in the pop-up.
    chooseDecimals(4);
    enterEntry(QStringLiteral("0.0031934903675073963"), QStringLiteral("0.000033275809221457356"),
               QStringLiteral("17"));
    // At 4 decimals the mean rounds to 0.0032 and the SEM to 0.0000, yet Store still accepts them.
    QCOMPARE(Texts(m_window->CombEditField), (QStringList{"0.0032", "0.0000", "17"}));
    clickStore();
    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(Rows(m_window->ListBox2).last(), QStringLiteral("1   0.0032 ± 0.0000  n = 17"));
    QCOMPARE(m_store->gcDataSetNumber, 2);
    // The entry's SEM at [data set 1][entry 1] keeps the full typed value, not the 0.0000 shown.
    QCOMPARE(m_store->gcSemData[1][1], 3.3275809221457356e-05);
}

void TestCombMeansWindow::decimalsApplyToNextEntry_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<QStringList>("second");

    // Each row lists the second entry's combined mean, SEM and n at the chosen decimals. The
    // pooled SEM ≈ 1.1121 shows as 1, 1.1, 1.11 and 1.1121.
    QTest::newRow("0 decimals") << 0 << QStringList{"11", "1", "20"};
    QTest::newRow("1 decimal") << 1 << QStringList{"11.0", "1.1", "20"};
    QTest::newRow("2 decimals") << 2 << QStringList{"11.00", "1.11", "20"};
    QTest::newRow("4 decimals") << 4 << QStringList{"11.0000", "1.1121", "20"};
}

void TestCombMeansWindow::decimalsApplyToNextEntry()
{
    QFETCH(int, places);
    QFETCH(QStringList, second);

    enterEntry(QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("10"));
    const QStringList entered = Rows(m_window->ListBox1);

    // The spy covers only the decimals choice.
    QSignalSpy changed(m_window.get(), &CombMeansWindow::dataChanged);
    chooseDecimals(places);
    QCOMPARE(m_store->gDecimalPlaces, places);
    // Several Down presses may each count as a choice, so only at least one signal is required.
    QVERIFY(changed.count() > 0);
    // What is shown keeps the decimals it was made with.
    QCOMPARE(Texts(m_window->CombEditField), (QStringList{"10.000", "1.000", "10"}));
    QCOMPARE(Rows(m_window->ListBox1), entered);

    enterEntry(QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("10"));
    // The combined values made after the choice use the new number of decimals.
    QCOMPARE(Texts(m_window->CombEditField), second);
}

void TestCombMeansWindow::entryReadsTypedText_data()
{
    QTest::addColumn<QString>("mean");
    QTest::addColumn<QString>("n");
    // The count of observations read from n is compared as qint64.
    QTest::addColumn<qint64>("counted");
    QTest::addColumn<QStringList>("combined");

    // n is typed as 2.9 and counted as 2, so the one entry's values show with n = 2.
    QTest::newRow("n 2.9 counts as 2") << "10"
                                       << "2.9" << qint64(2) << QStringList{"10.000", "1.000", "2"};
    // Nonzero as typed, so accepted, but it adds no observations: nothing to average yet.
    QTest::newRow("n 0.5 counts as 0") << "10"
                                       << "0.5" << qint64(0) << QStringList{"NaN", "NaN", "0"};
}

void TestCombMeansWindow::entryReadsTypedText()
{
    QFETCH(QString, mean);
    QFETCH(QString, n);
    QFETCH(qint64, counted);
    QFETCH(QStringList, combined);

    enterEntry(mean, QStringLiteral("1"), n);

    QVERIFY(m_dialogs.messages.isEmpty());
    // The entry's stored n and the running total both hold the whole-number count, not the typed
    // text.
    QCOMPARE(m_store->gcNData[1][1], counted);
    QCOMPARE(m_store->gSigmaN, counted);
    QCOMPARE(Texts(m_window->CombEditField), combined);
    // Echoed exactly as typed, not as read.
    QCOMPARE(Rows(m_window->ListBox1).last(),
             QStringLiteral("1   %1 ± 1     n = %2").arg(m_window->NumberEditField[0]->text(), n));
}

void TestCombMeansWindow::entryLimits_data()
{
    // Each row sets how many data sets are stored and how many entries are made first, with what
    // n, and then gives the n of the entry that must be refused with the given message.
    QTest::addColumn<int>("storedDatasets");
    QTest::addColumn<int>("earlierEntries");
    QTest::addColumn<QString>("earlierN");
    QTest::addColumn<QString>("n");
    QTest::addColumn<QString>("message");

    // 100 entries fill the data set, so the 101st is refused until Store is pressed.
    QTest::newRow("101st entry of a data set") << 0 << 100 << "10"
                                               << "10" << kDatasetFull;
    // 100 stored data sets leave no room, so even a first entry is refused.
    QTest::newRow("entry after 100 stored data sets") << 100 << 0 << "10"
                                                      << "10" << kStoreFull;
    // A single n that is too large on its own is refused.
    QTest::newRow("n beyond the pooling range") << 0 << 0 << "10"
                                                << "3000000001" << kNTooLarge;
    // One earlier entry brings the pooled N to 2000000000, and adding 1000000001 gives 3000000001,
    // the same total as the single n refused in the row above.
    QTest::newRow("pooled N beyond the range") << 0 << 1 << "2000000000"
                                               << "1000000001" << kNTooLarge;
}

void TestCombMeansWindow::entryLimits()
{
    QFETCH(int, storedDatasets);
    QFETCH(int, earlierEntries);
    QFETCH(QString, earlierN);
    QFETCH(QString, n);
    QFETCH(QString, message);

    // Each pass enters one entry and stores it, adding one summary row. The full-store row needs
    // 100 passes.
    for (int k = 0; k < storedDatasets; ++k) {
        enterEntry(QStringLiteral("10"), QStringLiteral("1"), earlierN);
        clickStore();
    }
    // The fields are filled once, and the loop below presses Return in the mean field
    // earlierEntries times.
    if (earlierEntries > 0) {
        fill(m_window->NumberEditField[0], QStringLiteral("10"));
        fill(m_window->NumberEditField[1], QStringLiteral("1"));
        fill(m_window->NumberEditField[2], earlierN);
        // The inputs keep their texts, so each Return adds the same entry again.
        for (int k = 0; k < earlierEntries; ++k)
            QTest::keyClick(m_window->NumberEditField[0], Qt::Key_Return);
    }
    // On failure, any unexpected messages are shown, joined by "|".
    QVERIFY2(m_dialogs.messages.isEmpty(), qPrintable(m_dialogs.messages.join(QLatin1Char('|'))));
    // The summary list holds its heading row plus one row per stored data set.
    QCOMPARE(m_window->ListBox2->rowCount(), storedDatasets + 1);
    // The counter is one above the entries made in the open data set.
    QCOMPARE(m_store->gcDataCounter, earlierEntries + 1);

    fill(m_window->NumberEditField[0], QStringLiteral("10"));
    fill(m_window->NumberEditField[1], QStringLiteral("1"));
    fill(m_window->NumberEditField[2], n);
    // The snapshot is taken after the refused entry is filled, so only Return's effects are
    // compared.
    const WindowState before(*m_window, *m_store);
    QSignalSpy changed(m_window.get(), &CombMeansWindow::dataChanged);
    // Return in the n field must be refused with exactly the row's message.
    QTest::keyClick(m_window->NumberEditField[2], Qt::Key_Return);

    QCOMPARE(m_dialogs.messages, QStringList{message});
    verifyUnchanged(before);
    QCOMPARE(changed.count(), 0);
}

// QTEST_MAIN provides main() and an application object. The moc include is needed for the Q_OBJECT
// class declared in this file.
QTEST_MAIN(TestCombMeansWindow)
#include "tst_combmeanswindow.moc"
