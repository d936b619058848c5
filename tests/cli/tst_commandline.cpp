// The tarvane program on the command line, run as a user runs it: over the fixture files in data/ and the
// tables reader's in tests/tables/data (exports of other programs, layouts, saved reports), and over
// standard input, with no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset), checking standard
// output byte for byte, standard error and the exit status.
#include "common/peakmemory.h"
#include "common/scripteddialogs.h"
#include "core/combiner.h"
#include "core/store.h"
#include "core/version.h"
#include "reporttext/reporttext.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/ratiostatswindow.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Outcome of one run of the program. RunTarvane returns it default-built when the program fails to
// start, runs past 30 seconds or does not exit normally, so status stays -1 and any check of an
// exit status of 0, 1 or 2 fails instead of comparing two empty outputs.
struct Result
{
    // Bytes the program wrote to standard output; empty whenever RunTarvane sent standard output
    // to a file instead.
    QByteArray out;
    QByteArray err;
    // The program's exit code: the rows below expect 0 on success, 1 for refused data or a failed
    // write, 2 for refused usage.
    int status = -1;
};

// Runs the program in data/ with the given arguments and standard input, without a display; standard
// output goes to `outputFile` when one is given. The argument --closed-standard-input, taken out here,
// starts the program with its standard input closed, as "<&-" in a shell does; --in-table-fixtures, also
// taken out, runs it in tests/tables/data instead, so that messages name those files as a user would.
Result RunTarvane(QStringList arguments, const QByteArray &input = {}, const QString &outputFile = {})
{
    // Each call starts a fresh process, so no state carries over from one test row to the next.
    QProcess process;
    // removeAll returns how many copies it took out, so the flag works wherever it stands in the
    // list and the program never sees it. The working directory decides how relative file names
    // resolve and how messages name them, e.g. "exports/lo.xlsx" rather than a full path.
    process.setWorkingDirectory(arguments.removeAll(QStringLiteral("--in-table-fixtures")) > 0
                                    ? QStringLiteral(TARVANE_TABLE_FIXTURES)
                                    : QStringLiteral(TARVANE_FIXTURES));
    // The program is started by /bin/sh with the script exec "$0" "$@" <&-: the executable becomes
    // $0 and the remaining arguments $@, "<&-" closes descriptor 0, and exec replaces the shell so
    // the exit status and output are the program's own. For {"combine", "-"} the shell gets {"-c",
    // script, executable, "combine", "-"}; the executable must be prepended before the two shell
    // arguments.
    if (arguments.removeAll(QStringLiteral("--closed-standard-input")) > 0) {
        arguments.prepend(QStringLiteral(TARVANE_EXECUTABLE));
        arguments = QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" <&-")} + arguments;
        process.setProgram(QStringLiteral("/bin/sh"));
    } else {
        process.setProgram(QStringLiteral(TARVANE_EXECUTABLE));
    }
    process.setArguments(arguments);
    // Used with /dev/full so that every write to standard output fails; Result.out is then empty.
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    // The three variables are removed from a copy of the test's own environment, so the program
    // runs as on a machine without a display even when the tests are started from a desktop
    // session.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start();
    // waitForStarted waits up to its default 30 seconds; a program that cannot be started yields
    // the default Result with status -1.
    if (!process.waitForStarted())
        return {};
    // All input is written at once and the write channel closed, so the program sees end of file
    // after it. Empty input still closes the channel, so a run that reads standard input ends at
    // once instead of waiting.
    process.write(input);
    process.closeWriteChannel();
    // A crash gives a non-normal exit status and a timeout a false return; both yield the default
    // Result rather than partial output.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    // Both channels are read only after the process has finished, so the whole of each is
    // compared, not a first chunk.
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
}

// Joins lines with newlines and ends the last one too, as the program ends every line it writes;
// Lines({"a", "b"}) gives "a\nb\n". The UTF-8 conversion keeps characters such as the superscript
// two and the en dash as the multi-byte sequences the program writes.
QByteArray Lines(const QStringList &lines)
{
    return (lines.join('\n') + '\n').toUtf8();
}

// Worked examples: (10, 1, 10) and (12, 2, 10) combine to 11, 1.11213..., 20; (5.5, 0.25, 8)
// alone to itself.
//
// The SDs and intervals in these tests are independent references: the pooled mean and variance as exact
// fractions of the input doubles (Python's fractions: the sum of (n - 1)·n·SEM² + n·(mean - pooled mean)²
// over N - 1), square roots and Student's t quantile (root of the regularized incomplete beta) in mpmath at
// 40 digits, rounded half up with Python's decimal module. For --significant the same exact values are
// rounded at the significant digits, the mean at the SEM's last place, and each limit, exact, at the mean's
// last place.
//
// Q, its p value and I^2 of the entries of a data set are R's metafor (rma(method = "FE"): QE, QEp, I2;
// tests/core/heterogeneityreferences.R): 0.8, 0.3710933695 and 0 for the worked case, (10, 1) and (12, 2);
// 0.6221380051, 0.4302538978, 0 for the 95 % limits 8 to 12 and 9 to 13; 0.4114208583, 0.5212492134, 0 at
// 90 %; 96.8, 7.67e-23, 98.96694215 % for (10, 1) and (-12, 2); 0.001219140506, 0.9721465687, 0 for the
// small means of the exponent form. A data set of one entry has none.
const QByteArray kWorkedTable =
    Lines({"Data set    Mean    SEM   N     SD  95% CI low  95% CI high      Q   p(Q)   I\u00B2 %", //
           "       1  11.000  1.112  20  4.974       8.672       13.328  0.800  0.371  0.000"});
const QByteArray kTwoDatasetsTable = Lines(
    {"Data set    Mean    SEM   N     SD  95% CI low  95% CI high      Q   p(Q)   I\u00B2 %", //
     "       1  11.000  1.112  20  4.974       8.672       13.328  0.800  0.371  0.000",      //
     "       2   5.500  0.250   8  0.707       4.909        6.091      \u2013      \u2013      \u2013"});
// The same figures as the table, with lower-case snake-case headers, tabs between fields and an
// empty field wherever the table writes a dash.
const QByteArray kTwoDatasetsTsv = Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                                          "1\t11.000\t1.112\t20\t4.974\t8.672\t13.328\t0.800\t0.371\t0.000",
                                          "2\t5.500\t0.250\t8\t0.707\t4.909\t6.091\t\t\t"});
// The title line ends in a newline, every later line in a carriage return; each data set lists its
// entries and combined values and closes with a row of asterisks. At one decimal the SEM 0.25 is
// written 0.3 and 1.112 as 1.1.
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
// One row per calculation, each result followed by its SD and SEM. Each SEM is the SD over √(nX +
// nY − 2): with n 4 and 4, 1.369 / √6 = 0.559; with n 6 and 8, 2.065 / √12 = 0.596.
const QByteArray kTwoVariableTsv =
    Lines({"calculation\tratio\tratio_sd\tratio_sem\tproduct\tproduct_sd\tproduct_sem\tsum\tsum_sd\tsum_sem\t"
           "difference\tdifference_sd\tdifference_sem",
           "1\t2.000\t0.566\t0.231\t50.000\t14.283\t5.831\t15.000\t1.369\t0.559\t5.000\t1.369\t0.559",
           "2\t5.000\t2.065\t0.596\t31.250\t13.142\t3.794\t15.000\t1.511\t0.436\t10.000\t1.511\t0.436"});
// Each calculation opens with its number and the inputs as mean±SEM (n) of X and of Y, lists the
// four results and closes with its number and asterisks; the title ends in a newline and every
// other line in a carriage return, as in the combined-means report.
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

// Each slot with a _data partner runs once per row that partner adds, reading the row's columns
// with QFETCH under the same names; the slots without one run once.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void output_data();
    void output();
    void notices_data();
    void notices();
    void refusesRow_data();
    void refusesRow();
    void exports_data();
    void exports();
    void readingLine_data();
    void readingLine();
    void savedReportReadsBack_data();
    void savedReportReadsBack();
    void reportOnATerminal();
    void typedInputEndsAtTheFirstCtrlD();
    void endlessDatasetKeepsMemoryFlat_data();
    void endlessDatasetKeepsMemoryFlat();
    void refusesUsage_data();
    void refusesUsage();
    void helpAndVersion_data();
    void helpAndVersion();
    void reportEqualsSaveAsText_data();
    void reportEqualsSaveAsText();
    void twoVariableReportEqualsTheWindows();
};

