// Save as text: the bytes of the file for both calculators, and what happens when the user cancels or the
// file cannot be written.
#include "common/storediff.h"
#include "reports/reportcommands.h"
#include "reports/reportfile.h"
#include "reports/reportfixture.h"

#include "common/scripteddialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

using namespace reportfixture;

namespace {

#ifdef Q_OS_WIN
// Each saved file starts with a title line ended by the platform's line ending; the report lines
// after it keep their bare '\r' separators, which is why every expected file is built as title,
// this ending, then body.
const QByteArray kNativeLineEnding = "\r\n";
#else
const QByteArray kNativeLineEnding = "\n";
#endif

// The first line of every combining-means file; the two-variable report has its own title, checked
// in twoVariableFile.
const QByteArray kTitle = "Combined Means";

// A file that cannot be opened reads back as the marker "<unreadable>", so a missing report fails
// the comparison with a visible value instead of as empty bytes.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// True only when the open succeeds and every byte is written; a short write counts as failure.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file and folder under `root`, relative to it, sorted.
QStringList FilesUnder(const QString &root)
{
    // Hidden and system entries are included, so a leftover dot-named temporary file next to the
    // report shows up. The sort makes two listings of the same tree equal whatever order the
    // iterator used.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // Paths are kept relative to `root` so listings taken before and after a save compare
    // directly.
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// What makes a save fail, besides the target itself.
enum class Obstacle {
    // Nothing besides the target path itself, such as a missing folder or a regular file where a
    // folder should be.
    None,
    FileSizeLimit,      // the process may write only 40 bytes to a file: the write stops part-way
    FolderReadOnly,     // the folder takes no new files (as an ordinary user)
    FileWriteProtected, // the existing file is read-only (as an ordinary user)
    FullDisk,           // "disk" is a 16 KiB filesystem, filled up before the save
    ReadOnlyDisk,       // "disk" is a small filesystem mounted read-only after the existing file was made
};

#ifdef Q_OS_UNIX
// File permissions do not stop root, under which CI machines run the tests. While this object lives, a
// root process acts as the unprivileged user "nobody", having
// handed `tree` to that user first. An ordinary user stays who they are.
class OrdinaryUser
{
public:
    // Does nothing unless the effective user is root. If no "nobody" entry exists, uid and gid
    // 65534 are used. Ownership is handed over first, while still root, because afterwards no
    // chown would be allowed.
    explicit OrdinaryUser(const QString &tree)
    {
        if (geteuid() != 0)
            return;
        const passwd *nobody = getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        // The tree's entries as absolute paths, with the tree itself added last, so the top folder
        // is owned by nobody too.
        QStringList paths = FilesUnder(tree);
        for (QString &path : paths)
            path = QDir(tree).filePath(path);
        paths << tree;
        for (const QString &path : std::as_const(paths)) {
            // lchown changes a symbolic link itself and not what it points at, so a link aimed
            // outside the tree leaves its target's owner alone. A failure is recorded but the loop
            // goes on, so the last failure is the one reported.
            if (lchown(QFile::encodeName(path).constData(), uid, gid) != 0)
                m_error = "chown " + path + ": " + std::strerror(errno);
        }
        // Real and effective ids both, as a user's program has them (access() goes by the real one); the
        // saved ids stay root's, which lets the destructor return.
        if (m_error.isEmpty() && (setresgid(gid, gid, 0) != 0 || setresuid(uid, uid, 0) != 0))
            m_error = QStringLiteral("cannot act as nobody: ") + std::strerror(errno);
        // Set whether or not the switch happened: while still root, setting the ids back to 0 in
        // the destructor succeeds anyway.
        m_dropped = true;
        // access() checks the real ids, which are now nobody's. A temporary folder whose parent
        // nobody cannot enter would make every later step fail confusingly, so that case is
        // reported here, naming TMPDIR because QTemporaryDir creates its folder under it.
        if (m_error.isEmpty() && access(QFile::encodeName(tree).constData(), R_OK | X_OK) != 0)
            m_error = "nobody cannot reach " + tree + "; let TMPDIR name a folder every user can reach";
    }
    // The user id is restored first, giving back root's rights, then the group. If this fails, the
    // rest of the run would go on as nobody and every later test would misbehave, so the process
    // stops.
    ~OrdinaryUser()
    {
        if (m_dropped && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0))
            qFatal("cannot return to root: %s", std::strerror(errno));
    }
    // Not copyable, so the ids are switched back exactly once.
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    // Empty when the switch succeeded, or when no switch was needed because the process is not
    // root.
    QString error() const { return m_error; }

private:
    // Whether the destructor must switch the ids back to root.
    bool m_dropped = false;
    QString m_error;
};
#endif

} // namespace

