// "tarvane combine --plot FILE" run as a user runs it, without a display, in a folder of its own: what it
// writes, and that a refused run writes nothing and leaves an existing file as it was.
#include "common/foldercontents.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct Result
{
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// How a run starts, besides its arguments.
struct Launch
{
    QByteArray input;         // standard input
    QStringList environment;  // NAME=VALUE settings added
    QString inputFile;        // standard input from this file instead, relative to the run's folder
    QString outputFile;       // standard output to this file instead of a pipe
    QString program;          // a copy of the program to run instead of the build's
    qint64 fileSizeLimit = 0; // the bytes a file may reach, a write beyond failing with EFBIG; 0: no limit
    bool inputOpen = false;   // standard input never closed: the program must end by itself
};

// Runs the program in `folder` with neither a display nor a desktop session's runtime folder.
Result RunTarvane(const QString &folder, const QStringList &arguments, const Launch &launch = {})
{
    QProcess process;
    process.setProgram(launch.program.isEmpty() ? QStringLiteral(TARVANE_EXECUTABLE) : launch.program);
    process.setArguments(arguments);
    QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        settings.remove(QString::fromLatin1(name));
    for (const QString &setting : launch.environment)
        settings.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(settings);
    process.setWorkingDirectory(folder);
    if (!launch.inputFile.isEmpty())
        process.setStandardInputFile(QDir(folder).filePath(launch.inputFile));
    if (!launch.outputFile.isEmpty())
        process.setStandardOutputFile(launch.outputFile);
    if (launch.fileSizeLimit > 0) {
        // A full disk, for an ordinary user: the write that crosses the limit is cut short, the next fails.
        process.setChildProcessModifier([limit = static_cast<rlim_t>(launch.fileSizeLimit)] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit bound{};
            if (getrlimit(RLIMIT_FSIZE, &bound) == 0) {
                bound.rlim_cur = bound.rlim_max == RLIM_INFINITY ? limit : std::min(limit, bound.rlim_max);
                setrlimit(RLIMIT_FSIZE, &bound);
            }
        });
    }
    process.start();
    if (!process.waitForStarted())
        return {};
    if (launch.inputFile.isEmpty())
        process.write(launch.input);
    if (!launch.inputOpen)
        process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
}

const QString kWorked = QStringLiteral(TARVANE_PLOT_FIXTURES "/worked.tsv");

// Forty data sets: a plot of some 36 000 bytes as SVG, 20 000 as PDF and 330 000 as PNG, and a table of
// 2 500.
QByteArray ManyDatasets()
{
    QByteArray rows;
    for (int k = 0; k < 40; ++k)
        rows += "10\t1\t10\n12\t2\t10\n\n";
    return rows;
}

