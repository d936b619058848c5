// The tarvane program on the command line, run as a user runs it: over the fixture files in data/ and
// over standard input, with no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset), checking
// standard output byte for byte, standard error and the exit status.
#include "common/scripteddialogs.h"
#include "core/combiner.h"
#include "core/store.h"
#include "core/version.h"
#include "reports/reporttext.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/ratiostatswindow.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

struct Result
{
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// Runs the program in data/ with the given arguments and standard input, without a display; standard
// output goes to `outputFile` when one is given. The argument --closed-standard-input, taken out here,
// starts the program with its standard input closed, as "<&-" in a shell does.
Result RunTarvane(QStringList arguments, const QByteArray &input = {}, const QString &outputFile = {})
{
    QProcess process;
    if (arguments.removeAll(QStringLiteral("--closed-standard-input")) > 0) {
        arguments.prepend(QStringLiteral(TARVANE_EXECUTABLE));
        arguments = QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" <&-")} + arguments;
        process.setProgram(QStringLiteral("/bin/sh"));
    } else {
        process.setProgram(QStringLiteral(TARVANE_EXECUTABLE));
    }
    process.setArguments(arguments);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QStringLiteral(TARVANE_FIXTURES));
    process.start();
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
}

QByteArray Lines(const QStringList &lines)
{
    return (lines.join('\n') + '\n').toUtf8();
}

// Worked examples: (10, 1, 10) and (12, 2, 10) combine to 11, 1.11213..., 20; (5.5, 0.25, 8)
// alone to itself.
const QByteArray kWorkedTable = Lines({"Data set    Mean    SEM   N", //
                                       "       1  11.000  1.112  20"});
const QByteArray kTwoDatasetsTable = Lines({"Data set    Mean    SEM   N", //
                                            "       1  11.000  1.112  20", //
                                            "       2   5.500  0.250   8"});
const QByteArray kTwoDatasetsTsv =
    Lines({"dataset\tmean\tsem\tn", "1\t11.000\t1.112\t20", "2\t5.500\t0.250\t8"});
const QByteArray kTwoDatasetsReport = "Combined Means\n"
                                      "Data set 1\r"
                                      "Mean 1: 10.0   SEM 1: 1.0   N 1: 10\r"
                                      "Mean 2: 12.0   SEM 2: 2.0   N 2: 10\r"
                                      "Combined mean: 11.0\r"
                                      "Combined SEM: 1.1\r"
                                      "Combined N: 20\r"
                                      "**************************\r"
                                      "Data set 2\r"
                                      "Mean 1: 5.5   SEM 1: 0.3   N 1: 8\r"
                                      "Combined mean: 5.5\r"
                                      "Combined SEM: 0.3\r"
                                      "Combined N: 8\r"
                                      "**************************\r";

// The two worked cases of the two-variable calculation.
const QByteArray kTwoVariableTable = Lines({"Calculation  Result   Value      SD    SEM", //
                                            "          1  X/Y      2.000   0.566  0.231", //
                                            "          1  X*Y     50.000  14.283  5.831", //
                                            "          1  X+Y     15.000   1.369  0.559", //
                                            "          1  X-Y      5.000   1.369  0.559", //
                                            "          2  X/Y      5.000   2.065  0.596", //
                                            "          2  X*Y     31.250  13.142  3.794", //
                                            "          2  X+Y     15.000   1.511  0.436", //
                                            "          2  X-Y     10.000   1.511  0.436"});
const QByteArray kTwoVariableTsv =
    Lines({"calculation\tratio\tratio_sd\tratio_sem\tproduct\tproduct_sd\tproduct_sem\tsum\tsum_sd\tsum_sem\t"
           "difference\tdifference_sd\tdifference_sem",
           "1\t2.000\t0.566\t0.231\t50.000\t14.283\t5.831\t15.000\t1.369\t0.559\t5.000\t1.369\t0.559",
           "2\t5.000\t2.065\t0.596\t31.250\t13.142\t3.794\t15.000\t1.511\t0.436\t10.000\t1.511\t0.436"});
