// Quit and its question whether to save first; Quit while a pasted table is being read.
#include "apptest.h"
#include "common/calculators.h"
#include "common/storediff.h"
#include "common/widgettext.h"

#include "windows/combmeanswindow.h"
#include "windows/recordlist.h"

#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using SaveChoice = UserDialogs::SaveChoice;
// Registers the enum with the meta-type system, and on the next line std::optional<QString>, so
// that both can be QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(SaveChoice)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
} // namespace

// All slots share one running program and its store. What initTestCase enters stays in place for
// every later slot, which relies on it being there.
class TestAppQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quit_data();
    void quit();
    void cancelKeepsEverythingAndAsksAgain();
    void closeRequestAsksTheSameQuestion();
    void quitWhileReading_data();
    void quitWhileReading();

private:
    QTemporaryDir m_dir;
};

void TestAppQuit::initTestCase()
{
    // One stored dataset and one open entry, entered as a user would.
    CombMeansWindow *w = App::instance()->existingCombMeansWindow();
    // Each entry fills the three number fields in order, and Return in the first field enters it.
    // The two entries go into data set 1.
    for (const auto &entry : {QStringList{"10", "1", "10"}, QStringList{"12", "2", "10"}}) {
        for (int k = 0; k < 3; ++k) {
            w->NumberEditField[k]->setText(entry[k]);
        }
        QTest::keyClick(w->NumberEditField[0], Qt::Key_Return);
    }
    // After this click the store counts data set number 2, as the checks below confirm, so the two
    // entries above belong to a finished set.
    w->BevelButton2->click();
    w->NumberEditField[0]->setText("3");
    w->NumberEditField[1]->setText("1");
    w->NumberEditField[2]->setText("4");
    // A third entry goes into the open data set 2, so quitting always finds data entered that was
    // never saved.
    QTest::keyClick(w->NumberEditField[0], Qt::Key_Return);
    QVERIFY(core::Module1.gDataHasBeenEntered);
    QCOMPARE(core::Module1.gcDataSetNumber, 2);
}

void TestAppQuit::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
    // The quit counter restarts at zero so that each row counts only its own quit requests.
    gQuitRequests = 0;
}

void TestAppQuit::cleanup()
{
    // A table a failed check left being read comes to nothing.
    App::instance()->existingCombMeansWindow()->cancelTableRead();
    // This drops any queued answers that a row did not use.
    gDialogs->clear();
    // The first quit row clears the flag, and this restores it for the rows that follow.
    core::Module1.gDataHasBeenEntered = true;
}

void TestAppQuit::quit_data()
{
    QTest::addColumn<bool>("dataEntered");
    // These are the answers to the save questions, one per question, taken in order. Their count
    // is the number of questions the row expects.
    QTest::addColumn<QList<SaveChoice>>("answers");
    QTest::addColumn<std::optional<QString>>("file"); // the save-file dialog's answer, if it is asked
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("written");
    // This is the number of message boxes shown. Only a failed write shows one.
    QTest::addColumn<int>("messages");

    const std::optional<QString> none;
    // The flag alone no longer decides: the entries above were never saved.
    QTest::newRow("flag cleared, entries unsaved: still asks")
        << false << QList<SaveChoice>{SaveChoice::Cancel} << none << false << false << 0;
    QTest::newRow("Cancel: keeps running")
        << true << QList<SaveChoice>{SaveChoice::Cancel} << none << false << false << 0;
    QTest::newRow("Don't Save: quits, nothing written")
        << true << QList<SaveChoice>{SaveChoice::DontSave} << none << true << false << 0;
    QTest::newRow("Save: written, then quits") << true << QList<SaveChoice>{SaveChoice::Save}
                                               << std::optional<QString>("report") << true << true << 0;
    QTest::newRow("Save, file dialog cancelled: keeps running")
        << true << QList<SaveChoice>{SaveChoice::Save} << std::optional<QString>() << false << false << 0;
    // The folder does not exist inside the temporary directory, so the write fails. The message
    // must then name the full path.
    QTest::newRow("Save fails: message, keeps running")
        << true << QList<SaveChoice>{SaveChoice::Save} << std::optional<QString>("missing-folder/report")
        << false << false << 1;
}