// What a run may find next to it: earlier plots, a folder, a named pipe, a link to a device, and a table
// of numbers named like a plot with a link to it. Returns "" or what could not be made; the link to a
// device is left out where root may not make a device.
QString MakeFolder(const QString &folder)
{
    const QDir dir(folder);
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QByteArray path = QFile::encodeName(folder);
    if (!write("old.svg", "old") || !write("old.pdf", "old") || !write("old.png", "old") ||
        !write("data.svg", "10\t1\t10\n12\t2\t10\n") || !write("many.tsv", ManyDatasets()) ||
        !dir.mkdir(QStringLiteral("folder.png")) ||
        !QFile::link(QStringLiteral("data.svg"), dir.filePath("link.svg")))
        return QStringLiteral("cannot make the files");
    if (mkfifo(path + "/pipe.svg", 0600) != 0)
        return QStringLiteral("mkfifo: ") + std::strerror(errno);
    // As root, a device of the test's own: a program that replaced the device behind the link would
    // otherwise replace the system's /dev/null.
    QByteArray device = "/dev/null";
    if (geteuid() == 0) {
        device = path + "/null";
        if (mknod(device.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            return {};
    }
    if (symlink(device.constData(), path + "/device.svg") != 0)
        return QStringLiteral("symlink: ") + std::strerror(errno);
    return {};
}

} // namespace

class TestPlotCommand : public QObject
{
    Q_OBJECT

private slots:
    void writesPlot_data();
    void writesPlot();
    void looksAsAsked_data();
    void looksAsAsked();
    void refusesPlot_data();
    void refusesPlot();
    void keepsOldPlot_data();
    void keepsOldPlot();
    void loadsModuleFromOwnFolderOnly_data();
    void loadsModuleFromOwnFolderOnly();
};

void TestPlotCommand::writesPlot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start"); // the file format's first bytes

    const QStringList none;
    const QByteArray svg("<?xml");
    const QByteArray pdf("%PDF-");
    const QByteArray png("\x89PNG\r\n\x1a\n");
    QTest::newRow("svg") << QStringList{"combine", "--plot", "plot.svg", kWorked} << none << "plot.svg"
                         << svg;
    QTest::newRow("pdf") << QStringList{"combine", "--plot", "plot.pdf", kWorked} << none << "plot.pdf"
                         << pdf;
    QTest::newRow("png") << QStringList{"combine", "--plot", "plot.png", kWorked} << none << "plot.png"
                         << png;
    QTest::newRow("upper-case extension, --plot=FILE")
        << QStringList{"combine", "--plot=Plot.PNG", kWorked} << none << "Plot.PNG" << png;
    QTest::newRow("bars of ± SEM, a report on standard output")
        << QStringList{"combine", "--format", "report", "--bars", "sem", "--plot", "plot.svg", kWorked}
        << none << "plot.svg" << svg;
    QTest::newRow("the xcb platform chosen, and no display")
        << QStringList{"combine", "--plot", "plot.pdf", kWorked} << QStringList{"QT_QPA_PLATFORM=xcb"}
        << "plot.pdf" << pdf;
    QTest::newRow("an existing file replaced")
        << QStringList{"combine", "--plot", "old.svg", kWorked} << none << "old.svg" << svg;
}

void TestPlotCommand::writesPlot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, file);
    QFETCH(QByteArray, start);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        QFile old(folder.filePath(QStringLiteral("old.svg")));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    Launch launch;
    launch.environment = environment;
    const Result result = RunTarvane(folder.path(), arguments, launch);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);

    // Standard output is what it is without the plot.
    QStringList plain = arguments;
    const qsizetype at = plain.indexOf(QStringLiteral("--plot"));
    if (at >= 0)
        plain.remove(at, 2);
    plain.removeIf([](const QString &argument) { return argument.startsWith(QLatin1String("--plot=")); });
    const qsizetype bars = plain.indexOf(QStringLiteral("--bars"));
    if (bars >= 0)
        plain.remove(bars, 2);
    const Result without = RunTarvane(folder.path(), plain);
    QCOMPARE(without.status, 0);
    QCOMPARE(result.out, without.out);

    const QMap<QString, QByteArray> contents = FolderContents(folder.path());
    // The plot and the file that was there, nothing left over from writing.
    QCOMPARE(contents.keys().size(), file == QLatin1String("old.svg") ? 1 : 2);
    QVERIFY2(contents.value(file).startsWith(start), qPrintable(contents.value(file).left(16).toHex()));
    QVERIFY(contents.value(file).size() > 1000);
}

// --title and --plot-width: the title as given, or the input's name without its folder, or none; a PNG of
// the width asked for at 300 dots per inch.
void TestPlotCommand::looksAsAsked_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("title"); // the first text drawn
    QTest::addColumn<int>("pngWidth");  // pixels; 0: an SVG

    const QString kHeading = QStringLiteral("Mean [95 % CI (t)]");
    QTest::newRow("the input's name, not its path")
        << QStringList{"combine", "--plot", "plot.svg", kWorked} << "worked.tsv" << 0;
    QTest::newRow("a title of its own")
        << QStringList{"combine", "--plot", "plot.svg", "--title", "Figure 2: recovery, 32 \u00b0C", kWorked}
        << "Figure 2: recovery, 32 \u00b0C" << 0;
    QTest::newRow("no title") << QStringList{"combine", "--plot", "plot.svg", "--title=", kWorked} << kHeading
                              << 0;
    // 17.5 and 8.5 cm, to whole points (and within half a millimetre) of 96 dots per inch, at 300.
    QTest::newRow("a double column") << QStringList{"combine", "--plot", "plot.png", kWorked} << QString()
                                     << static_cast<int>(std::ceil(660 * 300.0 / 96.0));
    QTest::newRow("a single column") << QStringList{"combine", "--plot-width", "8.5",
                                                    "--plot",  "plot.png",     kWorked}
                                     << QString() << static_cast<int>(std::ceil(320 * 300.0 / 96.0));
}