// Rows of successful runs in data/: the arguments, without --quiet, which output() adds; what is
// written to standard input; and the exact standard output.
void TestCommandLine::output_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // An empty input: with file arguments standard input is not read, and with none it ends at
    // once.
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
    // With no file argument standard input is read; its two rows form one data set and give the
    // worked table.
    QTest::newRow("combine, standard input")
        << QStringList{"combine"} << QByteArray("10 1 10\n12 2 10\n") << kWorkedTable;
    // "-" reads standard input at its place among the files. The header-only file yields no data
    // set, and the end of each input closes its data set, so the row 1, 0.5, 3 is not pooled with
    // the rows of spaces.txt: SD 0.5·√3 = 0.866, t(0.975, 2) = 4.303 gives ±2.151. The q, q_p and
    // i2 columns appear because one data set has two entries.
    QTest::newRow("combine, files and - in order, each file ends its data set")
        << QStringList{"combine", "--format", "tsv", "header-only.tsv", "-", "spaces.txt"}
        << QByteArray("1,0.5,3\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t1.000\t0.500\t3\t0.866\t-1.151\t3.151\t\t\t",
                  "2\t11.000\t1.112\t20\t4.974\t8.672\t13.328\t0.800\t0.371\t0.000",
                  "3\t5.500\t0.250\t8\t0.707\t4.909\t6.091\t\t\t"});
    // All decimals writes each figure as the shortest text that reads back to the same double, so
    // the SD 0.3·√4 is 0.6 while the limits show every digit; with a single entry in the only data
    // set there are no Q columns.
    QTest::newRow("combine, all decimals: the shortest text that reads back")
        << QStringList{"combine", "--decimals", "all", "--format", "tsv"} << QByteArray("0.1 0.3 4\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high",
                  "1\t0.1\t0.3\t4\t0.6\t-0.8547338915851126\t1.0547338915851125"});
    // A p value that is not zero is written to significant digits where the decimals would hide it.
    QTest::newRow("combine, 0 decimals")
        << QStringList{"combine", "--decimals", "0", "worked.tsv"} << none
        << Lines({"Data set  Mean  SEM   N  SD  95% CI low  95% CI high  Q   p(Q)  I\u00B2 %",
                  "       1    11    1  20   5           9           13  1  0.371     0"});
    // Every statistic that one observation lacks is written alike: empty in tsv, a dash in the table.
    QTest::newRow("combine, a single n of 1 has no SEM, SD or interval")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("7.5 2 1\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high", "1\t7.500\t\t1\t\t\t"});
    // A blank line on standard input ends a data set, so the two rows are two data sets. For the
    // second, SD 1·√4 = 2 and t(0.975, 3) = 3.182 gives 6.818 and 13.182; no Q columns since
    // neither set has two entries.
    QTest::newRow("combine, table: a dash for what one observation lacks")
        << QStringList{"combine"} << QByteArray("7.5 2 1\n\n10 1 4\n")
        << Lines({"Data set    Mean    SEM  N     SD  95% CI low  95% CI high",
                  "       1   7.500      \u2013  1      \u2013           \u2013            \u2013",
                  "       2  10.000  1.000  4  2.000       6.818       13.182"});
    // Signs, exponents and an n written as 10.0 or 1e1 are read: the entries are 10 ± 1 and −12 ±
    // 2, n 10 each. Weights 1/SEM² are 1 and 0.25, the weighted mean (10 − 3) / 1.25 = 5.6, so Q =
    // 4.4²·1 + 17.6²·0.25 = 96.8 and I² = (96.8 − 1) / 96.8 = 98.967 %; p(Q) goes to exponent
    // form.
    QTest::newRow("combine, sign, exponent, whole n written as real")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("+1e1\t1.0E0\t10.0\n-12e-0\t2\t1e1\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t-1.000\t2.748\t20\t12.290\t-6.752\t4.752\t96.800\t7.67e-23\t98.967"});
    // One degree of freedom at 99.9 %: t(0.9995, 1) = 636.619 times 0.5 is 318.31, so the limits
    // lie far from the mean 3; the SD is 0.5·√2 = 0.7071 at four decimals.
    QTest::newRow("combine, SD and interval at n = 2 and 99.9 %")
        << QStringList{"combine", "--format", "tsv", "--decimals", "4", "--ci", "99.9"}
        << QByteArray("3 0.5 2\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high",
                  "1\t3.0000\t0.5000\t2\t0.7071\t-315.3096\t321.3096"});
    // N = 3e9 is the largest combined N taken. The SD 61237.244 over √3e9 = 54772 gives back the
    // SEM 1.118, and 1.96 times it is 2.191, hence 8.809 and 13.191.
    QTest::newRow("combine, SD and interval at N = 3e9, on the normal quantile")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("10 1 1500000000\n12 2 1500000000\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t11.000\t1.118\t3000000000\t61237.244\t8.809\t13.191\t0.800\t0.371\t0.000"});
    // t(0.995, 19) = 2.861 times 1.112 is 3.182, so 7.818 and 14.182; only the interval and its
    // header change.
    QTest::newRow("combine, --ci 99 names the level in the table")
        << QStringList{"combine", "--ci", "99", "worked.tsv"} << none
        << Lines({"Data set    Mean    SEM   N     SD  99% CI low  99% CI high      Q   p(Q)   I\u00B2 %",
                  "       1  11.000  1.112  20  4.974       7.818       14.182  0.800  0.371  0.000"});
    // The option is also taken in the --ci=50 form; t(0.75, 3) = 0.765 times the SEM 1 gives 9.235
    // and 10.765.
    QTest::newRow("combine, --ci 50")
        << QStringList{"combine", "--format", "tsv", "--ci=50"} << QByteArray("10 1 4\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high", "1\t10.000\t1.000\t4\t2.000\t9.235\t10.765"});
    // The lowest and highest levels taken; on 1 degree of freedom t is tan(pi level / 2), with the level
    // the double nearest level / 100, in mpmath.
    QTest::newRow("combine, --ci 0.000001, the lowest level")
        << QStringList{"combine", "--ci", "0.000001"} << QByteArray("10 1000000 2\n")
        << Lines({"Data set    Mean          SEM  N           SD  1e-06% CI low  1e-06% CI high",
                  "       1  10.000  1000000.000  2  1414213.562          9.984          10.016"});
    // With SEM 1 the half-width is t itself, about 6.37e7, so the limits are 10 minus and plus it.
    QTest::newRow("combine, --ci 99.999999, the highest level")
        << QStringList{"combine", "--ci", "99.999999"} << QByteArray("10 1 2\n")
        << Lines({"Data set    Mean    SEM  N     SD  99.999999% CI low  99.999999% CI high",
                  "       1  10.000  1.000  2  1.414      -63661967.624        63661987.624"});
    // The SEM 1.112 to two significant digits is 1.1, so the mean is written to one decimal, 11.0,
    // and so are the limits, 8.7 and 13.3; Q and p(Q) keep two significant digits, 0.80 and 0.37,
    // and an I² % of zero is 0.
    QTest::newRow("combine, --significant 2")
        << QStringList{"combine", "--significant", "2", "worked.tsv"} << none
        << Lines({"Data set  Mean  SEM   N   SD  95% CI low  95% CI high     Q  p(Q)  I\u00B2 %",
                  "       1  11.0  1.1  20  5.0         8.7         13.3  0.80  0.37     0"});
    // One significant digit: SEM 1, so the mean and limits are whole numbers and p(Q) 0.371
    // becomes 0.4.
    QTest::newRow("combine, --significant 1")
        << QStringList{"combine", "--format", "tsv", "--significant=1", "worked.tsv"} << none
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t11\t1\t20\t5\t9\t13\t0.8\t0.4\t0"});
    // Pooled mean (10·2.3e-6 + 12·2.32e-6) / 22 = 2.3109e-6; the SEM 2.8e-7 ends at the 1e-8
    // place, so the mean and limits keep three digits, 2.31e-6, 1.73e-6 and 2.90e-6.
    QTest::newRow("combine, --significant, exponent form")
        << QStringList{"combine", "--format", "tsv", "--significant", "2"}
        << QByteArray("2.3e-6 4e-7 10\n2.32e-6 4.1e-7 12\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t2.31e-6\t2.8e-7\t22\t1.3e-6\t1.73e-6\t2.90e-6\t0.0012\t0.97\t0"});
    // The double 0.995 lies below 0.995: it keeps two digits, where 0.996 rounds up to 1.0 and moves the
    // mean's last place with it.
    QTest::newRow("combine, --significant, SEM 0.996 becomes 1.0")
        << QStringList{"combine", "--format", "tsv", "--significant", "2"} << QByteArray("5 0.996 4\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high", "1\t5.0\t1.0\t4\t2.0\t1.8\t8.2"});
    // The SEM stays 0.99, so the mean's last place is 0.01: 5.00, and 3.182·0.995 = 3.166 gives
    // 1.83 and 8.17; the SD 1.99 has two significant digits as 2.0.
    QTest::newRow("combine, --significant, SEM 0.995 stays 0.99")
        << QStringList{"combine", "--format", "tsv", "--significant", "2"} << QByteArray("5 0.995 4\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high", "1\t5.00\t0.99\t4\t2.0\t1.83\t8.17"});
    // With n 1 there is no SEM to set the mean's last place, so the mean is written as read, 7.25,
    // not 7.3.
    QTest::newRow("combine, --significant, one observation: the mean exactly")
        << QStringList{"combine", "--format", "tsv", "--significant", "2"} << QByteArray("7.25 2 1\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high", "1\t7.25\t\t1\t\t\t"});
    // An SEM of 0 sets no last place either: the mean stays whole at 123456.789, and the SD and
    // both limits, t·0 away from it, equal 0 and the mean.
    QTest::newRow("combine, --significant, SEM 0: the mean exactly, not to 4 digits")
        << QStringList{"combine", "--significant", "4"} << QByteArray("123456.789,0,4\n")
        << Lines({"Data set        Mean  SEM  N  SD  95% CI low  95% CI high",
                  "       1  123456.789    0  4   0  123456.789   123456.789"});
    // README's limits.csv: each limit exact (9.2302…, 11.8607…; 4.1 and 6.3 for B) at the mean's last place.
    QTest::newRow("combine, --significant 2, the README's limits")
        << QStringList{"combine", "--significant", "2"}
        << QByteArray("group,mean,lower,upper,n\nA,10,8,12,10\nA,11,9,13,12\nB,5.2,4.1,6.3,8\n")
        << Lines({"Data set  Label   Mean  SEM from CI   N   SD  95% CI low  95% CI high     Q  p(Q)  "
                  "I\u00B2 %",
                  "       1  A      10.55         0.63  22  3.0        9.23        11.86  0.62  0.43     0",
                  "       2  B       5.20         0.47   8  1.3        4.10         6.30     \u2013     "
                  "\u2013     \u2013"});
    // The ends of the double range, against exactreferences.py (LIMITS): the SD from its own exact value
    // (5.0000000008e-313, not SEM sqrt(N) = 4.9999991e-313), limits that t SEM no longer overflows.
    QTest::newRow("combine, t SEM beyond the largest double, all decimals")
        << QStringList{"combine", "--decimals", "all", "--format", "tsv"}
        << QByteArray("1.5e308,1.574e307,2\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high",
                  "1\t1.5e+308\t1.574e+307\t2\t2.2259721471752515e+307\t-4.999566254738967e+307\tInf"});
    // With --significant the upper limit, mean plus t·SEM beyond the largest double (about
    // 1.8e308), is still written as a number, 3.50e+308, where all decimals writes Inf; the mean
    // takes the SEM's last place, 1e306.
    QTest::newRow("combine, --significant 2, a limit beyond the largest double written all the same")
        << QStringList{"combine", "--significant", "2", "--format", "tsv"}
        << QByteArray("1.5e308,1.574e307,2\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high",
                  "1\t1.50e+308\t1.6e+307\t2\t2.2e+307\t-5.0e+307\t3.50e+308"});
    // A table at the default decimals writes no figure that is not zero as 0.000.
    const QByteArray smallNote =
        "Figures too small to show at 3 decimals are written to 3 significant digits; "
        "--significant writes all figures that way.\n";
    // At the default three decimals these figures would be 0.000, so each goes to three
    // significant digits and the note follows the table: SD 1e-5·√3 = 1.73e-5, t(0.975, 2) = 4.303
    // gives −3.03e-6 and 8.30e-5.
    QTest::newRow("combine, table: small figures to 3 significant digits")
        << QStringList{"combine"} << QByteArray("4e-05,1e-5,3\n")
        << Lines({"Data set     Mean      SEM  N       SD  95% CI low  95% CI high",
                  "       1  4.00e-5  1.00e-5  3  1.73e-5    -3.03e-6      8.30e-5"}) +
               smallNote;
    // Asking for three decimals explicitly writes the zeros and adds no note.
    QTest::newRow("combine, table at --decimals 3: as asked")
        << QStringList{"combine", "--decimals", "3"} << QByteArray("4e-05,1e-5,3\n")
        << Lines({"Data set   Mean    SEM  N     SD  95% CI low  95% CI high",
                  "       1  0.000  0.000  3  0.000       0.000        0.000"});
    // tsv at the default decimals writes the zeros, and no note.
    QTest::newRow("combine, tsv keeps the decimals")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("4e-05,1e-5,3\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high", "1\t0.000\t0.000\t3\t0.000\t0.000\t0.000"});
    // X 1e-4 ± 1e-5 (4), Y 0.5 ± 1e-4 (4): each figure from the two-variable formulas in mpmath.
    QTest::newRow("two-variable, table: small figures to 3 significant digits")
        << QStringList{"two-variable"} << QByteArray("0.0001,0.00001,4,0.5,0.0001,4\n")
        << Lines({"Calculation  Result     Value        SD      SEM", //
                  "          1  X/Y     0.000200   4.00e-5  1.63e-5", //
                  "          1  X*Y      5.00e-5   1.00e-5  4.08e-6", //
                  "          1  X+Y        0.500  0.000123  5.02e-5", //
                  "          1  X-Y       -0.500  0.000123  5.02e-5"}) +
               smallNote;
    // An SD of one observation adds no spread, n (n - 1) SEM^2 = 0: it is not an SEM from an SD.
    QTest::newRow("combine, SDs of single observations are not used")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("mean,sd,n\n10,2,1\n12,3,1\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t11.000\t1.000\t2\t1.414\t-1.706\t23.706\t0.308\t0.579\t0.000"});
    // Confidence limits as input: each SEM is (upper - lower) / (2 t(0.975, n - 1)), then pooled as usual.
    const QByteArray ciRows = "10,8,12,10\n11,9,13,12\n";
    // Each row's SEM comes from its limits: (12 − 8) / (2·2.262) = 0.884 with n 10 and (13 − 9) /
    // (2·2.201) = 0.909 with n 12. The pooled mean is (100 + 132) / 22 = 10.545; the SEM column is
    // named sem_from_ci.
    const QByteArray ciPooled = Lines({"dataset\tmean\tsem_from_ci\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                                       "1\t10.545\t0.632\t22\t2.966\t9.230\t11.861\t0.622\t0.430\t0.000"});
    // Columns named lower and upper are taken as the limits, with the rows in mean, lower, upper,
    // n order.
    QTest::newRow("combine, lower and upper")
        << QStringList{"combine", "--format", "tsv"} << "mean,lower,upper,n\n" + ciRows << ciPooled;
    // Upper-case CI_Low and CI_High are recognised and the extra column p is passed over, giving
    // the same result.
    QTest::newRow("combine, ci_low and ci_high, other columns around")
        << QStringList{"combine", "--format", "tsv"}
        << QByteArray("Mean,CI_Low,CI_High,n,p\n10,8,12,10,0.01\n11,9,13,12,0.02\n") << ciPooled;
    // With a header the columns may come in any order; each is found by its name.
    QTest::newRow("combine, LCL and UCL in another order")
        << QStringList{"combine", "--format", "tsv"}
        << QByteArray("n\tUCL\tMean\tLCL\n10\t12\t10\t8\n12\t13\t11\t9\n") << ciPooled;
    // Without a header --columns names fields by position counted from 1: field 2 is the lower and
    // field 3 the upper limit of rows such as 10,8,12,10.
    QTest::newRow("combine, --columns lower= and upper= without a header")
        << QStringList{"combine", "--format", "tsv", "--columns", "lower=2,upper=3"} << ciRows << ciPooled;
    // --columns may name header columns; the named limits are used and the 99s of the sem column
    // play no part in the result.
    QTest::newRow("combine, --columns lower= and upper= over a header's SEM")
        << QStringList{"combine", "--format", "tsv", "--columns", "lower=lo,upper=hi"}
        << QByteArray("mean,sem,lo,hi,n\n10,99,8,12,10\n11,99,9,13,12\n") << ciPooled;
    // When a file has both an SEM column and limits, the SEM is read: limits 0 and 99 would give a
    // far larger SEM than the 1 written here.
    QTest::newRow("combine, an SEM column is taken before limits")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("mean,lower,upper,sem,n\n10,0,99,1,4\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high", "1\t10.000\t1.000\t4\t2.000\t6.818\t13.182"});
    // --ci-level is the level of the limits read, not of the interval written: at 90 % t is
    // smaller, so the SEMs, 0.773 pooled, are larger, while the written interval stays at 95 %.
    QTest::newRow("combine, --ci-level 90 of the input")
        << QStringList{"combine", "--format", "tsv", "--ci-level", "90"} << "mean,lower,upper,n\n" + ciRows
        << Lines({"dataset\tmean\tsem_from_ci\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t10.545\t0.773\t22\t3.627\t8.937\t12.154\t0.411\t0.521\t0.000"});
    // t(0.975, 1) = 12.706…: the limits of n = 2 give back the interval the output writes.
    QTest::newRow("combine, limits of n = 2 round-trip")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("mean,lower,upper,n\n5,-7.7,17.7,2\n")
        << Lines({"dataset\tmean\tsem_from_ci\tn\tsd\tci_low\tci_high",
                  "1\t5.000\t1.000\t2\t1.414\t-7.700\t17.700"});
    // An absolute path, so the file is found though the run is in data/.
    const QString sdExport = QStringLiteral(TARVANE_TABLE_FIXTURES "/exports/r-write-csv-sd.csv");
    // Three inputs with three kinds of spread give three data sets; when they differ in kind the
    // table keeps the column sem and adds sem_from naming the source of each SEM.
    QTest::newRow("combine, SEMs from an SD, from limits and as given, in one table")
        << QStringList{"combine", "--format", "tsv", sdExport, "-", "worked.tsv"}
        << "mean,lower,upper,n\n" + ciRows
        << Lines({"dataset\tmean\tsem\tn\tsem_from\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t877.972\t67.503\t54\tSD\t496.045\t742.578\t1013.366\t118791.325\t0.000\t99.997",
                  "2\t10.545\t0.632\t22\tCI\t2.966\t9.230\t11.861\t0.622\t0.430\t0.000",
                  "3\t11.000\t1.112\t20\tSEM\t4.974\t8.672\t13.328\t0.800\t0.371\t0.000"});
    // X: 10 within 10 ± t(0.975, 3)·1, so SEM 1 and n 4 as in the first worked case; Y: 5 ± t·0.5.
    QTest::newRow("two-variable, limits of X and of Y")
        << QStringList{"two-variable", "--format", "tsv"}
        << QByteArray("mean_x,lower_x,upper_x,n_x,mean_y,ci_low_y,ci_high_y,n_y\n"
                      "10,6.8175536947162904,13.18244630528371,4,5,3.4087768473581452,6.5912231526418548,4\n")
        << Lines({kTwoVariableTsv.split('\n')[0], kTwoVariableTsv.split('\n')[1]});
    // The twelve results in 40-digit mpmath from the two rows' formulas, rounded as above.
    QTest::newRow("two-variable, --significant 2")
        << QStringList{"two-variable", "--significant", "2", "two-variable.csv"} << none
        << Lines({"Calculation  Result  Value    SD   SEM", //
                  "          1  X/Y      2.00  0.57  0.23", //
                  "          1  X*Y      50.0    14   5.8", //
                  "          1  X+Y     15.00   1.4  0.56", //
                  "          1  X-Y      5.00   1.4  0.56", //
                  "          2  X/Y      5.00   2.1  0.60", //
                  "          2  X*Y      31.3    13   3.8", //
                  "          2  X+Y     15.00   1.5  0.44", //
                  "          2  X-Y     10.00   1.5  0.44"});
    // Each row of two-variable.csv is one calculation; the two give the numbers traced at the
    // constants.
    QTest::newRow("two-variable, table")
        << QStringList{"two-variable", "two-variable.csv"} << none << kTwoVariableTable;
    QTest::newRow("two-variable, tsv")
        << QStringList{"two-variable", "--format", "tsv", "two-variable.csv"} << none << kTwoVariableTsv;
    QTest::newRow("two-variable, report")
        << QStringList{"two-variable", "--format", "report", "two-variable.csv"} << none
        << kTwoVariableReport;
    // For two-variable a blank line separates nothing: each row is its own calculation, numbered
    // in order.
    QTest::newRow("two-variable, standard input, blank lines between rows")
        << QStringList{"two-variable", "--format", "tsv", "-"}
        << QByteArray("10 1 4 5 0.5 4\n\n12.5 1.2 6 2.5 0.3 8\n") << kTwoVariableTsv;
}

