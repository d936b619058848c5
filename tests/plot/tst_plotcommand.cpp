// "tarvane combine --plot FILE" run as a user runs it, without a display, in a folder of its own: what it
// writes, and that a refused run writes nothing and leaves an existing file as it was.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result
{
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// Runs the program in `folder` with neither a display nor a desktop session's runtime folder;
// `environment` adds NAME=VALUE settings. With `inputOpen` standard input is never closed: the program
// must end by itself.
Result RunTarvane(const QString &folder, const QStringList &arguments, const QByteArray &input = {},
                  const QStringList &environment = {}, bool inputOpen = false)
{
    QProcess process;
    process.setProgram(QStringLiteral(TARVANE_EXECUTABLE));
    process.setArguments(arguments);
    QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        settings.remove(QString::fromLatin1(name));
    for (const QString &setting : environment)
        settings.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(settings);
    process.setWorkingDirectory(folder);
    process.start();
    if (!process.waitForStarted())
        return {};
    process.write(input);
    if (!inputOpen)
        process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
}

// Every file in the folder with its bytes.
QMap<QString, QByteArray> Contents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(a folder)"));
    }
    return contents;
}

const QString kWorked = QStringLiteral(TARVANE_FIXTURES "/worked.tsv");

} // namespace

class TestPlotCommand : public QObject
{
    Q_OBJECT

private slots:
    void writesPlot_data();
    void writesPlot();
    void refusesPlot_data();
    void refusesPlot();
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
    const Result result = RunTarvane(folder.path(), arguments, {}, environment);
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

    const QMap<QString, QByteArray> contents = Contents(folder.path());
    // The plot and the file that was there, nothing left over from writing.
    QCOMPARE(contents.keys().size(), file == QLatin1String("old.svg") ? 1 : 2);
    QVERIFY2(contents.value(file).startsWith(start), qPrintable(contents.value(file).left(16).toHex()));
    QVERIFY(contents.value(file).size() > 1000);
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
    {
        QFile old(folder.filePath(QStringLiteral("old.svg")));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.png")));
    }
    const QMap<QString, QByteArray> before = Contents(folder.path());
    const Result result = RunTarvane(folder.path(), arguments, input, {}, inputOpen);
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith(message.toUtf8()), result.err.constData());
    QCOMPARE(Contents(folder.path()), before);
}

QTEST_GUILESS_MAIN(TestPlotCommand)
#include "tst_plotcommand.moc"