const QByteArray kTwoVariableReport = "Ratios, products, sums & differences\n"
                                      "1 X1= 10\u00B11 (4) : X2= 5\u00B10.5 (4)\r"
                                      "X/Y= 2.000 SD=0.566 SEM= 0.231\r"
                                      "X*Y= 50.000 SD=14.283 SEM= 5.831\r"
                                      "X+Y= 15.000 SD=1.369 SEM= 0.559\r"
                                      "X-Y= 5.000 SD=1.369 SEM= 0.559\r"
                                      "1 *****************\r"
                                      "2 X1= 12.5\u00B11.2 (6) : X2= 2.5\u00B10.3 (8)\r"
                                      "X/Y= 5.000 SD=2.065 SEM= 0.596\r"
                                      "X*Y= 31.250 SD=13.142 SEM= 3.794\r"
                                      "X+Y= 15.000 SD=1.511 SEM= 0.436\r"
                                      "X-Y= 10.000 SD=1.511 SEM= 0.436\r"
                                      "2 *****************\r";

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void output_data();
    void output();
    void refusesRow_data();
    void refusesRow();
    void exports_data();
    void exports();
    void reportOnATerminal();
    void typedInputEndsAtTheFirstCtrlD();
    void refusesUsage_data();
    void refusesUsage();
    void helpAndVersion_data();
    void helpAndVersion();
    void reportEqualsSaveAsText_data();
    void reportEqualsSaveAsText();
    void twoVariableReportEqualsTheWindows();
};

void TestCommandLine::output_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray none;
    QTest::newRow("combine, table by default")
        << QStringList{"combine", "worked.tsv"} << none << kWorkedTable;
    QTest::newRow("combine, comment, header, asterisks")
        << QStringList{"combine", "two-datasets.csv"} << none << kTwoDatasetsTable;
    QTest::newRow("combine, tsv") << QStringList{"combine", "--format", "tsv", "two-datasets.csv"} << none
                                  << kTwoDatasetsTsv;
    QTest::newRow("combine, report at 1 decimal")
        << QStringList{"combine", "--format=report", "--decimals", "1", "two-datasets.csv"} << none
        << kTwoDatasetsReport;
    QTest::newRow("combine, BOM, CRLF, semicolons, a blank spreadsheet row")
        << QStringList{"combine", "excel-bom-crlf.csv"} << none << kTwoDatasetsTable;
    QTest::newRow("combine, runs of spaces, blank lines, no final line ending")
        << QStringList{"combine", "spaces.txt"} << none << kTwoDatasetsTable;
    QTest::newRow("combine, standard input")
        << QStringList{"combine"} << QByteArray("10 1 10\n12 2 10\n") << kWorkedTable;
    QTest::newRow("combine, files and - in order, each file ends its data set")
        << QStringList{"combine", "--format", "tsv", "header-only.tsv", "-", "spaces.txt"}
        << QByteArray("1,0.5,3\n")
        << Lines(
               {"dataset\tmean\tsem\tn", "1\t1.000\t0.500\t3", "2\t11.000\t1.112\t20", "3\t5.500\t0.250\t8"});
    QTest::newRow("combine, all decimals: the shortest text that reads back")
        << QStringList{"combine", "--decimals", "all", "--format", "tsv"} << QByteArray("0.1 0.3 4\n")
        << Lines({"dataset\tmean\tsem\tn", "1\t0.1\t0.3\t4"});
    QTest::newRow("combine, 0 decimals") << QStringList{"combine", "--decimals", "0", "worked.tsv"} << none
                                         << Lines({"Data set  Mean  SEM   N", "       1    11    1  20"});
    QTest::newRow("combine, a single n of 1 has no SEM")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("7.5 2 1\n")
        << Lines({"dataset\tmean\tsem\tn", "1\t7.500\tNaN\t1"});
    QTest::newRow("combine, sign, exponent, whole n written as real")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("+1e1\t1.0E0\t10.0\n-12e-0\t2\t1e1\n")
        << Lines({"dataset\tmean\tsem\tn", "1\t-1.000\t2.748\t20"});
    // The running sums would give an SEM of 0 here: 4e18 + 4 is 4e18 in a double.
    QTest::newRow("combine, large means with a small spread")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("1000000001 0 2\n999999999 0 2\n")
        << Lines({"dataset\tmean\tsem\tn", "1\t1000000000.000\t0.577\t4"});
    QTest::newRow("two-variable, table")
        << QStringList{"two-variable", "two-variable.csv"} << none << kTwoVariableTable;
    QTest::newRow("two-variable, tsv")
        << QStringList{"two-variable", "--format", "tsv", "two-variable.csv"} << none << kTwoVariableTsv;
    QTest::newRow("two-variable, report")
        << QStringList{"two-variable", "--format", "report", "two-variable.csv"} << none
        << kTwoVariableReport;
    QTest::newRow("two-variable, standard input, blank lines between rows")
        << QStringList{"two-variable", "--format", "tsv", "-"}
        << QByteArray("10 1 4 5 0.5 4\n\n12.5 1.2 6 2.5 0.3 8\n") << kTwoVariableTsv;
}