// Each row of output_data run as one program call and its three results compared.
void TestCommandLine::output()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    // How each table was read is readingLine's; here standard error must stay empty.
    const Result result = RunTarvane(QStringList{arguments[0], "--quiet"} + arguments.mid(1), input);
    // Standard error is compared first, so a failure reports the program's message rather than
    // only a mismatched output.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, expected);
}

// Rows whose runs succeed but still say something about the results: on standard error despite
// --quiet, or as notes under a table.
void TestCommandLine::notices_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    // With --quiet what remains are the notes on the results, compared here byte for byte.
    QTest::addColumn<QByteArray>("err"); // with --quiet: only what is said about the results

    // The running sums would give an SEM of 0 here: 4e18 + 4 is 4e18 in a double. Entries with SEM 0 have
    // no weight in Q, so no Q is left.
    const QByteArray leftOut = "tarvane: data set 1: q, q_p and i2 leave out the entries with SEM 0, whose "
                               "weight 1/SEM^2 is infinite\n";
    // Both entries have SEM 0 and n 2; only their distance from the pooled mean 1e9 adds spread:
    // 2·1² + 2·1² = 4 over N − 1 = 3 gives SD 1.155 and SEM 1.155 / 2 = 0.577, and t(0.975,
    // 3)·0.577 = 1.837. Every entry has SEM 0, so the Q fields are empty.
    QTest::newRow("combine, large means with a small spread")
        << QStringList{"combine", "--format", "tsv"} << QByteArray("1000000001 0 2\n999999999 0 2\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t1000000000.000\t0.577\t4\t1.155\t999999998.163\t1000000001.837\t\t\t"})
        << leftOut;
    // Only the SD shows the three significant digits here, 1.15; the SEM 0.577 keeps three
    // decimals and the mean and limits follow it.
    QTest::newRow("combine, --significant, a large mean with a small spread")
        << QStringList{"combine", "--format", "tsv", "--significant", "3"}
        << QByteArray("1000000001 0 2\n999999999 0 2\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t1000000000.000\t0.577\t4\t1.15\t999999998.163\t1000000001.837\t\t\t"})
        << leftOut;
    // The SEM, 9.12871e-318, is subnormal; the SD and the limits keep their digits (exactreferences.py,
    // LIMITS): the SD is 5.0000000008e-313, where SEM sqrt(N) gave 4.9999991e-313.
    QTest::newRow("combine, subnormal SEM, all decimals")
        << QStringList{"combine", "--decimals", "all", "--format", "tsv"}
        << QByteArray("0,0,1500000000\n1e-312,0,1500000000\n")
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t5e-313\t9.12871e-318\t3000000000\t5.0000000008e-313\t4.99982108057e-313\t5.0001789194e-"
                  "313\t\t\t"})
        << leftOut;
    // (1, 0.5) and (3, 0.5): Q 8, p 0.004677734981, I^2 87.5 % by metafor; the entry (5, 0) is left out.
    const QByteArray spread = "10,1,10\n12,2,10\n\n1,0.5,5\n3,0.5,5\n5,0,3\n";
    // In data set 2 the weights of (1, 0.5) and (3, 0.5) are 4 each, their weighted mean 2, so Q =
    // 4·1² + 4·1² = 8 and I² = (8 − 1) / 8 = 87.5 %; the pooled mean over all three entries is (5
    // + 15 + 15) / 13 = 2.692. In the table both notes follow it on standard output, I² rounded to
    // 88 %, so standard error stays empty.
    QTest::newRow("combine, table: notes under the data set")
        << QStringList{"combine"} << spread
        << Lines({"Data set    Mean    SEM   N     SD  95% CI low  95% CI high      Q   p(Q)    I\u00B2 %",
                  "       1  11.000  1.112  20  4.974       8.672       13.328  0.800  0.371   0.000",
                  "       2   2.692  0.511  13  1.843       1.578        3.806  8.000  0.005  87.500",
                  "Data set 2: Q leaves out 1 entry with SEM 0, whose weight 1/SEM\u00B2 is infinite",
                  "Data set 2: the entries differ more than their SEMs explain (I\u00B2 = 88 %): the pooled "
                  "SEM "
                  "describes the pooled observations, not the uncertainty of a common mean; a random-effects "
                  "meta-analysis gives a wider interval"})
        << QByteArray();
    // In tsv the note on what Q leaves out goes to standard error, and no note on how far the
    // entries differ is written.
    QTest::newRow("combine, tsv: what Q leaves out on standard error")
        << QStringList{"combine", "--format", "tsv"} << spread
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t11.000\t1.112\t20\t4.974\t8.672\t13.328\t0.800\t0.371\t0.000",
                  "2\t2.692\t0.511\t13\t1.843\t1.578\t3.806\t8.000\t0.005\t87.500"})
        << QByteArray("tarvane: data set 2: q, q_p and i2 leave out the entries with SEM 0, whose weight "
                      "1/SEM^2 is infinite\n");
    // Both n 1: SD / sqrt(nX + nY - 2) divides by zero, which the windows show as Inf or NaN.
    QTest::newRow("two-variable, tsv: both n 1")
        << QStringList{"two-variable", "--format", "tsv"}
        << QByteArray("10,1,1,5,0.5,1\n10,1,4,5,0.5,4\n3,1,1,2,1,1\n")
        << Lines(
               {"calculation\tratio\tratio_sd\tratio_sem\tproduct\tproduct_sd\tproduct_sem\tsum\tsum_sd\tsum_"
                "sem\tdifference\tdifference_sd\tdifference_sem",
                "1\t2.000\t0.283\t\t50.000\t7.089\t\t15.000\t0.000\t\t5.000\t0.000\t",
                "2\t2.000\t0.566\t0.231\t50.000\t14.283\t5.831\t15.000\t1.369\t0.559\t5.000\t1.369\t0.559",
                "3\t1.500\t0.901\t\t6.000\t3.742\t\t5.000\t0.000\t\t1.000\t0.000\t"})
        << QByteArray(
               "tarvane: calculation 1 and 1 more: n of X and n of Y are both 1, so nX + nY - 2 = 0 and "
               "their SEMs, SD / sqrt(nX + nY - 2), have no value; they are left empty\n");
    // For a single calculation the message reads "its SEMs" and names only that calculation; the
    // table writes a dash for each missing SEM.
    QTest::newRow("two-variable, table: both n 1")
        << QStringList{"two-variable"} << QByteArray("10,1,1,5,0.5,1\n")
        << Lines({"Calculation  Result   Value     SD  SEM",      //
                  "          1  X/Y      2.000  0.283    \u2013", //
                  "          1  X*Y     50.000  7.089    \u2013", //
                  "          1  X+Y     15.000  0.000    \u2013", //
                  "          1  X-Y      5.000  0.000    \u2013"})
        << QByteArray(
               "tarvane: calculation 1: n of X and n of Y are both 1, so nX + nY - 2 = 0 and its SEMs, "
               "SD / sqrt(nX + nY - 2), have no value; they are left empty\n");
}