// Lets Obstacle and SaveStep values stand in QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(Obstacle)
Q_DECLARE_METATYPE(SaveStep)

class TestReportFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before, and cleanup after, each test function and each of its data rows.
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
    void saveFailureReason_data();
    void saveFailureReason();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();

private:
    // Saves through the command with the dialog answering `path`; checks the store was left alone.
    bool save(const QString &path);

    // Scripted answers for the save dialog. The tests queue the answer in reportFiles, then check
    // the default names offered in reportFileDefaults and the texts shown in messages.
    ScriptedDialogs m_dialogs;
    std::unique_ptr<core::DataStore> m_store; // each test's own, large for the stack
    // A fresh folder for each test, removed in cleanup once its permissions are restored.
    std::unique_ptr<QTemporaryDir> m_dir;
#ifdef Q_OS_UNIX
    // The file-size limit in force when the test started, restored in cleanup and right after each
    // save.
    rlimit m_fileSizeLimit{};
#endif
    QString m_mountPoint; // the small filesystem of a full-disk case, unmounted in cleanup()
};

void TestReportFile::init()
{
    // The warning that save() raises when the store changes starts with "unexpected", so this
    // turns it into a test failure.
    QTest::failOnWarning(QRegularExpression("^unexpected"));
    m_dialogs.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Every test starts from the combining window just opened; tests refill the store as they
    // need.
    m_store = OpenedCombinerStore();
#ifdef Q_OS_UNIX
    // Saved so that lowering the limit in one case cannot leak into later tests.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &m_fileSizeLimit), 0);
#endif
}

void TestReportFile::cleanup()
{
#ifdef Q_OS_UNIX
    // Restores the limit even when a failed check returned before the test itself restored it.
    setrlimit(RLIMIT_FSIZE, &m_fileSizeLimit);
    // Cancels the 30-second alarm set in refusesWhatIsNotARegularFile, which would otherwise kill
    // a later test.
    alarm(0);
#endif
#ifdef Q_OS_LINUX
    // A lazy detach succeeds even while something still uses the mount, so the temporary folder
    // beneath it can be removed.
    if (!m_mountPoint.isEmpty())
        umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    m_mountPoint.clear();
#endif
    if (m_dir) {
        // Read-only folders and files are made writable again; otherwise QTemporaryDir could not
        // delete them when it is reset.
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QFile::setPermissions(m_dir->path(), all);
        for (const QString &path : FilesUnder(m_dir->path()))
            QFile::setPermissions(m_dir->filePath(path), all);
    }
    // Deleting the QTemporaryDir removes the folder and everything left in it.
    m_dir.reset();
}

bool TestReportFile::save(const QString &path)
{
    // A full copy taken before the save, on the heap because the store is large.
    const auto before = std::make_unique<core::DataStore>(*m_store);
    m_dialogs.reportFiles << path;
    const bool saved = SaveTextFile(m_dialogs, *m_store);
    // Any field that differs after the save is named in a warning, which init made fatal.
    if (const QString changed = FirstStoreDifference(*m_store, *before); !changed.isEmpty())
        qWarning("unexpected change of the data store by Save as text: %s", qPrintable(changed));
    return saved;
}