void TestCommandLine::output()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    const Result result = RunTarvane(arguments, input);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, expected);
}

void TestCommandLine::refusesRow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");

    const QStringList combine{"combine"};
    const QStringList twoVariable{"two-variable"};
    QTest::newRow("not a number") << QStringList{"combine", "letter-o.tsv"} << QByteArray()
                                  << QByteArray("tarvane: letter-o.tsv:2: field 3 (\"1O\") is not a number");
    QTest::newRow("not a number, after a good file: nothing written")
        << QStringList{"combine", "worked.tsv", "-"} << QByteArray("1 2 4\n4 x 6\n")
        << QByteArray("tarvane: standard input:2: field 2 (\"x\") is not a number");
    QTest::newRow("NaN is not data") << combine << QByteArray("NaN 1 10\n")
                                     << QByteArray(
                                            "tarvane: standard input:1: field 1 (\"NaN\") is not a number");
    QTest::newRow("too few fields") << combine << QByteArray("10 1 10\n10 1\n")
                                    << QByteArray(
                                           "tarvane: standard input:2: 2 fields, expected 3: mean, SEM, n");
    QTest::newRow("too many fields") << twoVariable << QByteArray("10,1,4,5,0.5,4,7\n")
                                     << QByteArray(
                                            "tarvane: standard input:1: 7 fields, expected 6: mean, SEM and "
                                            "n of X, then of Y");
    QTest::newRow("empty field") << combine << QByteArray("10,,10\n")
                                 << QByteArray("tarvane: standard input:1: field 2 (\"\") is empty");
    QTest::newRow("a decimal comma after a decimal point")
        << combine << QByteArray("10.5;1;10\n10;1,5;10\n")
        << QByteArray(
               "tarvane: standard input:2: field 2 (\"1,5\") has a decimal comma, but \"10.5\" on line 1 "
               "has a decimal point: use one decimal mark in the whole file");
    QTest::newRow("header or data") << combine << QByteArray("1,2,3\n10,1,10\n")
                                    << QByteArray("tarvane: standard input:1: could be a header or data: use "
                                                  "--header or --no-header");
    QTest::newRow("n below 1 in a two-variable row")
        << twoVariable << QByteArray("10,1,-4,5,0.5,4\n")
        << QByteArray("tarvane: standard input:1: field 3 (\"-4\") is out of range: n must be 1 or more");
    QTest::newRow("a binary file") << QStringList{"combine", "/dev/zero"} << QByteArray()
                                   << QByteArray("tarvane: /dev/zero: not a text file");
    QTest::newRow("no display for the windows")
        << QStringList{} << QByteArray()
        << QByteArray(
               "tarvane: no display to open the windows on (DISPLAY and WAYLAND_DISPLAY are not set); for "
               "files, use tarvane combine or tarvane two-variable (see tarvane --help)");
    QTest::newRow("closed standard input") << QStringList{"combine", "-", "--closed-standard-input"}
                                           << QByteArray() << QByteArray("tarvane: standard input is closed");
    QTest::newRow("beyond a double") << combine << QByteArray("1e999 1 10\n")
                                     << QByteArray(
                                            "tarvane: standard input:1: field 1 (\"1e999\") is out of range");
    QTest::newRow("n of 0") << combine << QByteArray("10 1 0\n")
                            << QByteArray(
                                   "tarvane: standard input:1: field 3 (\"0\") is out of range: n must be 1 "
                                   "to 3000000000");
    QTest::newRow("negative n") << combine << QByteArray("10 1 -4\n")
                                << QByteArray(
                                       "tarvane: standard input:1: field 3 (\"-4\") is out of range: n must "
                                       "be 1 to 3000000000");
    QTest::newRow("n above the pooled limit")
        << combine << QByteArray("10 1 3000000001\n")
        << QByteArray("tarvane: standard input:1: field 3 (\"3000000001\") is out of range: n must be 1 to "
                      "3000000000");
    QTest::newRow("pooled N above the limit")
        << combine << QByteArray("10 1 2000000000\n\n10 1 2000000000\n10 1 1000000001\n")
        << QByteArray(
               "tarvane: standard input:4: field 3 (\"1000000001\") is out of range: the combined N of "
               "data set 2 would be larger than 3000000000");
    QTest::newRow("n not whole") << combine << QByteArray("10 1 2.5\n")
                                 << QByteArray("tarvane: standard input:1: field 3 (\"2.5\") is not a whole "
                                               "number, as n must be");
    QTest::newRow("a zero in a two-variable row")
        << twoVariable << QByteArray("10 1 4 5 0.5 4\n10 1 4 -0 0.5 4\n")
        << QByteArray(
               "tarvane: standard input:2: field 4 (\"-0\") is zero; no value of a two-variable row may "
               "be zero");
    QTest::newRow("no data at all") << combine << QByteArray()
                                    << QByteArray("tarvane: standard input: no rows of numbers");
    QTest::newRow("only a header and comments")
        << QStringList{"two-variable", "header-only.tsv"} << QByteArray()
        << QByteArray("tarvane: header-only.tsv: no rows of numbers");
    QTest::newRow("no data in any of several inputs")
        << QStringList{"combine", "header-only.tsv", "-"} << QByteArray("# nothing\n")
        << QByteArray("tarvane: no rows of numbers in any input");
    QTest::newRow("missing file") << QStringList{"combine", "worked.tsv", "missing.csv"} << QByteArray()
                                  << QByteArray("tarvane: missing.csv: No such file or directory");
    QTest::newRow("a folder") << QStringList{"combine", "."} << QByteArray()
                              << QByteArray("tarvane: .: Is a directory");
}