// Runs with --quiet after the command and compares exit status, standard output and standard error
// exactly.
void TestCommandLine::notices()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const Result result = RunTarvane(QStringList{arguments[0], "--quiet"} + arguments.mid(1), input);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, out);
    QCOMPARE(result.err, err);
}

// Rows of runs that must stop at a data problem; each message is given without its final newline,
// which refusesRow adds. Positions are named as file:line and fields counted from 1.
void TestCommandLine::refusesRow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");

    const QStringList combine{"combine"};
    const QStringList twoVariable{"two-variable"};
    // A letter O in place of a zero; the file is named as given, relative to data/.
    QTest::newRow("not a number") << QStringList{"combine", "letter-o.tsv"} << QByteArray()
                                  << QByteArray("tarvane: letter-o.tsv:2: field 3 (\"1O\") is not a number");
    // The first file is good, yet the run writes nothing to standard output once a later input is
    // refused.
    QTest::newRow("not a number, after a good file: nothing written")
        << QStringList{"combine", "worked.tsv", "-"} << QByteArray("1 2 4\n4 x 6\n")
        << QByteArray("tarvane: standard input:2: field 2 (\"x\") is not a number");
    // NaN, though a double can hold it, is not taken as a number.
    QTest::newRow("NaN is not data") << combine << QByteArray("NaN 1 10\n")
                                     << QByteArray(
                                            "tarvane: standard input:1: field 1 (\"NaN\") is not a number");
    QTest::newRow("too few fields") << combine << QByteArray("10 1 10\n10 1\n")
                                    << QByteArray(
                                           "tarvane: standard input:2: 2 fields, expected 3: mean, SEM, n");
    // A two-variable row needs exactly six fields, in the order the message lists.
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
    // A field is quoted to its first 40 characters, cut between characters, not bytes.
    const QByteArray forty = QByteArray(39, 'x') + "\u00B5";
    // The message names the first character that cannot be in a number by its Unicode code point
    // and name.
    const QByteArray notDigits =
        " holds U+00B5 micro sign; a number holds only digits, a sign, a decimal mark and an exponent";
    // forty is 39 ASCII bytes and one two-byte character: 40 characters, 41 bytes, quoted whole
    // without an ellipsis.
    QTest::newRow("a field of 40 characters, quoted whole")
        << combine << "10,1,4\n" + forty + ",1,4\n"
        << "tarvane: standard input:2: field 1 (\"" + forty + "\")" + notDigits;
    // The quote stops after 40 characters, at the end of the first two-byte character, and adds
    // the ellipsis U+2026; cut at 40 bytes it would have split that character.
    QTest::newRow("a field of 1 MB, quoted to 40 characters")
        << combine << "10,1,4\n" + forty + "\u00B5" + QByteArray(1000000, 'y') + ",1,4\n"
        << "tarvane: standard input:2: field 1 (\"" + forty + "\u2026\")" + notDigits;
    QTest::newRow("another line's long number, quoted to 40 characters")
        << combine << QByteArray(100, '1') + ".5;1;10\n10;1,5;10\n"
        << "tarvane: standard input:2: field 2 (\"1,5\") has a decimal comma, but \"" + QByteArray(40, '1') +
               "\u2026\" on line 1 has a decimal point: use one decimal mark in the whole file";
    // Past the first block, which is looked at as a whole; the line of a control byte is named.
    QTest::newRow("a NUL byte on line 20002")
        << combine << QByteArray("10,1,4\n").repeated(20001) + QByteArray("1\0,1,4\n", 7)
        << QByteArray("tarvane: standard input: line 20002 holds a NUL byte: not a text file");
    // A control byte other than NUL is named by its value in hexadecimal, with the line it is on.
    QTest::newRow("an escape byte on line 2")
        << combine << QByteArray("10,1,4\n1\x1B,1,4\n")
        << QByteArray("tarvane: standard input: line 2 holds a control byte (0x1B): not a text file");
    // A first line of numbers only may be either, so the run stops and asks for --header or
    // --no-header.
    QTest::newRow("header or data") << combine << QByteArray("1,2,3\n10,1,10\n")
                                    << QByteArray("tarvane: standard input:1: could be a header or data; use "
                                                  "--header or --no-header");
    // For two-variable rows n has no upper limit in the message, only 1 or more.
    QTest::newRow("n below 1 in a two-variable row")
        << twoVariable << QByteArray("10,1,-4,5,0.5,4\n")
        << QByteArray("tarvane: standard input:1: field 3 (\"-4\") is out of range: n must be 1 or more");
    // /dev/zero yields nothing but NUL bytes, refused without a line number.
    QTest::newRow("a binary file") << QStringList{"combine", "/dev/zero"} << QByteArray()
                                   << QByteArray("tarvane: /dev/zero: not a text file");
    // With no arguments the program would open its windows; the display variables are removed by
    // RunTarvane, so it refuses with exit status 1.
    QTest::newRow("no display for the windows")
        << QStringList{} << QByteArray()
        << QByteArray(
               "tarvane: no display to open the windows on (DISPLAY and WAYLAND_DISPLAY are not set); for "
               "files, use tarvane combine or tarvane two-variable (see tarvane --help)");
    // RunTarvane takes out --closed-standard-input and closes descriptor 0, so the program gets
    // only "combine" and "-".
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
    // The blank line ends data set 1 at 2e9, so data set 2 holds 2e9 + 1000000001 = 3000000001,
    // one more than the limit; the line that goes over it is the one named.
    QTest::newRow("pooled N above the limit")
        << combine << QByteArray("10 1 2000000000\n\n10 1 2000000000\n10 1 1000000001\n")
        << QByteArray(
               "tarvane: standard input:4: field 3 (\"1000000001\") is out of range: the combined N of "
               "data set 2 would be larger than 3000000000");
    QTest::newRow("n not whole") << combine << QByteArray("10 1 2.5\n")
                                 << QByteArray("tarvane: standard input:1: field 3 (\"2.5\") is not a whole "
                                               "number, as n must be");
    // "-0" is taken as zero, as 0 is.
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
    // With several inputs and no rows in any, the message names no single file; "# nothing" counts
    // as a comment line, not a row.
    QTest::newRow("no data in any of several inputs")
        << QStringList{"combine", "header-only.tsv", "-"} << QByteArray("# nothing\n")
        << QByteArray("tarvane: no rows of numbers in any input");
    // The message after the file name is the system's text for a missing file, and the good file
    // before it brings no output.
    QTest::newRow("missing file") << QStringList{"combine", "worked.tsv", "missing.csv"} << QByteArray()
                                  << QByteArray("tarvane: missing.csv: No such file or directory");
    QTest::newRow("a folder") << QStringList{"combine", "."} << QByteArray()
                              << QByteArray("tarvane: .: Is a directory");
    QTest::newRow("a lower limit above the mean")
        << combine << QByteArray("mean,lower,upper,n\n10,8,12,10\n11,11.5,13,12\n")
        << QByteArray(
               "tarvane: standard input:3: field 2 (\"11.5\") is above the mean in field 1: a lower limit is "
               "at most the mean");
    // The fields come in the order of the header, so the upper limit is field 1 and the mean field
    // 2, and "9,5" is read with a decimal comma as 9.5, below the mean 10.
    QTest::newRow("an upper limit below the mean")
        << combine << QByteArray("upper;mean;lower;n\n9,5;10;8;10\n")
        << QByteArray(
               "tarvane: standard input:2: field 1 (\"9,5\") is below the mean in field 2: an upper limit is "
               "at least the mean");
    QTest::newRow("an upper limit of Y below its mean")
        << twoVariable << QByteArray("mean_x,sem_x,n_x,mean_y,lower_y,upper_y,n_y\n10,1,4,5,4,4.5,4\n")
        << QByteArray(
               "tarvane: standard input:2: field 6 (\"4.5\") is below the mean in field 4: an upper limit is "
               "at least the mean");
    // The SEM from limits uses t on n − 1 degrees of freedom, so an n of 1 is refused for such
    // rows.
    QTest::newRow("limits with n of 1")
        << combine << QByteArray("mean,lower,upper,n\n10,8,12,1\n")
        << QByteArray(
               "tarvane: standard input:2: field 4 (\"1\") is out of range: n must be 2 or more to take the "
               "SEM from confidence limits");
    QTest::newRow("a lower limit alone")
        << combine << QByteArray("mean,lower,n\n10,8,10\n")
        << QByteArray("tarvane: standard input:1: lower is named but not upper: the SEM is "
                      "taken from both limits; name a column upper, or use --columns upper=NAME");
    // The width between the limits, 3.4e308, already exceeds the largest double, about 1.8e308,
    // and at a 10 % level t is well below 1, so the SEM would be larger still.
    QTest::newRow("limits whose SEM is beyond a double at a low level")
        << QStringList{"combine", "--ci-level", "10"}
        << QByteArray("mean,lower,upper,n\n0,-1.7e308,1.7e308,1000\n")
        << QByteArray("tarvane: standard input:2: field 3 (\"1.7e308\") is out of range: the SEM from these "
                      "limits is beyond the largest number");
    QTest::newRow("an upper limit beyond a double")
        << combine << QByteArray("mean,lower,upper,n\n10,8,1e999,10\n")
        << QByteArray("tarvane: standard input:2: field 3 (\"1e999\") is out of range");
    // --by takes the column upper as the label, so only lower is left as a limit and the run stops
    // as if upper were missing.
    QTest::newRow("the upper limit also chosen as the label")
        << QStringList{"combine", "--by", "upper"} << QByteArray("mean,lower,upper,n,group\n10,8,12,10,a\n")
        << QByteArray("tarvane: standard input:1: lower is named but not upper: the SEM is taken from both "
                      "limits; name a column upper, or use --columns upper=NAME");
    // A saved two-variable report, read from the table fixtures folder, is recognised by its title
    // line and refused when given to combine.
    QTest::newRow("a saved two-variable report to combine")
        << QStringList{"combine", "--in-table-fixtures", "two-variable-report.txt"} << QByteArray()
        << QByteArray("tarvane: two-variable-report.txt:1: is the title of a saved two-variable report "
                      "(ratios, products, sums and differences), not of a report of combined means: read it "
                      "as two-variable data");
}