void TestPlotCommand::looksAsAsked()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, title);
    QFETCH(int, pngWidth);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const Result result = RunTarvane(folder.path(), arguments);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    if (pngWidth > 0) {
        // The PNG's header read as bytes: the width in IHDR, the pixels per metre in pHYs.
        QFile png(folder.filePath(QStringLiteral("plot.png")));
        QVERIFY(png.open(QIODevice::ReadOnly));
        const QByteArray bytes = png.readAll();
        const auto number = [&bytes](qsizetype at) {
            return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData() + at));
        };
        QVERIFY(bytes.size() > 24 && bytes.mid(12, 4) == "IHDR");
        QCOMPARE(number(16), static_cast<quint32>(pngWidth));
        const qsizetype physical = bytes.indexOf("pHYs");
        QVERIFY(physical > 0 && physical + 12 < bytes.size());
        QCOMPARE(number(physical + 4), static_cast<quint32>(std::lround(300 / 0.0254)));
        return;
    }
    QFile svg(folder.filePath(QStringLiteral("plot.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&svg);
    while (!reader.atEnd() &&
           !(reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("text"))) {
    }
    QCOMPARE(reader.readElementText(), title);
}

void TestPlotCommand::refusesPlot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // standard error's first line
    QTest::addColumn<bool>("inputOpen");  // refused before the input ends

    const QByteArray none;
    QTest::newRow("unknown extension")
        << QStringList{"combine", "--plot", "plot.jpg", kWorked} << none << 2
        << "tarvane: --plot FILE must end in .svg, .pdf or .png, not \"plot.jpg\"" << false;
    QTest::newRow("no extension") << QStringList{"combine", "--plot=plot", kWorked} << none << 2
                                  << "tarvane: --plot FILE must end in .svg, .pdf or .png, not \"plot\""
                                  << false;
    QTest::newRow("unknown bars") << QStringList{"combine", "--plot", "plot.svg", "--bars", "sd", kWorked}
                                  << none << 2 << "tarvane: --bars must be ci or sem, not \"sd\"" << false;
    QTest::newRow("bars without a plot") << QStringList{"combine", "--bars", "sem", kWorked} << none << 2
                                         << "tarvane: --bars is for --plot" << false;
    QTest::newRow("a title without a plot") << QStringList{"combine", "--title", "A", kWorked} << none << 2
                                            << "tarvane: --title is for --plot" << false;
    QTest::newRow("a width without a plot") << QStringList{"combine", "--plot-width", "8.5", kWorked} << none
                                            << 2 << "tarvane: --plot-width is for --plot" << false;
    QTest::newRow("a width too narrow")
        << QStringList{"combine", "--plot", "plot.svg", "--plot-width", "5", kWorked} << none << 2
        << "tarvane: --plot-width must be 8 to 25 (cm), not \"5\"" << false;
    QTest::newRow("a width that is no number")
        << QStringList{"combine", "--plot", "plot.svg", "--plot-width", "8.5cm", kWorked} << none << 2
        << "tarvane: --plot-width must be 8 to 25 (cm), not \"8.5cm\"" << false;
    QTest::newRow("two-variable has no plot")
        << QStringList{"two-variable", "--plot", "plot.svg"} << QByteArray("10 1 4 5 0.5 4\n") << 2
        << "tarvane: --plot is for combine" << false;
    QTest::newRow("a folder that does not exist")
        << QStringList{"combine", "--plot", "missing/plot.svg", kWorked} << none << 1
        << "tarvane: missing/plot.svg: No such file or directory" << false;
    QTest::newRow("a folder by that name") << QStringList{"combine", "--plot", "folder.png", kWorked} << none
                                           << 1 << "tarvane: folder.png: is a folder" << false;
    QTest::newRow("a row that cannot be read: the old plot stays")
        << QStringList{"combine", "--plot", "old.svg"} << QByteArray("10 1 10\n12 x 10\n") << 1
        << "tarvane: standard input:2: field 2 (\"x\") " << false;
    // The 601st data set is refused as it starts, not once the input has ended: of a million, the
    // program reads little more than the first 601.
    QTest::newRow("too many data sets")
        << QStringList{"combine", "--plot", "old.svg"} << QByteArray("10 1 10\n\n").repeated(1000000) << 1
        << "tarvane: standard input:1201: data set 601 is one too many to plot in old.svg (at most 600)"
        << true;
    // Not opened, so a pipe nobody reads does not hold the run up; not replaced either.
    QTest::newRow("a named pipe") << QStringList{"combine", "--plot", "pipe.svg", kWorked} << none << 1
                                  << "tarvane: pipe.svg: is not a regular file" << false;
    QTest::newRow("a link to a device") << QStringList{"combine", "--plot", "device.svg", kWorked} << none
                                        << 1 << "tarvane: device.svg: is not a regular file" << false;
    QTest::newRow("an input") << QStringList{"combine", "--plot", "data.svg", "data.svg"} << none << 1
                              << "tarvane: data.svg: is also an input" << false;
    QTest::newRow("an input, through a link")
        << QStringList{"combine", "--plot", "link.svg", kWorked, "data.svg"} << none << 1
        << "tarvane: link.svg: is also an input" << false;
}

void TestPlotCommand::refusesPlot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, inputOpen);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString problem = MakeFolder(folder.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (arguments.contains(QStringLiteral("device.svg")) &&
        !QFileInfo(folder.filePath("device.svg")).isSymLink())
        QSKIP("root here may not make a device of the test's own");
    const QMap<QString, QByteArray> before = FolderContents(folder.path());
    Launch launch;
    launch.input = input;
    launch.inputOpen = inputOpen;
    const Result result = RunTarvane(folder.path(), arguments, launch);
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith(message.toUtf8()), result.err.constData());
    QCOMPARE(FolderContents(folder.path()), before);
}