void TestCommandLine::refusesRow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);

    const Result result = RunTarvane(arguments, input);
    QCOMPARE(result.err, message + '\n');
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QByteArray());
}

// Files as R, pandas, LibreOffice, gnumeric and Excel write them (exports/, made by exports/make-exports):
// each is read to the same numbers, or refused with a message that names the fix.
void TestCommandLine::exports_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expected"); // standard output, or standard error when refused

    // The four rows pooled, and the two groups A and B.
    const QByteArray pooled = Lines({"dataset\tmean\tsem\tn", "1\t877.972\t67.503\t54"});
    const QByteArray groups =
        Lines({"dataset\tlabel\tmean\tsem\tn", "1\tA\t11.712\t0.659\t13", "2\tB\t1152.640\t10.840\t41"});
    const QByteArray fromSd = Lines({"dataset\tmean\tsem_from_sd\tn", "1\t877.972\t67.503\t54"});

    for (const char *file :
         {"r-write-csv.csv", "r-write-table.txt", "r-write-csv2.csv", "pandas-index.csv",
          "pandas-noindex.csv", "pandas-quote-all.csv", "pandas-unnamed.csv", "pandas-unnamed-index.csv",
          "pandas-decimal-comma.csv", "pandas-reordered.csv", "cr-only.csv", "trailing-empty.csv"})
        QTest::newRow(file) << QStringList{file} << 0 << pooled;
    for (const char *file :
         {"r-write-csv-groups.csv", "pandas-groups.tsv", "lo-en.csv", "lo-de.csv", "lo-de-grouped.csv",
          "lo-en-grouped.csv", "gnumeric.csv", "gnumeric-de.csv", "excel-unicode.txt"})
        QTest::newRow(file) << QStringList{file} << 0 << groups;
    QTest::newRow("r-write-csv-sd.csv") << QStringList{"r-write-csv-sd.csv"} << 0 << fromSd;
    QTest::newRow("lo.xlsx") << QStringList{"lo.xlsx"} << 1
                             << QByteArray(
                                    "tarvane: exports/lo.xlsx: this is a spreadsheet workbook, not text: "
                                    "save it as CSV\n");
    QTest::newRow("lo-de-integers-grouped.csv")
        << QStringList{"lo-de-integers-grouped.csv"} << 1
        << QByteArray(
               "tarvane: exports/lo-de-integers-grouped.csv:2: field 1 (\"1.234\") could be 1.234 or 1234: "
               "use --decimal-comma or --decimal-point\n");
    QTest::newRow("lo-de-integers-grouped.csv, --decimal-comma")
        << QStringList{"--decimal-comma", "lo-de-integers-grouped.csv"} << 0
        << Lines({"dataset\tmean\tsem\tn", "1\t1840.000\t127.550\t22"});
}