// Runs without --quiet and requires the one message line, exit status 1 and no standard output.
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

// Files as R, pandas, LibreOffice, gnumeric and Excel write them (tests/tables/data/exports/, made by its
// make-exports): each is read to the same numbers, or refused with a message that names the fix.
void TestCommandLine::exports_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Holds standard output when status is 0 and standard error otherwise; exports() checks that
    // the other stream is empty.
    QTest::addColumn<QByteArray>("expected"); // standard output, or standard error when refused

    // The four rows pooled, and the two groups A and B. Q, p and I^2 by R's metafor
    // (tests/core/heterogeneityreferences.R): 118791.3245, 0 and 99.99747456 % pooled; 1.441176471,
    // 0.2299490568, 30.6122449 % for A; 389.6878378, 9.7e-87, 99.74338434 % for B.
    const QByteArray pooled =
        Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
               "1\t877.972\t67.503\t54\t496.045\t742.578\t1013.366\t118791.325\t0.000\t99.997"});
    // The groups A and B as two data sets with their labels; the p value of B goes to exponent
    // form, where three decimals would show 0.000.
    const QByteArray groups =
        Lines({"dataset\tlabel\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
               "1\tA\t11.712\t0.659\t13\t2.376\t10.276\t13.147\t1.441\t0.230\t30.612",
               "2\tB\t1152.640\t10.840\t41\t69.407\t1130.733\t1174.548\t389.688\t9.68e-87\t99.743"});
    // The same figures as the pooled rows, with the SEM column named sem_from_sd.
    const QByteArray fromSd =
        Lines({"dataset\tmean\tsem_from_sd\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
               "1\t877.972\t67.503\t54\t496.045\t742.578\t1013.366\t118791.325\t0.000\t99.997"});

    // Every file listed holds the same four rows in its own layout, so all give the pooled line;
    // the file name is both the row's tag and its only argument.
    for (const char *file :
         {"r-write-csv.csv", "r-write-table.txt", "r-write-csv2.csv", "pandas-index.csv",
          "pandas-noindex.csv", "pandas-quote-all.csv", "pandas-unnamed.csv", "pandas-unnamed-index.csv",
          "pandas-decimal-comma.csv", "pandas-reordered.csv", "cr-only.csv", "trailing-empty.csv"})
        QTest::newRow(file) << QStringList{file} << 0 << pooled;
    // These files hold a group column, so the rows split into A and B.
    for (const char *file :
         {"r-write-csv-groups.csv", "pandas-groups.tsv", "lo-en.csv", "lo-de.csv", "lo-de-grouped.csv",
          "lo-en-grouped.csv", "gnumeric.csv", "gnumeric-de.csv", "excel-unicode.txt"})
        QTest::newRow(file) << QStringList{file} << 0 << groups;
    QTest::newRow("r-write-csv-sd.csv") << QStringList{"r-write-csv-sd.csv"} << 0 << fromSd;
    // 95 % limits from the same SEMs by R's qt(), at 15 digits: the SEMs come back, and so do the groups.
    QByteArray fromCi = groups;
    // "\tsem\t" occurs only in the header line, so only the column name changes and the numbers
    // stay those of groups.
    fromCi.replace("\tsem\t", "\tsem_from_ci\t");
    for (const char *file : {"r-write-csv-ci.csv", "pandas-ci-decimal-comma.csv"})
        QTest::newRow(file) << QStringList{file} << 0 << fromCi;
    // The limits typed to two decimals; references by mpmath (40 digits) from the typed limits, Q, p and I^2
    // by metafor from the SEMs R's qt() makes of them: 1.439923372, 0.2301517408, 30.55185997 % and
    // 389.673149, 9.8e-87, 99.74337467 %.
    QTest::newRow("lo-de-ci.csv")
        << QStringList{"lo-de-ci.csv"} << 0
        << Lines({"dataset\tlabel\tmean\tsem_from_ci\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\tA\t11.712\t0.659\t13\t2.376\t10.275\t13.148\t1.440\t0.230\t30.552",
                  "2\tB\t1152.640\t10.840\t41\t69.408\t1130.732\t1174.548\t389.673\t9.75e-87\t99.743"});
    // A workbook is refused with status 1; its path is shown with the exports/ folder because the
    // run is in the table fixtures folder.
    QTest::newRow("lo.xlsx") << QStringList{"lo.xlsx"} << 1
                             << QByteArray(
                                    "tarvane: exports/lo.xlsx: this is a spreadsheet workbook, not text: "
                                    "save it as CSV\n");
    // In a file without other decimal marks, "1.234" could hold a decimal point or a thousands
    // separator, so the run stops and asks which.
    QTest::newRow("lo-de-integers-grouped.csv")
        << QStringList{"lo-de-integers-grouped.csv"} << 1
        << QByteArray(
               "tarvane: exports/lo-de-integers-grouped.csv:2: field 1 (\"1.234\") could be 1.234 or 1234; "
               "use --decimal-comma or --decimal-point\n");
    // --decimal-comma is passed on as written, since exports() prefixes only arguments not
    // starting with "--".
    QTest::newRow("lo-de-integers-grouped.csv, --decimal-comma")
        << QStringList{"--decimal-comma", "lo-de-integers-grouped.csv"}
        << 0
        // Q 177.0905308, p 2.1e-40, I^2 99.43531707 % by metafor.
        << Lines({"dataset\tmean\tsem\tn\tsd\tci_low\tci_high\tq\tq_p\ti2",
                  "1\t1840.000\t127.550\t22\t598.261\t1574.746\t2105.254\t177.091\t2.09e-40\t99.435"});
}

