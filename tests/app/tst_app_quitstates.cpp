// Quit with data in both calculators: the question comes while either calculator holds data entered since
// its report was last saved, whichever calculator is active, and Save writes the report of each such
// calculator in turn, each through the save-file dialog with its own name. Cancel at any step keeps the
// program running and the data as it was. One run walks both calculators through no data, unsaved and
// saved.
#include "apptest.h"
#include "common/widgettext.h"

#include "windows/combmeanswindow.h"
#include "windows/ratiostatswindow.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using SaveChoice = UserDialogs::SaveChoice;

namespace {

const QString kCombined = QStringLiteral("Combined Means");
const QString kTwoVariable = QStringLiteral("Two variable statistics");

void EnterCombining(const QStringList &entry)
{
    EnterCombiningEntry(App::instance()->openCombMeansWindow(), entry[0], entry[1], entry[2]);
}

void Calculate(const QStringList &row)
{
    EnterTwoVariableData(App::instance()->openRatioStatsWindow(), row);
}

void Switch(const char *command)
{
    App::instance()->runCommand(QString::fromLatin1(command));
}

} // namespace

class TestAppQuitStates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void quitAcrossBothCalculators();

private:
    // Runs Quit with these answers; true when the program would end.
    bool quit(const QList<SaveChoice> &answers, const QList<std::optional<QString>> &files = {});
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestAppQuitStates::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
}

bool TestAppQuitStates::quit(const QList<SaveChoice> &answers, const QList<std::optional<QString>> &files)
{
    gDialogs->clear();
    gDialogs->saveChoices = answers;
    gDialogs->reportFiles = files;
    const int before = gQuitRequests;
    const bool consumed = App::instance()->runCommand(QStringLiteral("FileQuit"));
    const bool quits = gQuitRequests == before + 1;
    if (consumed == quits)
        qWarning("unexpected: Quit both consumed and quit, or neither");
    if (gDialogs->saveQuestions != answers.size())
        qWarning("unexpected: %d questions for %d answers", int(gDialogs->saveQuestions),
                 int(answers.size()));
    return quits;
}

void TestAppQuitStates::quitAcrossBothCalculators()
{
    App &app = *App::instance();
    // Neither calculator holds data: no question.
    QVERIFY(quit({}));

    // Combining: unsaved. Then the first switch to the two-variable calculator, whose opening clears the
    // store's "data entered" flag: the combining data still brings the question.
    EnterCombining({"10", "1", "10"});
    EnterCombining({"12", "2", "10"});
    App::instance()->openCombMeansWindow()->BevelButton2->click();
    Switch("OptionsRatioProductStatistics");
    QVERIFY(!core::Module1.gDataHasBeenEntered);
    QVERIFY(!ReportItemsEnabled()); // the enabling stays as it was
    QVERIFY(!quit({SaveChoice::Cancel}));

    // Save, the save-file dialog cancelled: keeps running, the combining data still unsaved.
    QVERIFY(!quit({SaveChoice::Save}, {std::nullopt}));
    QCOMPARE(gDialogs->reportFileDefaults, QStringList{kCombined});
    QCOMPARE(gDialogs->unstoredNotes, QStringList{QString()}); // everything entered is stored
    QVERIFY(app.hasUnsavedData(core::kProgCombiningMeans));

    // Save: the combining report is written although the two-variable calculator is active.
    QVERIFY(quit({SaveChoice::Save}, {file("combined-1")}));
    QCOMPARE(gDialogs->reportFileDefaults, QStringList{kCombined});
    QFile combined(file("combined-1"));
    QVERIFY(combined.open(QIODevice::ReadOnly));
    QVERIFY(combined.readAll().startsWith("Combined Means\nData set 1\r"));
    QCOMPARE(core::Module1.gProgFlag, core::kProgTwoVariable);
    QVERIFY(!app.hasUnsavedData(core::kProgCombiningMeans));

    // Combining saved, two-variable empty, flag clear: no question.
    QVERIFY(quit({}));

    // Two-variable: unsaved; Save writes only its report.
    Calculate({"10", "1", "4", "5", "0.5", "4"});
    QVERIFY(app.hasUnsavedData(core::kProgTwoVariable));
    QVERIFY(quit({SaveChoice::Save}, {file("two-1")}));
    QCOMPARE(gDialogs->reportFileDefaults, QStringList{kTwoVariable});
    QVERIFY(QFile(file("two-1")).size() > 0);

    // Both saved, but the store's flag is set: the question still comes, and Save writes the active
    // calculator's report, as before.
    QVERIFY(core::Module1.gDataHasBeenEntered);
    QVERIFY(quit({SaveChoice::Save}, {file("two-2")}));
    QCOMPARE(gDialogs->reportFileDefaults, QStringList{kTwoVariable});

    // Both unsaved, and the combining calculator's second data set open, not stored: the question says so,
    // and Save puts it in the report as Store would, then asks for the two-variable one. Cancel at the
    // second keeps the program running; the first is written and saved, the second still unsaved, and the
    // open data set still open.
    Switch("OptionsCombineMeans\u00B1SEM");
    EnterCombining({"5.5", "0.25", "8"});
    Switch("OptionsRatioProductStatistics");
    Calculate({"12.5", "1.2", "6", "2.5", "0.3", "8"});
    const auto storeBefore = core::Module1;
    QVERIFY(!quit({SaveChoice::Save}, {file("combined-2"), std::nullopt}));
    QCOMPARE(
        gDialogs->unstoredNotes,
        QStringList{"The open data set 2 holds 1 entry that has not been stored. Save stores it first."});
    QCOMPARE(gDialogs->reportFileDefaults, (QStringList{kCombined, kTwoVariable}));
    QFile combinedWithOpen(file("combined-2"));
    QVERIFY(combinedWithOpen.open(QIODevice::ReadOnly));
    const QByteArray report = combinedWithOpen.readAll();
    QVERIFY2(report.contains("Data set 2\r") && report.contains("5.5"), report.constData());
    QCOMPARE(core::Module1.gcDataSetNumber, storeBefore.gcDataSetNumber);
    QCOMPARE(core::Module1.gcDataCounter, storeBefore.gcDataCounter);
    QVERIFY(!app.hasUnsavedData(core::kProgCombiningMeans));
    QVERIFY(app.hasUnsavedData(core::kProgTwoVariable));
    QCOMPARE(core::Module1.gProgFlag, storeBefore.gProgFlag);
    QCOMPARE(core::Module1.gcMeanData, storeBefore.gcMeanData);
    QCOMPARE(core::Module1.grOutputString, storeBefore.grOutputString);

    // Don't Save quits at once, whatever is unsaved.
    QVERIFY(quit({SaveChoice::DontSave}));

    // Save as text from the menu saves the active calculator: the next Save asks only for the other.
    EnterCombining({"3", "1", "4"}); // the hidden combining window still takes entries
    gDialogs->clear();
    gDialogs->reportFiles = {file("two-3")};
    QVERIFY(!app.runCommand(QStringLiteral("FileSaveasText")));
    QVERIFY(!app.hasUnsavedData(core::kProgTwoVariable));
    QVERIFY(quit({SaveChoice::Save}, {file("combined-3")}));
    QCOMPARE(gDialogs->reportFileDefaults, QStringList{kCombined});
}

TARVANE_APP_TEST_MAIN(TestAppQuitStates)
#include "tst_app_quitstates.moc"