void TestCommandLine::exports()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, expected);

    QStringList full{"combine", "--format", "tsv"};
    for (const QString &argument : arguments)
        full << (argument.startsWith("--") ? argument : QStringLiteral("exports/") + argument);
    const Result result = RunTarvane(full);
    QCOMPARE(result.status, status);
    QCOMPARE(status == 0 ? result.out : result.err, expected);
    QCOMPARE(status == 0 ? result.err : result.out, QByteArray());
}

// A report written to a terminal shows each line; its carriage returns would draw every line over the last.
void TestCommandLine::reportOnATerminal()
{
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(TARVANE_FIXTURES));
    // script(1) gives the program a terminal as its standard output.
    process.start(QStringLiteral("script"),
                  {"-qec",
                   QStringLiteral("%1 combine --format report two-datasets.csv").arg(TARVANE_EXECUTABLE),
                   "/dev/null"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray shown = process.readAllStandardOutput();
    QVERIFY2(shown.contains("Combined mean: 11.000\r\nCombined SEM: 1.112\r\n"), shown.constData());
    QVERIFY2(!shown.contains(QByteArray("\r") + 'C'), shown.constData());
}

// Typed at a terminal, the first Ctrl-D ends the input; what is typed after it is not data.
void TestCommandLine::typedInputEndsAtTheFirstCtrlD()
{
    QProcess process;
    process.start(QStringLiteral("script"),
                  {"-qec", QStringLiteral("%1 combine --format tsv").arg(TARVANE_EXECUTABLE), "/dev/null"});
    QVERIFY(process.waitForStarted());
    process.write("10 1 4\n\x04");
    QVERIFY(process.waitForBytesWritten());
    QTest::qWait(300);
    process.write("99 1 4\n\x04");
    process.closeWriteChannel();
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray shown = process.readAllStandardOutput();
    QVERIFY2(shown.contains("\n1\t10.000\t1.000\t4\r\n"), shown.constData());
    QVERIFY2(!shown.contains("\n2\t") && !shown.contains("99.000"), shown.constData());
}

void TestCommandLine::refusesUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("problem");

    QTest::newRow("no command") << QStringList{"--decimals", "2"} << QByteArray("tarvane: no command given");
    QTest::newRow("unknown command") << QStringList{"average", "worked.tsv"}
                                     << QByteArray("tarvane: unknown command \"average\"");
    QTest::newRow("decimals out of range")
        << QStringList{"combine", "--decimals", "5", "worked.tsv"}
        << QByteArray("tarvane: --decimals must be 0 to 4 or all, not \"5\"");
    QTest::newRow("unknown format") << QStringList{"two-variable", "--format", "csv"}
                                    << QByteArray(
                                           "tarvane: --format must be table, tsv or report, not \"csv\"");
    QTest::newRow("unknown option") << QStringList{"combine", "--sort"}
                                    << QByteArray("tarvane: Unknown option 'sort'.");
    QTest::newRow("Qt's --help-all") << QStringList{"--help-all"}
                                     << QByteArray("tarvane: Unknown option 'help-all'.");
    QTest::newRow("--columns with an unknown key")
        << QStringList{"combine", "--columns", "average=2,sdev=3"}
        << QByteArray("tarvane: --columns: \"sdev\" is not mean, sem, sd or n");
    QTest::newRow("--header and --no-header")
        << QStringList{"combine", "--header", "--no-header"}
        << QByteArray("tarvane: --header and --no-header exclude each other");
    QTest::newRow("option without its value")
        << QStringList{"combine", "--format"} << QByteArray("tarvane: Missing value after '--format'.");
}

