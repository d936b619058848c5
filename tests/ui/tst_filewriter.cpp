// FileWriter, the one writer of reports and plots: what it writes, what it refuses without opening, and
// that a write that fails or falls short anywhere leaves the old file as it was and nothing new behind.
#include "ui/filewriter.h"

#include "common/foldercontents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kOld = "the old file\n";

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Distinct bytes, so that a piece written twice or left out shows.
QByteArray Bytes(qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (qsizetype k = 0; k < size; ++k)
        bytes += static_cast<char>('a' + (k * 7 + k / 26) % 26);
    return bytes;
}

// A QSaveFile on a disk that fills up after `room` bytes: the write that crosses takes what fits and
// reports no error, as a file on a full disk does; the next fails with ENOSPC. Behind QSaveFile's back,
// so that QSaveFile itself would commit what it got.
class FillingSaveFile final : public QSaveFile
{
public:
    explicit FillingSaveFile(qint64 room) : m_room(room) {}

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (m_room <= 0) {
            errno = ENOSPC;
            return -1;
        }
        const qint64 taken = QSaveFile::writeData(data, std::min(len, m_room));
        if (taken > 0)
            m_room -= taken;
        return taken;
    }

private:
    qint64 m_room;
};

enum class Obstacle {
    FullDevice,    // FillingSaveFile
    FileSizeLimit, // RLIMIT_FSIZE: the kernel cuts the write short, then fails it with EFBIG
};

} // namespace

Q_DECLARE_METATYPE(FileWriter::Problem)
Q_DECLARE_METATYPE(Obstacle)

class TestFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writes_data();
    void writes();
    void refuses_data();
    void refuses();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void probeChangesNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileWriter::writes_data()
{
    // existing: the bytes already at `written` ("" for none). link: the name written is a link to it.
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("link");
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("a new file") << QByteArray() << false << qsizetype(100);
    QTest::newRow("an existing file replaced") << kOld << false << qsizetype(100);
    QTest::newRow("larger than Qt's write buffer") << kOld << false << qsizetype(100000);
    QTest::newRow("empty") << kOld << false << qsizetype(0);
    QTest::newRow("through a link: the file it points to") << kOld << true << qsizetype(100);
}

void TestFileWriter::writes()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, link);
    QFETCH(qsizetype, size);
    const QDir dir(m_dir->path());
    const QString written = dir.filePath("report.txt");
    const QString path = link ? dir.filePath("link.txt") : written;
    if (!existing.isEmpty())
        QVERIFY(WriteFile(written, existing));
    if (link)
        QVERIFY(QFile::link(QStringLiteral("report.txt"), path));

    const QByteArray bytes = Bytes(size);
    FileWriter writer(path, {dir.filePath("input.txt")});
    QCOMPARE(writer.write(bytes), FileWriter::Problem::None);

    QMap<QString, QByteArray> expected{{"report.txt", bytes}};
    if (link)
        expected.insert("link.txt", "(a link to " + QFile::encodeName(written) + ")");
    QCOMPARE(FolderContents(dir.path()), expected);
}

void TestFileWriter::refuses_data()
{
    // name: what is written; the folder holds "folder" (a folder), "pipe" (a named pipe), "socket", "device"
    // (a device of the test's own as root, else a link to /dev/null), "input" (a file named as an input),
    // "link to input" and "hard link to input". inputs: the writer's inputs.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<FileWriter::Problem>("problem");
    const QStringList none;
    const QStringList input{"input"};
    QTest::newRow("a folder") << "folder" << none << FileWriter::Problem::Folder;
    QTest::newRow("a link to a folder") << "link to folder" << none << FileWriter::Problem::Folder;
    QTest::newRow("a named pipe nobody reads") << "pipe" << none << FileWriter::Problem::NotRegular;
    QTest::newRow("a socket") << "socket" << none << FileWriter::Problem::NotRegular;
    QTest::newRow("a link to a device") << "device" << none << FileWriter::Problem::NotRegular;
    QTest::newRow("an input") << "input" << input << FileWriter::Problem::Input;
    QTest::newRow("an input, through a link") << "link to input" << input << FileWriter::Problem::Input;
    QTest::newRow("an input by another name") << "hard link to input" << input << FileWriter::Problem::Input;
    QTest::newRow("a link to an input")
        << "input" << QStringList{"link to input"} << FileWriter::Problem::Input;
}