void TestReportFile::combinedMeansFile_data()
{
    QTest::addColumn<QList<Dataset>>("stored");
    QTest::addColumn<Dataset>("open");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("body");

    // Twenty-six asterisks and a '\r' close each stored dataset's block.
    const QByteArray rule = "**************************\r";
    // Mean 11 and SEM 1.1121... of the worked example at 2 decimals give "11.00" and "1.11".
    QTest::newRow("worked example, 2 decimals") << QList<Dataset>{kWorkedExample} << Dataset{} << 2
                                                << "Data set 1\r"
                                                   "Mean 1: 10.00   SEM 1: 1.00   N 1: 10\r"
                                                   "Mean 2: 12.00   SEM 2: 2.00   N 2: 10\r"
                                                   "Combined mean: 11.00\r"
                                                   "Combined SEM: 1.11\r"
                                                   "Combined N: 20\r" +
                                                       rule;
    // With 0 decimals the SEM 1.1121... rounds to "1", and no trailing point is written.
    QTest::newRow("worked example, 0 decimals: no decimal point")
        << QList<Dataset>{kWorkedExample} << Dataset{} << 0
        << "Data set 1\r"
           "Mean 1: 10   SEM 1: 1   N 1: 10\r"
           "Mean 2: 12   SEM 2: 2   N 2: 10\r"
           "Combined mean: 11\r"
           "Combined SEM: 1\r"
           "Combined N: 20\r" +
               rule;
    // At 4 decimals the SEM shows as "1.1121".
    QTest::newRow("worked example, 4 decimals") << QList<Dataset>{kWorkedExample} << Dataset{} << 4
                                                << "Data set 1\r"
                                                   "Mean 1: 10.0000   SEM 1: 1.0000   N 1: 10\r"
                                                   "Mean 2: 12.0000   SEM 2: 2.0000   N 2: 10\r"
                                                   "Combined mean: 11.0000\r"
                                                   "Combined SEM: 1.1121\r"
                                                   "Combined N: 20\r" +
                                                       rule;
    // Entries that were never stored produce no block, so the file holds only the title line.
    QTest::newRow("entries but nothing stored: title only")
        << QList<Dataset>{} << kWorkedExample << 2 << QByteArray();
    // A single entry gives a combined mean, SEM and N equal to its own.
    QTest::newRow("one-entry dataset") << QList<Dataset>{{{5.5, 0.25, 8}}} << Dataset{} << 2
                                       << "Data set 1\r"
                                          "Mean 1: 5.50   SEM 1: 0.25   N 1: 8\r"
                                          "Combined mean: 5.50\r"
                                          "Combined SEM: 0.25\r"
                                          "Combined N: 8\r" +
                                              rule;
    // The dataset entered but not stored, 99 ± 9 with N 9, must not appear; the blocks are
    // numbered 1 and 2 in storing order.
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
    FillCombiner(*m_store, stored, open);
    // Set after filling, because FillCombiner always sets 3 decimal places.
    m_store->gDecimalPlaces = decimals;

    const QString path = m_dir->filePath("Combined Means");
    QVERIFY(save(path));
    // The whole file byte for byte: title, native line ending, then the body with bare '\r'
    // separators.
    QCOMPARE(ReadAll(path), kTitle + kNativeLineEnding + body);
    // The save dialog was asked exactly once, offering "Combined Means" as the default name.
    QCOMPARE(m_dialogs.reportFileDefaults, QStringList{"Combined Means"});
    QCOMPARE(m_dialogs.messages, QStringList());
}

// The decimal places in force at each save apply to every real, also of datasets stored earlier; integers
// and labels stay as they are.
void TestReportFile::decimalsChangeOnlyTheReals()
{
    // Two stored datasets of two entries each; the 1 then 3 decimal saves both cover the worked
    // example stored first.
    FillCombiner(*m_store, {kWorkedExample, {{2.25, 0.125, 4}, {-1.5, 0.75, 6}}});
    m_store->gDecimalPlaces = 1;
    const QString first = m_dir->filePath("one decimal");
    QVERIFY(save(first));
    m_store->gDecimalPlaces = 3;
    const QString second = m_dir->filePath("three decimals");
    QVERIFY(save(second));

    const QString one = QString::fromUtf8(ReadAll(first));
    const QString three = QString::fromUtf8(ReadAll(second));
    // Matches a number with a decimal point, such as "-1.5" or "1.112". N values and labels such
    // as "Data set 1" have no point and are not counted.
    const QRegularExpression real("(-?\\d+)\\.(\\d+)");
    for (const auto &[text, digits] : {std::pair{one, 1}, std::pair{three, 3}}) {
        auto it = real.globalMatch(text);
        int count = 0;
        for (; it.hasNext(); ++count)
            QCOMPARE(it.next().capturedLength(2), digits);
        QCOMPARE(count, 12); // mean and SEM of 4 entries and of 2 datasets
    }
    // Replacing each real with its integer part makes the two files equal, which shows that only
    // the fraction digits differ: for example "1.1" and "1.112" both become "1".
    QCOMPARE(QString(one).replace(real, "\\1"), QString(three).replace(real, "\\1"));
}