void TestCommandLine::refusesUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, problem);

    const Result result = RunTarvane(arguments, "10 1 10\n");
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.err.left(result.err.indexOf('\n')), problem);
    QVERIFY2(result.err.contains("\nUsage: "), result.err.constData());
}

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("--version") << QStringList{"--version"}
                               << QByteArray("tarvane ") + core::kVersionText + QByteArray("\n");
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: tarvane [options] <combine|");
    QTest::newRow("help of a command")
        << QStringList{"combine", "-h"} << QByteArray("Usage: tarvane [options] combine [FILE...]");
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, start);

    const Result result = RunTarvane(arguments);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QByteArray());
    QVERIFY2(result.out.startsWith(start), result.out.constData());
    // Only this program's options: Qt's own (--help-all lists them) are not taken here.
    QVERIFY(!result.out.contains("help-all"));

    // Help on a full disk is an error too.
    const Result full = RunTarvane(arguments, {}, QStringLiteral("/dev/full"));
    QCOMPARE(full.status, 1);
    QCOMPARE(full.err, QByteArray("tarvane: standard output: No space left on device\n"));
}

void TestCommandLine::reportEqualsSaveAsText_data()
{
    QTest::addColumn<int>("decimals");
    for (int decimals = 0; decimals <= 4; ++decimals)
        QTest::addRow("%d decimals", decimals) << decimals;
}

// The same entries added and stored through the combiner, as the combining window does, give the file Save
// as text writes.
void TestCommandLine::reportEqualsSaveAsText()
{
    QFETCH(int, decimals);
    struct Entry
    {
        const char *mean;
        const char *sem;
        const char *n;
    };
    const QList<QList<Entry>> datasets = {
        {{"10", "1", "10"}, {"12", "2", "10"}},
        {{"1000000.25", "0.125", "3"}, {"999999.75", "0.5", "7"}, {"1000000", "0.0625", "12"}},
        {{"-3.5", "1e-3", "2"}},
        {{"2.675", "0.0005", "1"}},
    };

    const auto store = std::make_unique<core::DataStore>();
    core::ResetCombiner(*store);
    store->gProgFlag = core::kProgCombiningMeans;
    store->gDecimalPlaces = decimals;
    QByteArray input;
    for (const QList<Entry> &dataset : datasets) {
        for (const Entry &e : dataset) {
            core::AddEntry(*store, QByteArray(e.mean).toDouble(), QByteArray(e.sem).toDouble(),
                           QByteArray(e.n).toLongLong());
            input += QByteArray(e.mean) + '\t' + e.sem + '\t' + e.n + '\n';
        }
        core::StoreDataset(*store);
        input += "\n";
    }
    const reports::ReportText report = reports::TextReport(*store);
    const QByteArray saved = QByteArray::fromStdString(reports::FileHead(report.title) + report.body);

    const Result result =
        RunTarvane({"combine", "--format", "report", "--decimals", QString::number(decimals)}, input);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, saved);
}

// Rows entered in the two-variable window, Calculate after each: the window's report text.
void TestCommandLine::twoVariableReportEqualsTheWindows()
{
    const QList<QStringList> rows = {{"10", "1", "4", "5", "0.5", "4"},
                                     {"12.5", "1.2", "6", "-2.5", "0.3", "8"},
                                     {"0.001", "0.0001", "1", "3", "1", "1"}};
    const auto store = std::make_unique<core::DataStore>();
    store->gDecimalPlaces = 2;
    ScriptedDialogs dialogs;
    RatioStatsWindow window(dialogs, *store);
    window.Open();
    QByteArray input;
    for (const QStringList &row : rows) {
        for (int k = 0; k < row.size(); ++k)
            window.NumberEditField[k]->setText(row[k]);
        window.PushButton1->click();
        input += row.join(',').toUtf8() + '\n';
    }
    QCOMPARE(dialogs.messages, QStringList());
    const reports::ReportText report = reports::TextReport(*store);
    const QByteArray saved = QByteArray::fromStdString(reports::FileHead(report.title) + report.body);

    const Result result = RunTarvane({"two-variable", "--format", "report", "--decimals", "2"}, input);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, saved);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