// Every row is run as combine in the table fixtures folder in tsv with --quiet, so standard error
// holds only a refusal.
void TestCommandLine::exports()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, expected);

    QStringList full{"combine", "--in-table-fixtures", "--format", "tsv", "--quiet"};
    // File names get the exports/ folder prefixed; options are passed through unchanged.
    for (const QString &argument : arguments)
        full << (argument.startsWith("--") ? argument : QStringLiteral("exports/") + argument);
    const Result result = RunTarvane(full);
    QCOMPARE(result.status, status);
    // On success standard output is compared, on refusal standard error; in both cases the other
    // stream must be empty.
    QCOMPARE(status == 0 ? result.out : result.err, expected);
    QCOMPARE(status == 0 ? result.err : result.out, QByteArray());
}

void TestCommandLine::readingLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // The single line that says how a table was read, written without --quiet; empty when nothing
    // had to be inferred.
    QTest::addColumn<QByteArray>("err"); // standard error of a run that succeeds

    const QByteArray none;
    // With no header and three fields in the usual order nothing is inferred, so nothing is
    // written.
    QTest::newRow("no header: nothing inferred") << QStringList{"combine", "worked.tsv"} << none << none;
    QTest::newRow("mean, sem, n in order: nothing inferred")
        << QStringList{"combine", "-"} << QByteArray("Mean,SEM,n\n10,1,4\n") << none;
    // The leading column of row numbers is recognised and named as skipped.
    QTest::newRow("R row numbers") << QStringList{"combine", "--in-table-fixtures", "exports/r-write-csv.csv"}
                                   << none
                                   << QByteArray(
                                          "tarvane: exports/r-write-csv.csv: mean \"mean\", SEM \"sem\", n "
                                          "\"n\", row numbers skipped\n");
    QTest::newRow("R's write.csv2: the decimal comma")
        << QStringList{"combine", "--in-table-fixtures", "exports/r-write-csv2.csv"} << none
        << QByteArray("tarvane: exports/r-write-csv2.csv: mean \"mean\", SEM \"sem\", n \"n\", row numbers "
                      "skipped, decimal comma\n");
    // Headers in another language are matched, as the names quoted in the message show; the group
    // column splits the rows into 2 data sets and a decimal comma was found.
    QTest::newRow("SD, groups") << QStringList{"combine", "--in-table-fixtures",
                                               "layouts/gnumeric-de-gruppe-sd.csv"}
                                << none
                                << QByteArray(
                                       "tarvane: layouts/gnumeric-de-gruppe-sd.csv: mean \"Mittelwert\", SEM "
                                       "from SD \"Standardabweichung\", n \"Anzahl\", 2 data sets by "
                                       "\"Gruppe\", decimal comma\n");
    // The columns found are named, the SEM source as 95% limits, and any column not used is listed
    // as ignored.
    QTest::newRow("limits, ignored columns")
        << QStringList{"combine", "-"} << QByteArray("Mean,CI_Low,CI_High,n,p\n10,8,12,10,0.01\n")
        << QByteArray(
               "tarvane: standard input: mean \"Mean\", SEM from 95% limits \"CI_Low\", \"CI_High\", n "
               "\"n\", ignored \"p\"\n");
    // Columns named by group and statistic are read as one data set per group, each named.
    QTest::newRow("a wide table") << QStringList{"combine", "--in-table-fixtures", "layouts/pandas-wide.csv"}
                                  << none
                                  << QByteArray(
                                         "tarvane: layouts/pandas-wide.csv: mean \"Control_mean\", SEM "
                                         "\"Control_sem\", n \"Control_n\", one data set for each of "
                                         "\"Control\", \"Treated\", 2 data sets\n");
    // The first file, by absolute path into data/, has no header and gets no line; only the second
    // file does.
    QTest::newRow("one line for each file that needs one")
        << QStringList{"combine", "--in-table-fixtures", QStringLiteral(TARVANE_FIXTURES "/worked.tsv"),
                       "exports/r-write-csv-groups.csv"}
        << none
        << QByteArray("tarvane: exports/r-write-csv-groups.csv: mean \"mean\", SEM \"sem\", n \"n\", 2 data "
                      "sets by \"group\"\n");
    // The file is not UTF-8; its header names are written to standard error in UTF-8 and the
    // encoding is named at the end of the line.
    QTest::newRow("Windows-1252")
        << QStringList{"combine", "--in-table-fixtures", "layouts/gnumeric-de-windows-1252.csv"} << none
        << QByteArray("tarvane: layouts/gnumeric-de-windows-1252.csv: mean \"Mittelwert\", "
                      "SEM from SD \"Standardabweichung\", n \"Anzahl\", 3 data sets by "
                      "\"Pr\xC3\xA4parat\", decimal comma, Windows-1252\n");
    // --quiet removes the reading line while the run still succeeds.
    QTest::newRow("--quiet") << QStringList{"combine", "--in-table-fixtures", "--quiet",
                                            "exports/r-write-csv-groups.csv"}
                             << none << none;
}