void TestReportFile::twoVariableFile()
{
    FillTwoVariable(*m_store, 0); // the decimals of the blocks were fixed when they were calculated
    const QString path = m_dir->filePath("Two variable statistics");
    QVERIFY(save(path));

    const QByteArray bytes = ReadAll(path);
    // The blocks follow the title unchanged, even though they carry 3 decimals while the store
    // says 0.
    QCOMPARE(bytes, "Ratios, products, sums & differences" + kNativeLineEnding + kTwoCalculations);
    // The 12 block lines each end in '\r', plus one more on Windows from the title's "\r\n": the
    // save adds and converts no line endings.
    QCOMPARE(bytes.count('\r'), 12 + kNativeLineEnding.count('\r'));
    QVERIFY(bytes.contains("\xC2\xB1")); // "±" in UTF-8
    // No UTF-8 byte order mark precedes the title.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(m_dialogs.reportFileDefaults, QStringList{"Two variable statistics"});
}

void TestReportFile::cancelWritesNothing_data()
{
    QTest::addColumn<qint64>("progFlag");
    QTest::addColumn<QString>("defaultName");
    QTest::newRow("combining means") << qint64(core::kProgCombiningMeans) << "Combined Means";
    QTest::newRow("two-variable statistics") << qint64(core::kProgTwoVariable) << "Two variable statistics";
}

// The same cancel check runs for each calculator; only the default name offered differs.
void TestReportFile::cancelWritesNothing()
{
    QFETCH(qint64, progFlag);
    QFETCH(QString, defaultName);
    if (progFlag == core::kProgCombiningMeans)
        FillCombiner(*m_store, {kWorkedExample});
    else
        FillTwoVariable(*m_store, 3);
    const auto before = std::make_unique<core::DataStore>(*m_store);

    // An empty answer stands for the user cancelling the dialog.
    m_dialogs.reportFiles << std::nullopt;
    QVERIFY(!SaveTextFile(m_dialogs, *m_store));
    QCOMPARE(m_dialogs.reportFileDefaults, QStringList{defaultName});
    QCOMPARE(m_dialogs.messages, QStringList());
    // The folder stays empty: no report and no temporary file were made.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(FirstStoreDifference(*m_store, *before), QString());
}

void TestReportFile::replacesExistingFile()
{
    const QString path = m_dir->filePath("Combined Means");
    // The old file is over 5000 bytes, far longer than the new report, so the exact comparison
    // below also proves the file was truncated rather than partly overwritten.
    QVERIFY(WriteFile(path, QByteArray(5000, 'x') + "\nold report\n"));
    FillCombiner(*m_store, {{{5.5, 0.25, 8}}});
    m_store->gDecimalPlaces = 2;

    const QByteArray expected = kTitle + kNativeLineEnding +
                                "Data set 1\rMean 1: 5.50   SEM 1: 0.25   N 1: 8\rCombined mean: 5.50\r"
                                "Combined SEM: 0.25\rCombined N: 8\r**************************\r";
    QVERIFY(save(path));
    QCOMPARE(ReadAll(path), expected);
    QCOMPARE(m_dialogs.messages, QStringList());

#ifdef Q_OS_UNIX
    // The replacement keeps the old file's permissions, and a link chosen by the user stays a link to
    // the file it pointed at.
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // Group read is a bit the save must carry over to the replacing file.
    QVERIFY(QFile::setPermissions(path, shared));
    const QString link = m_dir->filePath("link to report");
    // A link named "link to report" that points at the report; the user then saves to the link.
    QVERIFY(QFile::link(path, link));
    // A different decimal count, so the new content is distinguishable from the previous save.
    m_store->gDecimalPlaces = 1;
    QVERIFY(save(link));
    QCOMPARE(m_dialogs.messages, QStringList());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(ReadAll(path).contains("Combined mean: 5.5\r"));
    // Qt also sets ReadUser and WriteUser for the file's owner; masking them leaves the owner,
    // group and other bits to compare.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), shared);
#endif
}

