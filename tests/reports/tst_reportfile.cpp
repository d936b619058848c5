// Save as text: the bytes of the file for both calculators, and what happens when the user cancels or the
// file cannot be written.
#include "reports/reportcommands.h"
#include "reports/reportfixture.h"

#include "common/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace reportfixture;

namespace {

#ifdef Q_OS_WIN
const QByteArray kNativeLineEnding = "\r\n";
#else
const QByteArray kNativeLineEnding = "\n";
#endif

const QByteArray kTitle = "Combined Means";

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool RunningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

class TestReportFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void combinedMeansFile_data();
    void combinedMeansFile();
    void decimalsChangeOnlyTheReals();
    void twoVariableFile();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void replacesExistingFile();
    void failureKeepsExistingFile_data();
    void failureKeepsExistingFile();
    void folderWithoutWritePermission();

private:
    // Saves through the command with the dialog answering `path`; checks the store was left alone.
    bool save(const QString &path);

    ScriptedDialogs m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
#ifdef Q_OS_UNIX
    rlimit m_fileSizeLimit{};
#endif
};

void TestReportFile::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
    m_dialogs.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    FillCombiner({});
#ifdef Q_OS_UNIX
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &m_fileSizeLimit), 0);
#endif
}

void TestReportFile::cleanup()
{
#ifdef Q_OS_UNIX
    setrlimit(RLIMIT_FSIZE, &m_fileSizeLimit);
#endif
    if (m_dir)
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

bool TestReportFile::save(const QString &path)
{
    const auto before = Snapshot();
    m_dialogs.reportFiles << path;
    const bool saved = SaveTextFile(m_dialogs, core::Module1);
    if (!SameStore(*before, core::Module1))
        qWarning("unexpected change of the data store by Save as text");
    return saved;
}

void TestReportFile::combinedMeansFile_data()
{
    QTest::addColumn<QList<Dataset>>("stored");
    QTest::addColumn<Dataset>("open");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("body");

    const QByteArray rule = "**************************\r";
    QTest::newRow("worked example, 2 decimals") << QList<Dataset>{kWorkedExample} << Dataset{} << 2
                                                << "Data set 1\r"
                                                   "Mean 1: 10.00   SEM 1: 1.00   N 1: 10\r"
                                                   "Mean 2: 12.00   SEM 2: 2.00   N 2: 10\r"
                                                   "Combined mean: 11.00\r"
                                                   "Combined SEM: 1.11\r"
                                                   "Combined N: 20\r" +
                                                       rule;
    QTest::newRow("worked example, 0 decimals: no decimal point")
        << QList<Dataset>{kWorkedExample} << Dataset{} << 0
        << "Data set 1\r"
           "Mean 1: 10   SEM 1: 1   N 1: 10\r"
           "Mean 2: 12   SEM 2: 2   N 2: 10\r"
           "Combined mean: 11\r"
           "Combined SEM: 1\r"
           "Combined N: 20\r" +
               rule;
    QTest::newRow("worked example, 4 decimals") << QList<Dataset>{kWorkedExample} << Dataset{} << 4
                                                << "Data set 1\r"
                                                   "Mean 1: 10.0000   SEM 1: 1.0000   N 1: 10\r"
                                                   "Mean 2: 12.0000   SEM 2: 2.0000   N 2: 10\r"
                                                   "Combined mean: 11.0000\r"
                                                   "Combined SEM: 1.1121\r"
                                                   "Combined N: 20\r" +
                                                       rule;
    QTest::newRow("entries but nothing stored: title only")
        << QList<Dataset>{} << kWorkedExample << 2 << QByteArray();
    QTest::newRow("one-entry dataset") << QList<Dataset>{{{5.5, 0.25, 8}}} << Dataset{} << 2
                                       << "Data set 1\r"
                                          "Mean 1: 5.50   SEM 1: 0.25   N 1: 8\r"
                                          "Combined mean: 5.50\r"
                                          "Combined SEM: 0.25\r"
                                          "Combined N: 8\r" +
                                              rule;
    QTest::newRow("two stored, the open third left out")
        << QList<Dataset>{kWorkedExample, {{-3, 0.5, 120}}} << Dataset{{99, 9, 9}} << 1
        << "Data set 1\r"
           "Mean 1: 10.0   SEM 1: 1.0   N 1: 10\r"
           "Mean 2: 12.0   SEM 2: 2.0   N 2: 10\r"
           "Combined mean: 11.0\r"
           "Combined SEM: 1.1\r"
           "Combined N: 20\r" +
               rule +
               "Data set 2\r"
               "Mean 1: -3.0   SEM 1: 0.5   N 1: 120\r"
               "Combined mean: -3.0\r"
               "Combined SEM: 0.5\r"
               "Combined N: 120\r" +
               rule;
}

void TestReportFile::combinedMeansFile()
{
    QFETCH(QList<Dataset>, stored);
    QFETCH(Dataset, open);
    QFETCH(int, decimals);
    QFETCH(QByteArray, body);
    FillCombiner(stored, open);
    core::Module1.gDecimalPlaces = decimals;

    const QString path = m_dir->filePath("Combined Means");
    QVERIFY(save(path));
    QCOMPARE(ReadAll(path), kTitle + kNativeLineEnding + body);
    QCOMPARE(m_dialogs.reportFileDefaults, QStringList{"Combined Means"});
    QCOMPARE(m_dialogs.messages, QStringList());
}

// The decimal places in force at each save apply to every real, also of datasets stored earlier; integers
// and labels stay as they are.
void TestReportFile::decimalsChangeOnlyTheReals()
{
    FillCombiner({kWorkedExample, {{2.25, 0.125, 4}, {-1.5, 0.75, 6}}});
    core::Module1.gDecimalPlaces = 1;
    const QString first = m_dir->filePath("one decimal");
    QVERIFY(save(first));
    core::Module1.gDecimalPlaces = 3;
    const QString second = m_dir->filePath("three decimals");
    QVERIFY(save(second));

    const QString one = QString::fromUtf8(ReadAll(first));
    const QString three = QString::fromUtf8(ReadAll(second));
    const QRegularExpression real("(-?\\d+)\\.(\\d+)");
    for (const auto &[text, digits] : {std::pair{one, 1}, std::pair{three, 3}}) {
        auto it = real.globalMatch(text);
        int count = 0;
        for (; it.hasNext(); ++count)
            QCOMPARE(it.next().capturedLength(2), digits);
        QCOMPARE(count, 12); // mean and SEM of 4 entries and of 2 datasets
    }
    QCOMPARE(QString(one).replace(real, "\\1"), QString(three).replace(real, "\\1"));
}

void TestReportFile::twoVariableFile()
{
    FillTwoVariable(0); // the decimals of the blocks were fixed when they were calculated
    const QString path = m_dir->filePath("Two variable statistics");
    QVERIFY(save(path));

    const QByteArray bytes = ReadAll(path);
    QCOMPARE(bytes, "Ratios, products, sums & differences" + kNativeLineEnding + kTwoCalculations);
    QCOMPARE(bytes.count('\r'), 12 + kNativeLineEnding.count('\r'));
    QVERIFY(bytes.contains("\xC2\xB1")); // "±" in UTF-8
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(m_dialogs.reportFileDefaults, QStringList{"Two variable statistics"});
}

void TestReportFile::cancelWritesNothing_data()
{
    QTest::addColumn<int>("progFlag");
    QTest::addColumn<QString>("defaultName");
    QTest::newRow("combining means") << 1 << "Combined Means";
    QTest::newRow("two-variable statistics") << 2 << "Two variable statistics";
}

void TestReportFile::cancelWritesNothing()
{
    QFETCH(int, progFlag);
    QFETCH(QString, defaultName);
    if (progFlag == 1)
        FillCombiner({kWorkedExample});
    else
        FillTwoVariable(3);
    const auto before = Snapshot();

    m_dialogs.reportFiles << std::nullopt;
    QVERIFY(!SaveTextFile(m_dialogs, core::Module1));
    QCOMPARE(m_dialogs.reportFileDefaults, QStringList{defaultName});
    QCOMPARE(m_dialogs.messages, QStringList());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(SameStore(*before, core::Module1));
}

void TestReportFile::replacesExistingFile()
{
    const QString path = m_dir->filePath("Combined Means");
    QVERIFY(WriteFile(path, QByteArray(5000, 'x') + "\nold report\n"));
    FillCombiner({{{5.5, 0.25, 8}}});
    core::Module1.gDecimalPlaces = 2;

    QVERIFY(save(path));
    QCOMPARE(ReadAll(path), kTitle + kNativeLineEnding +
                                "Data set 1\rMean 1: 5.50   SEM 1: 0.25   N 1: 8\rCombined mean: 5.50\r"
                                "Combined SEM: 0.25\rCombined N: 8\r**************************\r");
    QCOMPARE(m_dialogs.messages, QStringList());
}

void TestReportFile::failureKeepsExistingFile_data()
{
    // target: where the user saves, relative to a fresh folder unless absolute. existing: a file made
    // beforehand (relative), which must come out unchanged. fileSizeLimit: bytes a process may write to
    // one file, 0 for no limit, to make a write fail part-way.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("fileSizeLimit");
    QTest::newRow("folder does not exist") << "missing/Combined Means"
                                           << "" << 0;
    QTest::newRow("folder is a regular file") << "plain/Combined Means"
                                              << "plain" << 0;
    QTest::newRow("name of a folder") << "folder"
                                      << "folder/inside" << 0;
#ifdef Q_OS_LINUX
    QTest::newRow("disk full part-way (/dev/full)") << "/dev/full"
                                                    << "" << 0;
#endif
#ifdef Q_OS_UNIX
    QTest::newRow("write stops part-way, existing file kept") << "Combined Means"
                                                              << "Combined Means" << 40;
#endif
}

void TestReportFile::failureKeepsExistingFile()
{
    QFETCH(QString, target);
    QFETCH(QString, existing);
    QFETCH(int, fileSizeLimit);
    const QDir dir(m_dir->path());
    const QString path = QDir::isAbsolutePath(target) ? target : dir.filePath(target);
    if (QDir::isAbsolutePath(target) && !QFileInfo::exists(target))
        QSKIP(qPrintable(target + " does not exist here"));

    const QByteArray oldContents = "an earlier report\rthat must survive\r";
    if (!existing.isEmpty()) {
        QVERIFY(dir.mkpath(QFileInfo(dir.filePath(existing)).path()));
        QVERIFY(WriteFile(dir.filePath(existing), oldContents));
    }
    FillCombiner({kWorkedExample, kWorkedExample});

#ifdef Q_OS_UNIX
    if (fileSizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG instead of killing us
        rlimit limit = m_fileSizeLimit;
        limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
#else
    Q_UNUSED(fileSizeLimit);
#endif
    const bool saved = save(path);
#ifdef Q_OS_UNIX
    setrlimit(RLIMIT_FSIZE, &m_fileSizeLimit);
#endif

    QVERIFY(!saved);
    QCOMPARE(m_dialogs.messages.size(), 1);
    const QString message = m_dialogs.messages.constFirst();
    const QString start = "The report could not be saved to \"" + QDir::toNativeSeparators(path) + "\": ";
    QVERIFY2(message.startsWith(start) && message.size() > start.size(), qPrintable(message));
    if (!existing.isEmpty())
        QCOMPARE(ReadAll(dir.filePath(existing)), oldContents);
    // No temporary file is left behind next to the target.
    if (!QDir::isAbsolutePath(target)) {
        const QStringList left = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(left, existing.isEmpty() ? QStringList() : QStringList{existing.section('/', 0, 0)});
    }
}

void TestReportFile::folderWithoutWritePermission()
{
    if (RunningAsRoot())
        QSKIP("running as root: file permissions do not stop root from writing");
#ifndef Q_OS_UNIX
    QSKIP("folder permissions are set with POSIX modes here");
#endif
    const QString kept = m_dir->filePath("kept report");
    QVERIFY(WriteFile(kept, "old\r"));
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    FillCombiner({{{5.5, 0.25, 8}}});
    core::Module1.gDecimalPlaces = 2;

    // A new file cannot be made there: one message, nothing written.
    const QString fresh = m_dir->filePath("Combined Means");
    QVERIFY(!save(fresh));
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY(m_dialogs.messages.constFirst().contains(QDir::toNativeSeparators(fresh)));
    QVERIFY(!QFileInfo::exists(fresh));

    // An existing writable file there can still be replaced, in place.
    m_dialogs.messages.clear();
    QVERIFY(save(kept));
    QCOMPARE(m_dialogs.messages, QStringList());
    QVERIFY(ReadAll(kept).startsWith(kTitle + kNativeLineEnding + "Data set 1\r"));
}

QTEST_MAIN(TestReportFile)
#include "tst_reportfile.moc"