void TestAppQuit::quit()
{
    QFETCH(bool, dataEntered);
    QFETCH(QList<SaveChoice>, answers);
    QFETCH(std::optional<QString>, file);
    QFETCH(bool, quits);
    QFETCH(bool, written);
    QFETCH(int, messages);

    core::Module1.gDataHasBeenEntered = dataEntered;
    gDialogs->saveChoices = answers;
    const bool asksForFile = answers.contains(SaveChoice::Save);
    // A file name is made relative to the temporary directory, for example "report" becomes
    // <dir>/report. With no name the path stays empty, which makes the existence check below read
    // false.
    const QString path = file ? m_dir.filePath(*file) : QString();
    // Only Save opens the save-file dialog, so a file answer is queued only in that case. A
    // nullopt answer stands for cancelling that dialog.
    if (asksForFile)
        gDialogs->reportFiles << (file ? std::optional<QString>(path) : std::nullopt);
    const CombMeansWindow *w = App::instance()->existingCombMeansWindow();
    const QStringList shownBefore = Shown(w);

    // The command is consumed exactly when the program keeps running, so consumed must be the
    // opposite of quits.
    const bool consumed = App::instance()->runCommand(QStringLiteral("FileQuit"));

    QCOMPARE(gDialogs->saveQuestions, answers.size());
    QCOMPARE(gQuitRequests, quits ? 1 : 0);
    QCOMPARE(consumed, !quits);
    QCOMPARE(gDialogs->reportFileDefaults.size(), asksForFile ? 1 : 0);
    QCOMPARE(!path.isEmpty() && QFile::exists(path), written);
    QCOMPARE(gDialogs->messages.size(), messages);
    if (messages)
        QVERIFY(gDialogs->messages.first().contains(path));
    // Whatever the answer, Quit changes neither the window's shown text nor the store's flag.
    QCOMPARE(Shown(w), shownBefore);
    QCOMPARE(core::Module1.gDataHasBeenEntered, dataEntered);
    if (written) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("Combined Means\nData set 1\r"));
        // The report is removed so that no later row that uses the name "report" finds a file it
        // did not write.
        f.remove();
    }
}

// Cancel marks nothing as saved, so a second Quit asks again. The counters, sums and mean data of
// the store stay exactly as they were copied before.
void TestAppQuit::cancelKeepsEverythingAndAsksAgain()
{
    const auto storeBefore = core::Module1;
    const QStringList shownBefore = Shown(App::instance()->existingCombMeansWindow());
    gDialogs->saveChoices = {SaveChoice::Cancel, SaveChoice::Cancel};
    QVERIFY(App::instance()->runCommand(QStringLiteral("FileQuit")));
    QVERIFY(App::instance()->runCommand(QStringLiteral("FileQuit")));
    QCOMPARE(gDialogs->saveQuestions, 2);
    QCOMPARE(gQuitRequests, 0);
    QCOMPARE(Shown(App::instance()->existingCombMeansWindow()), shownBefore);
    QCOMPARE(core::Module1.gcDataCounter, storeBefore.gcDataCounter);
    QCOMPARE(core::Module1.gcDataSetNumber, storeBefore.gcDataSetNumber);
    QCOMPARE(core::Module1.gSigmaMean, storeBefore.gSigmaMean);
    QCOMPARE(core::Module1.gcMeanData, storeBefore.gcMeanData);
}