// Found without opening the name: opening a pipe nobody reads would block, and nothing is replaced.
void TestFileWriter::refuses()
{
    QFETCH(QString, name);
    QFETCH(QStringList, inputs);
    QFETCH(FileWriter::Problem, problem);
    const QDir dir(m_dir->path());
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(dir.mkdir("folder"));
    QVERIFY(QFile::link("folder", dir.filePath("link to folder")));
    QVERIFY2(mkfifo(folder + "/pipe", 0600) == 0, std::strerror(errno));
    {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socket >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = folder + "/socket";
        QVERIFY(static_cast<std::size_t>(socketPath.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), static_cast<std::size_t>(socketPath.size()));
        const bool bound = bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        ::close(socket);
        QVERIFY2(bound, std::strerror(errno));
    }
    // As root, a device of the test's own: a writer that replaced it would otherwise replace /dev/null.
    if (geteuid() != 0)
        QVERIFY(QFile::link("/dev/null", dir.filePath("device")));
    else if (mknod(folder + "/device", S_IFCHR | 0600, makedev(1, 3)) != 0 && name == "device")
        QSKIP("root here may not make a device of the test's own");
    QVERIFY(WriteFile(dir.filePath("input"), kOld));
    QVERIFY(QFile::link("input", dir.filePath("link to input")));
    QVERIFY(::link(folder + "/input", folder + "/hard link to input") == 0);
    for (QString &input : inputs)
        input = dir.filePath(input);
    const QMap<QString, QByteArray> before = FolderContents(dir.path());

    FileWriter writer(dir.filePath(name), inputs);
    QCOMPARE(writer.check(), problem);
    QCOMPARE(writer.probe(), problem);
    QCOMPARE(writer.write(Bytes(100)), problem);
    QCOMPARE(writer.error(), 0);
    QCOMPARE(FolderContents(dir.path()), before);
}

void TestFileWriter::failedWriteKeepsOldFile_data()
{
    // room: the bytes that fit. size: the bytes written.
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("error");
    QTest::newRow("no room at all") << Obstacle::FullDevice << qint64(0) << qsizetype(1000) << ENOSPC;
    QTest::newRow("a write cut short") << Obstacle::FullDevice << qint64(600) << qsizetype(1000) << ENOSPC;
    QTest::newRow("a write cut short, larger than Qt's write buffer")
        << Obstacle::FullDevice << qint64(20000) << qsizetype(100000) << ENOSPC;
    QTest::newRow("a file size limit: the write cut short")
        << Obstacle::FileSizeLimit << qint64(4096) << qsizetype(100000) << EFBIG;
    // Qt keeps a small write in its buffer: only the flush finds that it does not fit.
    QTest::newRow("a file size limit: the flush fails")
        << Obstacle::FileSizeLimit << qint64(4096) << qsizetype(10000) << EFBIG;
}

void TestFileWriter::failedWriteKeepsOldFile()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(qint64, room);
    QFETCH(qsizetype, size);
    QFETCH(int, error);
    const QDir dir(m_dir->path());
    const QString path = dir.filePath("plot.svg");
    QVERIFY(WriteFile(path, kOld));
    const QMap<QString, QByteArray> before = FolderContents(dir.path());

    FileWriter writer(path);
    FileWriter::Problem problem = FileWriter::Problem::None;
    if (obstacle == Obstacle::FullDevice) {
        FillingSaveFile file(room);
        problem = writer.write(file, Bytes(size));
        // The new file is gone already, not only once `file` goes.
        QCOMPARE(FolderContents(dir.path()), before);
    } else {
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit unlimited = limit;
        limit.rlim_cur = static_cast<rlim_t>(room);
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of the end of the test
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const QByteArray bytes = Bytes(size);
        problem = writer.write(bytes);
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, ignored);
    }
    QCOMPARE(problem, FileWriter::Problem::Write);
    QCOMPARE(writer.error(), error);
    QCOMPARE(FolderContents(dir.path()), before);
}

// The probe finds what would stop a write at its start, and leaves the folder as it was either way.
void TestFileWriter::probeChangesNothing()
{
    const QDir dir(m_dir->path());
    QVERIFY(WriteFile(dir.filePath("plot.svg"), kOld));
    const QMap<QString, QByteArray> before = FolderContents(dir.path());

    FileWriter existing(dir.filePath("plot.svg"));
    QCOMPARE(existing.probe(), FileWriter::Problem::None);
    FileWriter fresh(dir.filePath("new.svg"));
    QCOMPARE(fresh.probe(), FileWriter::Problem::None);
    FileWriter missing(dir.filePath("missing/plot.svg"));
    QCOMPARE(missing.probe(), FileWriter::Problem::Create);
    QCOMPARE(missing.error(), ENOENT);
    QCOMPARE(FolderContents(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