void TestPlotCommand::keepsOldPlot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("inputFile");
    QTest::addColumn<QString>("outputFile");
    QTest::addColumn<qint64>("fileSizeLimit");
    QTest::addColumn<bool>("output"); // standard output holds the table, as a run without the plot writes it
    QTest::addColumn<QByteArray>("err"); // the whole of standard error

    // The plot is only written once the output is out.
    QTest::newRow("standard output on a full device")
        << QStringList{"combine", "--plot", "old.svg", kWorked} << QString() << "/dev/full" << qint64(0)
        << false << QByteArray("tarvane: standard output: No space left on device\n");
    // Every write checked: the writes that fall short here are those of a disk that fills up, and the
    // PNG is written from memory, so that libpng has no error of its own to print.
    for (const char *format : {"svg", "pdf", "png"}) {
        const QString file = QStringLiteral("old.%1").arg(QLatin1String(format));
        QTest::addRow("%s cut short by a full disk", format)
            << QStringList{"combine", "--plot", file, "many.tsv"} << QString() << QString() << qint64(8192)
            << true << "tarvane: " + file.toUtf8() + ": File too large\n";
    }
    QTest::newRow("standard input") << QStringList{"combine", "--plot", "data.svg"} << "data.svg" << QString()
                                    << qint64(0) << false
                                    << QByteArray("tarvane: data.svg: is also an input\n");
}