void TestAppQuit::closeRequestAsksTheSameQuestion()
{
    CombMeansWindow *w = App::instance()->existingCombMeansWindow();
    gDialogs->saveChoices = {SaveChoice::Cancel, SaveChoice::DontSave};
    // The first answer, Cancel, refuses the close and requests no quit, and the window stays
    // visible.
    QVERIFY(!w->close());
    QCOMPARE(gDialogs->saveQuestions, 1);
    QCOMPARE(gQuitRequests, 0);
    QVERIFY(w->isVisible());
    // With Don't Save the quit is requested, yet close() still returns false. The program is ended
    // by the quit request, not by the window accepting its close.
    QVERIFY(!w->close());
    QCOMPARE(gQuitRequests, 1);
}

// While a table is read, the calculator items are off (a switch would hide the window that asks about it)
// and Quit is on. A Quit that goes ahead drops the table first, none of whose rows were entered: nothing
// comes of it and the entries made before stay for the save question. A cancelled Quit lets the read go on
// to its own outcome.
void TestAppQuit::quitWhileReading_data()
{
    QTest::addColumn<SaveChoice>("answer");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<QStringList>("messages"); // what the table comes to

    QTest::newRow("Don't Save: the table dropped, then quits")
        << SaveChoice::DontSave << true << QStringList();
    // With Cancel the read goes on to its end. The table is too long, so it ends in this single
    // message and stores nothing.
    QTest::newRow("Cancel: the table read to its end")
        << SaveChoice::Cancel << false
        << QStringList{
               "The table has more than 10000 rows; a data set holds at most 100 entries. Split it into data "
               "sets (an empty line or a group column), or combine it with tarvane combine."};
}

void TestAppQuit::quitWhileReading()
{
    QFETCH(SaveChoice, answer);
    QFETCH(bool, quits);
    QFETCH(QStringList, messages);

    CombMeansWindow *w = App::instance()->existingCombMeansWindow();
    // A copy of the whole store is kept on the heap. After the read has finished,
    // FirstStoreDifference compares it field by field with the store.
    const auto storeBefore = std::make_unique<core::DataStore>(core::Module1);
    const QStringList shownBefore = Shown(w);
    QGuiApplication::clipboard()->setText(QString::fromLatin1(AlternatingLabels()));
    w->NumberEditField[0]->setFocus();
    // Pasting the clipboard table into the first field starts a read. The read is still running
    // when the checks below are made.
    QTest::keyClick(w->NumberEditField[0], Qt::Key_V, Qt::ControlModifier);
    QVERIFY(w->readingTable());
    QVERIFY(!Item("OptionsCombineMeans\u00B1SEM")->isEnabled());
    QVERIFY(!Item("OptionsRatioProductStatistics")->isEnabled());
    QVERIFY(Item("FileQuit")->isEnabled());

    gDialogs->saveChoices = {answer};
    QCOMPARE(App::instance()->runCommand(QStringLiteral("FileQuit")), !quits);
    QCOMPARE(gDialogs->saveQuestions, 1);
    QCOMPARE(gQuitRequests, quits ? 1 : 0);
    // A Quit that goes ahead drops the read at once. A cancelled Quit leaves the read running.
    QCOMPARE(w->readingTable(), !quits);
    QVERIFY(WaitForTable(*w));
    // WaitForTable lets the read finish. Processing events then delivers any message it queued
    // before the dialogs are checked.
    QCoreApplication::processEvents();

    QCOMPARE(gDialogs->messages, messages);
    // No question about entering the table is ever asked, whichever way the Quit is answered.
    QCOMPARE(gDialogs->tableQuestions, QStringList());
    // An empty string means no field of the store differs from the copy.
    QCOMPARE(FirstStoreDifference(core::Module1, *storeBefore), QString());
    QCOMPARE(Shown(w), shownBefore);
    QVERIFY(Item("OptionsCombineMeans\u00B1SEM")->isEnabled());
    QVERIFY(Item("OptionsRatioProductStatistics")->isEnabled());
}

TARVANE_APP_TEST_MAIN(TestAppQuit)
#include "tst_app_quit.moc"