// When anything about a table was inferred, one line on standard error says how it was read.
void TestCommandLine::readingLine()
{
    // Runs without --quiet: the exit status must be 0 and standard error exactly the expected
    // reading line or nothing.
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, err);

    const Result result = RunTarvane(arguments, input);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, err);
}

void TestCommandLine::savedReportReadsBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A name relative to data/, where RunTarvane runs by default.
    QTest::addColumn<QString>("table");  // in data/: the input the report was made from
    QTest::addColumn<QString>("report"); // in tests/tables/data (its README)

    const QString combined = QStringLiteral("combined-means-report.txt");
    const QString twoVariable = QStringLiteral("two-variable-report.txt");
    // Each row runs the program twice, on the table and on the report made from it, and compares
    // the two outputs.
    QTest::newRow("combine") << QStringList{"combine"} << "two-datasets.csv" << combined;
    QTest::newRow("combine, tsv") << QStringList{"combine", "--format", "tsv"} << "two-datasets.csv"
                                  << combined;
    QTest::newRow("combine, report") << QStringList{"combine", "--format", "report"} << "two-datasets.csv"
                                     << combined;
    QTest::newRow("two-variable") << QStringList{"two-variable"} << "two-variable.csv" << twoVariable;
    QTest::newRow("two-variable, report")
        << QStringList{"two-variable", "--format", "report"} << "two-variable.csv" << twoVariable;
}

// A saved report, given as input, gives what the table it was made from gives: its combined values, or
// its two-variable results; as a report, the report itself.
void TestCommandLine::savedReportReadsBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, table);
    QFETCH(QString, report);

    // Must succeed first: its standard output is the reference for the run on the report.
    const Result fromTable = RunTarvane(arguments + QStringList{table});
    QCOMPARE(fromTable.status, 0);
    // RunTarvane removes --in-table-fixtures wherever it stands, so appending it here only moves
    // the run to the folder that holds the report.
    const Result fromReport = RunTarvane(arguments + QStringList{"--in-table-fixtures", report});
    // Reading a saved report writes nothing on standard error, even without --quiet.
    QCOMPARE(fromReport.err, QByteArray());
    QCOMPARE(fromReport.status, 0);
    QCOMPARE(fromReport.out, fromTable.out);
    // True only for the rows that pass "report" as the value of --format: writing a report from a
    // report must give back the saved file byte for byte.
    if (arguments.contains(QStringLiteral("report"))) {
        QFile saved(QStringLiteral(TARVANE_TABLE_FIXTURES "/") + report);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(fromReport.out, saved.readAll());
    }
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
    // With -e this is the program's exit code.
    QCOMPARE(process.exitCode(), 0);
    const QByteArray shown = process.readAllStandardOutput();
    // The terminal turns each newline the program writes into a carriage return and newline, so
    // "\r\n" shows that these lines ended in a newline on the terminal.
    QVERIFY2(shown.contains("Combined mean: 11.000\r\nCombined SEM: 1.112\r\n"), shown.constData());
    // A carriage return before a line starting with C would come from the report's file line
    // endings, which a terminal shows by writing each line over the one before.
    QVERIFY2(!shown.contains(QByteArray("\r") + 'C'), shown.constData());
}

// Typed at a terminal, the first Ctrl-D ends the input; what is typed after it is not data.
void TestCommandLine::typedInputEndsAtTheFirstCtrlD()
{
    // No working directory is set: the data come only from what is typed.
    QProcess process;
    process.start(QStringLiteral("script"),
                  {"-qec", QStringLiteral("%1 combine --format tsv").arg(TARVANE_EXECUTABLE), "/dev/null"});
    QVERIFY(process.waitForStarted());
    // Byte 0x04 is Ctrl-D; at the start of a line the terminal hands it to the program as end of
    // input.
    process.write("10 1 4\n\x04");
    QVERIFY(process.waitForBytesWritten());
    // The pause lets the program read to the first Ctrl-D before more arrives, so the second row
    // is typed after the input has ended.
    QTest::qWait(300);
    process.write("99 1 4\n\x04");
    process.closeWriteChannel();
    // The program may already have ended after the first Ctrl-D, in which case waitForFinished is
    // not needed.
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray shown = process.readAllStandardOutput();
    // Lines shown through the terminal end in "\r\n"; the leading newline places the data set's
    // row after the header.
    QVERIFY2(shown.contains("\n1\t10.000\t1.000\t4\t2.000\t6.818\t13.182\r\n"), shown.constData());
    // The terminal echoes what is typed into the captured output, so the check looks for a second
    // data set's row and for the written mean 99.000, not for the typed 99.
    QVERIFY2(!shown.contains("\n2\t") && !shown.contains("99.000"), shown.constData());
}

// One row per output form: the table, tsv, the report, and a plot written to plot.svg in the run's
// folder.
void TestCommandLine::endlessDatasetKeepsMemoryFlat_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("table") << QStringList{};
    QTest::newRow("tsv") << QStringList{"--format", "tsv"};
    QTest::newRow("report") << QStringList{"--format", "report"};
    QTest::newRow("plot") << QStringList{"--plot", "plot.svg"};
}

// "yes 10,1,4 | tarvane combine": one data set that never ends. Its entries are not kept, so memory stays
// as it was at the start however many rows come; measured while the program waits for more.
void TestCommandLine::endlessDatasetKeepsMemoryFlat()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory counts as the program's own");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer's shadow memory counts as the program's own");
#endif
#endif
    QFETCH(QStringList, options);
    // The limit of 30 MiB, in KiB as PeakMemoryKiB reports it.
    constexpr qint64 kMostKiB = 30 * 1024;

    // The run happens in a temporary folder, so the plot file lands there and is removed with the
    // folder.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess process;
    process.setProgram(QStringLiteral(TARVANE_EXECUTABLE));
    process.setArguments(QStringList{"combine", "--quiet"} + options);
    process.setWorkingDirectory(folder.path());
    // Standard output goes to the null device, so QProcess buffers none of it and the program
    // never stops on a full pipe.
    process.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start();
    QVERIFY(process.waitForStarted());
    // 1.5 million rows: kept as entries, they would take more than the limit.
    const QByteArray rows = QByteArray("10,1,4\n").repeated(100000);
    // Stops early if the program has ended, which the check below then reports with its standard
    // error.
    for (int k = 0; k < 15 && process.state() == QProcess::Running; ++k) {
        process.write(rows);
        // Waits until each block has been taken from QProcess's buffer into the pipe, so the
        // program has read all but what the pipe holds before the next block and before the
        // measurement.
        while (process.bytesToWrite() > 0 && process.waitForBytesWritten(30000)) {
        }
    }
    // Still running, the program is waiting for more rows: no row was refused and standard error
    // stayed unread.
    QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
    // Measured by process id while the process is alive.
    const qint64 peak = PeakMemoryKiB(QString::number(process.processId()));
    // The program would wait for input forever, since the write channel is never closed, so it is
    // killed once measured.
    process.kill();
    process.waitForFinished(30000);
    // A peak of 0 counts as a failed measurement, not as a pass.
    QVERIFY2(peak > 0 && peak < kMostKiB,
             qPrintable(QStringLiteral("%1 KiB at most, %2 KiB used").arg(kMostKiB).arg(peak)));
}