void TestReportFile::failureKeepsExistingFile_data()
{
    // target: where the user saves, relative to a fresh folder unless absolute. existing: a file made
    // beforehand (relative), which must come out byte for byte unchanged. reason: what the message says
    // after "The report could not be saved to "<target>": ".
    // linkTo: when not empty, target is made a symbolic link to it (relative to the fresh folder).
    QTest::addColumn<QString>("target");
    // A target whose folder is a link elsewhere reads and writes through that link.
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("reason");
    // Appended only when a file already stood at the written path before the save.
    const QString unchanged = " The existing file was left unchanged.";
    QTest::newRow("folder does not exist") << "missing/Combined Means"
                                           << ""
                                           << "" << Obstacle::None << "the folder does not exist.";
    // "plain" is a regular file, so "plain/Combined Means" has no folder to go in.
    QTest::newRow("folder is a regular file")
        << "plain/Combined Means"
        << ""
        << "plain" << Obstacle::None << "\"<folder>/plain\" is not a folder.";
#ifdef Q_OS_UNIX
    // Through a link the file is made in the linked file's folder, which the message names.
    QTest::newRow("link into a folder that does not exist")
        << "link to report"
        << "missing/Combined Means"
        << "" << Obstacle::None << "the folder \"<folder>/missing\" does not exist.";
    QTest::newRow("link into a regular file")
        << "link to report"
        << "plain/Combined Means"
        << "plain" << Obstacle::None << "\"<folder>/plain\" is not a folder.";
#endif
#ifdef Q_OS_UNIX
    // The existing 3380-byte file would be replaced, but the new report cannot exceed 40 bytes.
    QTest::newRow("write stops part-way, existing file kept")
        << "Combined Means"
        << ""
        << "Combined Means" << Obstacle::FileSizeLimit
        << "the file would be larger than the system allows." + unchanged;
    // The existing "Combined Means" is only a bystander here; it must stay unchanged while the new
    // file fails.
    QTest::newRow("write stops part-way, new file")
        << "new report"
        << ""
        << "Combined Means" << Obstacle::FileSizeLimit << "the file would be larger than the system allows.";
    // The report could be rewritten in place, but the save first writes a complete new file beside
    // it, which the locked folder refuses.
    QTest::newRow("folder without write permission, existing file kept")
        << "Combined Means"
        << ""
        << "Combined Means" << Obstacle::FolderReadOnly
        << "the folder does not allow new files, and the existing file is only replaced by a complete new "
           "file written next to it." +
               unchanged;
    QTest::newRow("folder without write permission, new file")
        << "new report"
        << ""
        << "Combined Means" << Obstacle::FolderReadOnly << "the folder does not allow new files.";
    // The folder stays writable; only the existing file is made read-only.
    QTest::newRow("write-protected file")
        << "Combined Means"
        << ""
        << "Combined Means" << Obstacle::FileWriteProtected << "the file is write-protected." + unchanged;
    // The link lies in the writable folder, but the real file is in "locked", and the message
    // names that folder.
    QTest::newRow("link into a folder without write permission, existing file kept")
        << "link to report"
        << "locked/Combined Means"
        << "locked/Combined Means" << Obstacle::FolderReadOnly
        << "the folder \"<folder>/locked\" does not allow new files, and the existing file is only replaced "
           "by a complete new file written next to it." +
               unchanged;
    QTest::newRow("link into a folder without write permission, new file")
        << "link to report"
        << "locked/new report"
        << "locked/Combined Means" << Obstacle::FolderReadOnly
        << "the folder \"<folder>/locked\" does not allow new files.";
#endif
#ifdef Q_OS_LINUX
    // The existing file takes part of the 16 KiB disk, and the rest is filled before saving.
    QTest::newRow("disk full, existing file kept")
        << "disk/Combined Means"
        << ""
        << "disk/Combined Means" << Obstacle::FullDisk << "the disk is full." + unchanged;
    QTest::newRow("disk full, new file")
        << "disk/new report"
        << ""
        << "disk/Combined Means" << Obstacle::FullDisk << "the disk is full.";
    // A read-only disk is not a write-protected file: changing the file's permissions would not help.
    QTest::newRow("read-only disk, existing file kept")
        << "disk/Combined Means"
        << ""
        << "disk/Combined Means" << Obstacle::ReadOnlyDisk << "the disk is read-only." + unchanged;
    QTest::newRow("read-only disk, new file")
        << "disk/new report"
        << ""
        << "disk/Combined Means" << Obstacle::ReadOnlyDisk << "the disk is read-only.";
    // The link lies outside the small disk; the target it points at is on it.
    QTest::newRow("link onto a read-only disk")
        << "link to report"
        << "disk/Combined Means"
        << "disk/Combined Means" << Obstacle::ReadOnlyDisk << "the disk is read-only." + unchanged;
#endif
}

void TestReportFile::failureKeepsExistingFile()
{
    QFETCH(QString, target);
    QFETCH(QString, linkTo);
    QFETCH(QString, existing);
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, reason);
    const QDir dir(m_dir->path());
    const QString path = dir.filePath(target);
    // The file the save really writes, at the end of the link if there is one.
    const QString written = linkTo.isEmpty() ? path : dir.filePath(linkTo);
    // Messages show the folder with native separators, as the save does.
    reason.replace("<folder>", QDir::toNativeSeparators(dir.path()));
    const bool onSmallDisk = obstacle == Obstacle::FullDisk || obstacle == Obstacle::ReadOnlyDisk;