// A run whose plot is not written leaves every file as it was, and says so in one line.
void TestPlotCommand::keepsOldPlot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, inputFile);
    QFETCH(QString, outputFile);
    QFETCH(qint64, fileSizeLimit);
    QFETCH(bool, output);
    QFETCH(QByteArray, err);
    if (!outputFile.isEmpty() && !QFileInfo::exists(outputFile))
        QSKIP(qPrintable(outputFile + " does not exist here"));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString problem = MakeFolder(folder.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QMap<QString, QByteArray> before = FolderContents(folder.path());
    Launch launch;
    launch.inputFile = inputFile;
    launch.outputFile = outputFile;
    launch.fileSizeLimit = fileSizeLimit;
    const Result result = RunTarvane(folder.path(), arguments, launch);
    QCOMPARE(result.err, err);
    QCOMPARE(result.status, 1);
    QByteArray table;
    if (output) {
        const Result without = RunTarvane(folder.path(), arguments.mid(0, 1) + arguments.mid(3));
        QCOMPARE(without.status, 0);
        table = without.out;
        QVERIFY(!table.isEmpty());
    }
    QCOMPARE(result.out, table);
    QCOMPARE(FolderContents(folder.path()), before);
}

void TestPlotCommand::loadsModuleFromOwnFolderOnly_data()
{
    QTest::addColumn<QString>("where"); // the plot's module, besides a copy of the program in bin/
    QTest::addColumn<bool>("drawn");

    QTest::newRow("in the install layout's library folder") << "library" << true;
    QTest::newRow("beside the program, as in the build tree") << "beside" << true;
    QTest::newRow("nowhere") << "" << false;
    QTest::newRow("in the run's folder only") << "run" << false;
    QTest::newRow("in a folder on LD_LIBRARY_PATH only") << "search path" << false;
}

void TestPlotCommand::loadsModuleFromOwnFolderOnly()
{
    QFETCH(QString, where);
    QFETCH(bool, drawn);

    QTemporaryDir install;
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    QVERIFY(install.isValid() && folder.isValid() && elsewhere.isValid());
    const QDir bin(install.filePath(QStringLiteral("bin")));
    QVERIFY(QDir().mkpath(bin.path()));
    const QString program = bin.filePath(QStringLiteral("tarvane"));
    QVERIFY(QFile::copy(QStringLiteral(TARVANE_EXECUTABLE), program));
    const QString name = QFileInfo(QStringLiteral(TARVANE_PLOT_MODULE)).fileName();
    QString moduleFolder;
    if (where == QLatin1String("library"))
        moduleFolder = QDir::cleanPath(bin.filePath(QStringLiteral(TARVANE_PLOT_MODULE_DIR)));
    else if (where == QLatin1String("beside"))
        moduleFolder = bin.path();
    else if (where == QLatin1String("run"))
        moduleFolder = folder.path();
    else if (where == QLatin1String("search path"))
        moduleFolder = elsewhere.path();
    if (!moduleFolder.isEmpty()) {
        QVERIFY(QDir().mkpath(moduleFolder));
        QVERIFY(QFile::copy(QStringLiteral(TARVANE_PLOT_MODULE), QDir(moduleFolder).filePath(name)));
    }

    const QMap<QString, QByteArray> before = FolderContents(folder.path());
    Launch launch;
    launch.program = program;
    launch.environment = QStringList{QStringLiteral("LD_LIBRARY_PATH=") + elsewhere.path()};
    const Result result = RunTarvane(
        folder.path(), {QStringLiteral("combine"), QStringLiteral("--plot"), "plot.svg", kWorked}, launch);
    if (drawn) {
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.status, 0);
        QFile plot(folder.filePath(QStringLiteral("plot.svg")));
        QVERIFY(plot.open(QIODevice::ReadOnly));
        QVERIFY(plot.readAll().startsWith("<?xml"));
        return;
    }
    // Refused before anything is read or written, naming where the module belongs.
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QByteArray());
    const QByteArray expected =
        "tarvane: plot.svg: the plot cannot be drawn: " +
        QFile::encodeName(QDir::cleanPath(bin.filePath(QStringLiteral(TARVANE_PLOT_MODULE_DIR)))) + "/" +
        QFile::encodeName(name) + ": ";
    QVERIFY2(result.err.startsWith(expected), result.err.constData());
    QCOMPARE(FolderContents(folder.path()), before);
}

QTEST_GUILESS_MAIN(TestPlotCommand)
#include "tst_plotcommand.moc"