// Rows of calls refused before any data is read; only the first line of standard error is
// compared.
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
    // The parser's built-in --help-all is not among the options taken.
    QTest::newRow("Qt's --help-all") << QStringList{"--help-all"}
                                     << QByteArray("tarvane: Unknown option 'help-all'.");
    QTest::newRow("--columns with an unknown key")
        << QStringList{"combine", "--columns", "average=2,sdev=3"}
        << QByteArray("tarvane: --columns: \"sdev\" is not mean, sem, sd, lower, upper or n");
    // The message names ucl as given twice, though only upper and ucl appear: both set the same
    // column.
    QTest::newRow("--columns upper twice") << QStringList{"combine", "--columns", "upper=2,ucl=3"}
                                           << QByteArray("tarvane: --columns: ucl is given twice");
    QTest::newRow("--significant 0") << QStringList{"combine", "--significant", "0"}
                                     << QByteArray("tarvane: --significant must be 1 to 6, not \"0\"");
    QTest::newRow("--significant 7") << QStringList{"combine", "--significant=7"}
                                     << QByteArray("tarvane: --significant must be 1 to 6, not \"7\"");
    QTest::newRow("--significant with --decimals")
        << QStringList{"combine", "--decimals", "2", "--significant", "2"}
        << QByteArray("tarvane: --significant and --decimals exclude each other");
    QTest::newRow("--significant with the report")
        << QStringList{"two-variable", "--significant", "2", "--format", "report"}
        << QByteArray("tarvane: --significant and --format report exclude each other");
    QTest::newRow("--ci with two-variable")
        << QStringList{"two-variable", "--ci", "90"}
        << QByteArray("tarvane: --ci is for combine: two-variable writes no interval");
    QTest::newRow("--ci 100")
        << QStringList{"combine", "--ci", "100"}
        << QByteArray("tarvane: --ci must be a percentage from 0.000001 to 99.999999, not \"100\"");
    QTest::newRow("--ci 0")
        << QStringList{"combine", "--ci=0"}
        << QByteArray("tarvane: --ci must be a percentage from 0.000001 to 99.999999, not \"0\"");
    QTest::newRow("--ci as a fraction of one, negative")
        << QStringList{"combine", "--ci", "-0.95"}
        << QByteArray("tarvane: --ci must be a percentage from 0.000001 to 99.999999, not \"-0.95\"");
    QTest::newRow("--ci not a number")
        << QStringList{"combine", "--ci", "95%"}
        << QByteArray("tarvane: --ci must be a percentage from 0.000001 to 99.999999, not \"95%\"");
    QTest::newRow("--ci-level NaN")
        << QStringList{"combine", "--ci-level", "nan"}
        << QByteArray("tarvane: --ci-level must be a percentage from 0.000001 to 99.999999, not \"nan\"");
    // Above 0 and below 100, but too near either for a t quantile: the limits would be NaN.
    QTest::newRow("--ci the smallest double")
        << QStringList{"combine", "--ci", "4.9e-324"}
        << QByteArray("tarvane: --ci must be a percentage from 0.000001 to 99.999999, not \"4.9e-324\"");
    QTest::newRow("--ci just below the lowest level")
        << QStringList{"combine", "--ci", "0.00000099"}
        << QByteArray("tarvane: --ci must be a percentage from 0.000001 to 99.999999, not \"0.00000099\"");
    QTest::newRow("--ci just above the highest level")
        << QStringList{"combine", "--ci", "99.9999991"}
        << QByteArray("tarvane: --ci must be a percentage from 0.000001 to 99.999999, not \"99.9999991\"");
    QTest::newRow("--ci-level a hair below 100")
        << QStringList{"combine", "--ci-level", "99.99999999999999"}
        << QByteArray("tarvane: --ci-level must be a percentage from 0.000001 to 99.999999, not "
                      "\"99.99999999999999\"");
    QTest::newRow("--header and --no-header")
        << QStringList{"combine", "--header", "--no-header"}
        << QByteArray("tarvane: --header and --no-header exclude each other");
    // This message and "Unknown option" are worded unlike the program's own, capitalised and
    // ending with a full stop.
    QTest::newRow("option without its value")
        << QStringList{"combine", "--format"} << QByteArray("tarvane: Missing value after '--format'.");
}

// Exits with status 2, writes no standard output, and prints the usage text after the message
// line.
void TestCommandLine::refusesUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, problem);

    // Rows of data on standard input, so a refusal cannot come from missing data, and an option
    // wrongly accepted would give output and status 0.
    const Result result = RunTarvane(arguments, "10 1 10\n");
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QByteArray());
    // The message is the text before the first newline; the rest of standard error must hold the
    // usage text.
    QCOMPARE(result.err.left(result.err.indexOf('\n')), problem);
    QVERIFY2(result.err.contains("\nUsage: "), result.err.constData());
}

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("start");
    // Compared against the output with every run of whitespace collapsed to one space.
    QTest::addColumn<QByteArrayList>("mentions"); // texts it holds, however the lines are wrapped

    // The version line is the program name, a space, the text from core::kVersionText and a
    // newline.
    QTest::newRow("--version") << QStringList{"--version"}
                               << QByteArray("tarvane ") + core::kVersionText + QByteArray("\n")
                               << QByteArrayList{};
    const QByteArrayList options = {
        "--significant <N> SEM and SD to N significant digits (1 to 6), each mean and interval limit at the "
        "last decimal place of its SEM; instead of --decimals.",
        "--ci <LEVEL> Level of the confidence interval of each combined mean, in percent (default 95).",
        "--ci-level <LEVEL> Level of the lower and upper limits read instead of an SEM, in percent (default "
        "95).",
        "(sd= for SDs, lower= and upper= for confidence limits; mean_x, n_y ... for two-variable)",
    };
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: tarvane [options] <combine|")
                            << options;
    // Help on a command starts with its own usage line and holds the same option texts and the
    // command's description.
    QTest::newRow("help of a command")
        << QStringList{"combine", "-h"} << QByteArray("Usage: tarvane [options] combine [FILE...]")
        << options +
               QByteArrayList{
                   "writes the combined mean, SEM and N of each data set, with its pooled SD and the "
                   "confidence interval of its mean, and how far its entries differ (Cochran's Q, its p, "
                   "I2)."};
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, start);
    QFETCH(QByteArrayList, mentions);

    // Must succeed with nothing on standard error and start with the expected text.
    const Result result = RunTarvane(arguments);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QByteArray());
    QVERIFY2(result.out.startsWith(start), result.out.constData());
    // simplified() turns line breaks and indentation into single spaces, so an option text is
    // found however the help wraps it.
    const QByteArray simplified = result.out.simplified();
    for (const QByteArray &text : mentions)
        QVERIFY2(simplified.contains(text), text.constData());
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
    // One row per decimal setting the report takes, 0 to 4, named "0 decimals" to "4 decimals".
    for (int decimals = 0; decimals <= 4; ++decimals)
        QTest::addRow("%d decimals", decimals) << decimals;
}

// The same entries added and stored through the combiner, as the combining window does, give the file Save
// as text writes.
void TestCommandLine::reportEqualsSaveAsText()
{
    QFETCH(int, decimals);
    // Entries kept as text, so the store gets the numbers parsed from the same characters the
    // program reads on its standard input.
    struct Entry
    {
        const char *mean;
        const char *sem;
        const char *n;
    };
    // Four data sets: the worked case, three means close to 1e6 with small SEMs, a single negative
    // mean, and one entry with n 1.
    const QList<QList<Entry>> datasets = {
        {{"10", "1", "10"}, {"12", "2", "10"}},
        {{"1000000.25", "0.125", "3"}, {"999999.75", "0.5", "7"}, {"1000000", "0.0625", "12"}},
        {{"-3.5", "1e-3", "2"}},
        {{"2.675", "0.0005", "1"}},
    };

    const auto store = std::make_unique<core::DataStore>();
    // The combiner is reset before the mode and decimals are set on the store.
    core::ResetCombiner(*store);
    store->gProgFlag = core::kProgCombiningMeans;
    store->gDecimalPlaces = decimals;
    QByteArray input;
    for (const QList<Entry> &dataset : datasets) {
        for (const Entry &e : dataset) {
            // The same text parsed to a double and a 64-bit n, as the entries typed in the
            // combining window would be.
            core::AddEntry(*store, QByteArray(e.mean).toDouble(), QByteArray(e.sem).toDouble(),
                           QByteArray(e.n).toLongLong());
            // Tab-separated, in mean, SEM, n order, which the program reads without a header.
            input += QByteArray(e.mean) + '\t' + e.sem + '\t' + e.n + '\n';
        }
        // Closes the data set in the store, as the blank line added after it closes it on standard
        // input.
        core::StoreDataset(*store);
        input += "\n";
    }
    const reports::ReportText report = reports::TextReport(*store);
    // The file head with the title, then the body: the bytes the program's report must equal.
    const QByteArray saved = QByteArray::fromStdString(reports::FileHead(report.title) + report.body);

    const Result result =
        RunTarvane({"combine", "--format", "report", "--decimals", QString::number(decimals)}, input);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, saved);
}

// Rows entered in the two-variable window, Calculate after each: the window's report text.
void TestCommandLine::twoVariableReportEqualsTheWindows()
{
    // The second row has a negative Y mean; the third has n 1 for both X and Y, so its SEMs have
    // no value.
    const QList<QStringList> rows = {{"10", "1", "4", "5", "0.5", "4"},
                                     {"12.5", "1.2", "6", "-2.5", "0.3", "8"},
                                     {"0.001", "0.0001", "1", "3", "1", "1"}};
    const auto store = std::make_unique<core::DataStore>();
    // Two decimals, matched by --decimals 2 in the run below.
    store->gDecimalPlaces = 2;
    // Takes the window's message boxes and records their texts instead of showing them.
    ScriptedDialogs dialogs;
    RatioStatsWindow window(dialogs, *store);
    window.Open();
    QByteArray input;
    for (const QStringList &row : rows) {
        for (int k = 0; k < row.size(); ++k)
            window.NumberEditField[k]->setText(row[k]);
        // Calculates the row; its results are stored, and the report is made from what was stored
        // after each.
        window.PushButton1->click();
        input += row.join(',').toUtf8() + '\n';
    }
    // No message was shown, so every row was taken, including the one with both n 1.
    QCOMPARE(dialogs.messages, QStringList());
    const reports::ReportText report = reports::TextReport(*store);
    const QByteArray saved = QByteArray::fromStdString(reports::FileHead(report.title) + report.body);

    // The rows go in as comma-separated lines on standard input, one calculation each.
    const Result result = RunTarvane({"two-variable", "--format", "report", "--decimals", "2"}, input);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, saved);
}

// Creates the application and runs every test slot of TestCommandLine.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