#ifdef Q_OS_LINUX
    if (onSmallDisk) {
        if (geteuid() != 0) {
            // Mounting needs root: an ordinary user runs this case again as root of a user namespace of
            // their own, where mounting a tmpfs is allowed.
            const bool inNamespace = qEnvironmentVariableIsSet("TST_REPORTFILE_NAMESPACE");
            QVERIFY2(!inNamespace, "no root in the user namespace");
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TST_REPORTFILE_NAMESPACE", "1");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // The test binary runs again inside its own user and mount namespace as mapped root,
            // with a "function:tag" argument that selects only this one data row.
            child.start("unshare",
                        {"--user", "--map-root-user", "--mount", QCoreApplication::applicationFilePath(),
                         QStringLiteral("failureKeepsExistingFile:") + QTest::currentDataTag()});
            // unshare is missing or cannot start, so the case cannot run here.
            if (!child.waitForStarted())
                QSKIP("not root, and no unshare to mount the small filesystem of this case");
            QVERIFY(child.waitForFinished(60000));
            const QString output = QString::fromLocal8Bit(child.readAll());
            // Without Qt Test's "Start testing" banner the binary never ran, for example because
            // the system forbids user namespaces.
            if (!output.contains("Start testing"))
                QSKIP(qPrintable(
                    "not root, and no user namespace to mount the small filesystem of this case: " +
                    output.trimmed()));
            // Qt Test counts its initTestCase and cleanupTestCase as passes besides the one row,
            // making 3.
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                         output.contains("Totals: 3 passed, 0 failed, 0 skipped"),
                     qPrintable(output));
            // The child ran the whole case, so nothing is left to do here.
            return;
        }
        // Remembered so cleanup unmounts it even when a check below fails.
        m_mountPoint = dir.filePath("disk");
        QVERIFY(dir.mkpath("disk"));
        QVERIFY2(mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", 0,
                       "size=16k,mode=0700") == 0,
                 std::strerror(errno));
    }
#endif

    // An earlier report of 3 380 bytes, as a user would have saved it.
    QByteArray oldContents = "Combined Means\n";
    // A repeated report line cut to exactly 3380 bytes, so any change to the file shows up in the
    // comparison.
    while (oldContents.size() < 3380)
        oldContents += "Mean 1: 10.000   SEM 1: 1.000   N 1: 10\r";
    oldContents.truncate(3380);
    if (!existing.isEmpty()) {
        // Makes the folder the existing file goes in, such as "locked" or "disk", before writing
        // it.
        QVERIFY(dir.mkpath(QFileInfo(dir.filePath(existing)).path()));
        QVERIFY(WriteFile(dir.filePath(existing), oldContents));
    }
    // The link at the target points at the file the save actually writes.
    if (!linkTo.isEmpty())
        QVERIFY(QFile::link(written, path));
#ifdef Q_OS_LINUX
    // Remounted read-only only after the existing file was written on it, so there is something to
    // keep.
    if (obstacle == Obstacle::ReadOnlyDisk)
        QVERIFY2(mount(nullptr, QFile::encodeName(m_mountPoint).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0,
                 std::strerror(errno));
#endif
    // The files expected after the save: exactly those before it.
    QStringList expectedFiles = FilesUnder(dir.path());
    if (obstacle == Obstacle::FullDisk) {
        // Fill the rest of the disk.
        QFile filler(dir.filePath("disk/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'f');
        // Unbuffered writes of 512 bytes go straight to the disk, so the loop stops at the first
        // short or failed write, with the disk full.
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        // The filler itself is expected to remain after the save.
        expectedFiles = FilesUnder(dir.path());
    }
    // Two stored datasets make a report well over the 40-byte limit.
    FillCombiner(*m_store, {kWorkedExample, kWorkedExample});

#ifdef Q_OS_UNIX
    std::unique_ptr<OrdinaryUser> user;
    if (obstacle == Obstacle::FolderReadOnly || obstacle == Obstacle::FileWriteProtected) {
        // The tree is handed to nobody before the permissions change, so the change is made by,
        // and binds, the file's owner.
        user = std::make_unique<OrdinaryUser>(dir.path());
        QVERIFY2(user->error().isEmpty(), qPrintable(user->error()));
        // For a folder case, the folder the real file lives in, reached through the link if there
        // is one; otherwise the existing file.
        const QString locked =
            obstacle == Obstacle::FolderReadOnly ? QFileInfo(written).absolutePath() : dir.filePath(existing);
        // Read and enter only: the folder takes no new files, or the file cannot be written.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    }
    if (obstacle == Obstacle::FileSizeLimit) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG instead of killing us
        // Only the soft limit is lowered; the hard limit stays, which lets the old limit be set
        // back afterwards.
        rlimit limit = m_fileSizeLimit;
        limit.rlim_cur = 40;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
#endif
    const bool saved = save(path);
#ifdef Q_OS_UNIX
    // Restored before reading the results, so the checks run without the limit and as the original
    // user.
    setrlimit(RLIMIT_FSIZE, &m_fileSizeLimit);
    user.reset();
#endif

    QVERIFY(!saved);
    // Exactly one message, naming the path the user chose, even when the save went through a link.
    QCOMPARE(m_dialogs.messages, QStringList{"The report could not be saved to \"" +
                                             QDir::toNativeSeparators(path) + "\": " + reason});
    if (!existing.isEmpty())
        QCOMPARE(ReadAll(dir.filePath(existing)), oldContents);
    // Nothing new is left behind: no partial report, no temporary file.
    QCOMPARE(FilesUnder(dir.path()), expectedFiles);
}

// Checks the wording alone, without making the system fail, so errors that are hard to produce on
// disk are still covered.
void TestReportFile::saveFailureReason_data()
{
    // folder: named when the file is reached through a link, empty otherwise.
    QTest::addColumn<SaveStep>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("qtReason");
    QTest::addColumn<QString>("reason");
    const QString qtText = "Some error text";
    const QString linked = "/srv/shared";
    const QString linkedShown = "\"" + QDir::toNativeSeparators(linked) + "\"";
    // Every row gets the same Qt text, so the rows where Qt's words are expected show them being
    // passed through.
    const auto row = [&](const char *name, SaveStep step, int error, const QString &folder,
                         const QString &reason) {
        QTest::newRow(name) << step << error << folder << qtText << reason;
    };
    row("no new files allowed", SaveStep::CreateBesideNew, EACCES, "",
        "the folder does not allow new files.");
    // EPERM reads the same as EACCES.
    row("no new files allowed, by EPERM", SaveStep::CreateBesideNew, EPERM, "",
        "the folder does not allow new files.");
    row("no new files allowed, linked folder", SaveStep::CreateBesideNew, EACCES, linked,
        "the folder " + linkedShown + " does not allow new files.");
    row("no new file beside the existing one", SaveStep::CreateBesideExisting, EACCES, "",
        "the folder does not allow new files, and the existing file is only replaced by a complete new file "
        "written next to it.");
    row("no new file beside the existing one, linked folder", SaveStep::CreateBesideExisting, EACCES, linked,
        "the folder " + linkedShown +
            " does not allow new files, and the existing file is only replaced by a complete new file "
            "written "
            "next to it.");
    // A refusal while writing says only that permission was denied and leaves the linked folder
    // unnamed.
    row("permission denied while writing", SaveStep::Write, EACCES, linked, "permission was denied.");
    row("folder missing", SaveStep::CreateBesideNew, ENOENT, "", "the folder does not exist.");
    row("linked folder missing", SaveStep::CreateBesideExisting, ENOENT, linked,
        "the folder " + linkedShown + " does not exist.");
    // A path part that is a file is worded as a missing folder.
    row("a path part is not a folder", SaveStep::CreateBesideNew, ENOTDIR, "", "the folder does not exist.");
    row("read-only disk, new file", SaveStep::CreateBesideNew, EROFS, "", "the disk is read-only.");
    // A read-only disk never names the folder, even through a link.
    row("read-only disk, existing file", SaveStep::CreateBesideExisting, EROFS, linked,
        "the disk is read-only.");
    row("read-only disk while writing", SaveStep::Write, EROFS, "", "the disk is read-only.");
    row("disk full", SaveStep::Write, ENOSPC, "", "the disk is full.");
#ifdef EDQUOT
    row("quota used up", SaveStep::Write, EDQUOT, "", "the disk quota is used up.");
#endif
    row("file too large", SaveStep::Write, EFBIG, "", "the file would be larger than the system allows.");
    row("input/output error", SaveStep::Write, EIO, "", "the disk reported an input/output error.");
    row("name too long", SaveStep::CreateBesideNew, ENAMETOOLONG, "", "the file name is too long.");
    // An error with no sentence of its own falls back to Qt's text with a full stop added.
    row("other error: Qt's words", SaveStep::Write, EBUSY, "", qtText + ".");
    row("no errno: Qt's words", SaveStep::Write, 0, "", qtText + ".");
    // Without an errno and without Qt words, a general sentence is used.
    QTest::newRow("no words at all") << SaveStep::Write << 0 << QString() << QString()
                                     << QString("the file could not be written.");
    // Qt's "Unknown error" counts as no words at all.
    QTest::newRow("Qt does not know") << SaveStep::Write << EBUSY << QString() << QString("Unknown error")
                                      << QString("the file could not be written.");
}

// Each failure the system reports becomes a sentence that says what stopped the save and where.
void TestReportFile::saveFailureReason()
{
    QFETCH(SaveStep, step);
    QFETCH(int, error);
    QFETCH(QString, folder);
    QFETCH(QString, qtReason);
    QFETCH(QString, reason);
    // A pure function: step, errno, linked folder and Qt's text in; the sentence out.
    QCOMPARE(SaveFailureReason(step, error, folder, qtReason), reason);
}

void TestReportFile::refusesWhatIsNotARegularFile_data()
{
    // kind: what stands at the chosen name ("folder", "fifo", "socket", or an absolute path).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Pipes, devices and sockets share one sentence.
    const QString notOrdinary =
        "that is not an ordinary file but a pipe, device or socket; nothing was written.";
    QTest::newRow("a folder") << "folder"
                              << "that is a folder, not a file.";
#ifdef Q_OS_UNIX
    QTest::newRow("a named pipe nobody reads") << "fifo" << notOrdinary;
    QTest::newRow("a socket") << "socket" << notOrdinary;
    // A device given by its absolute path is saved to directly instead of a name in the temporary
    // folder.
    QTest::newRow("a device") << "/dev/null" << notOrdinary;
#endif
#ifdef Q_OS_LINUX
    // Writing to this device always fails with a full-disk error, so it must be refused before
    // opening rather than reported as a full disk.
    QTest::newRow("a device that is always full") << "/dev/full" << notOrdinary;
#endif
}

// A target that is not a regular file is refused with a message without being opened: opening a pipe
// nobody reads would block the program for ever.
void TestReportFile::refusesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QDir dir(m_dir->path());
    // A device row uses its own path as the target; the other rows place "Combined Means" in the
    // temporary folder.
    const QString path = QDir::isAbsolutePath(kind) ? kind : dir.filePath("Combined Means");
    if (kind == "folder") {
        // The folder gets an entry inside, so it is not empty.
        QVERIFY(dir.mkpath("Combined Means/inside"));
    }
#ifdef Q_OS_UNIX
    if (kind == "fifo")
        QVERIFY2(mkfifo(QFile::encodeName(path).constData(), 0600) == 0, std::strerror(errno));
    if (kind == "socket") {
        // Binding a Unix socket to the path creates the socket file; it stays after the descriptor
        // is closed.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The name must leave room for the terminating zero, which zeroing `address` supplies.
        QVERIFY(static_cast<std::size_t>(name.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        const bool bound = bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        close(fd);
        QVERIFY2(bound, std::strerror(errno));
    }
    // Devices that the system lacks are skipped rather than failed.
    if (QDir::isAbsolutePath(kind) && !QFileInfo::exists(kind))
        QSKIP(qPrintable(kind + " does not exist here"));
    alarm(30); // a save that blocks ends the test here instead of hanging it
#endif
    // Taken before the save, so any file it leaves in the folder is caught.
    const QStringList before = FilesUnder(m_dir->path());
    FillCombiner(*m_store, {kWorkedExample});

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!save(path));
    // Well under five seconds shows the save did not wait on the target.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    QCOMPARE(m_dialogs.messages, QStringList{"The report could not be saved to \"" +
                                             QDir::toNativeSeparators(path) + "\": " + reason});
    // Nothing was created or removed in the folder.
    QCOMPARE(FilesUnder(m_dir->path()), before);
    QVERIFY(QFileInfo(path).exists());
    // The target is still there and still not a regular file, so the save did not replace it.
    QCOMPARE(QFileInfo(path).isFile(), false);
}

// The command-line arguments reach Qt Test, which lets the namespace child run a single
// "function:tag" row.
QTEST_MAIN(TestReportFile)
#include "tst_reportfile.moc"
