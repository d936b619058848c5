/*
 * Turns the command-line arguments into an Options value and passes it to Run, or reports a usage
 * error with exit status 2. The order of steps matters. First, a closed standard input is noted
 * before anything opens a file. Next, the application object is created, since the parser reads
 * its arguments: a plot module's application when --plot appears, otherwise a QCoreApplication.
 * The parser then runs twice: once to find the command, and once more with that command's
 * description and file arguments. Each option is then checked and copied into Options, and --plot
 * also builds a plot writer that Run reaches through a pointer.
 */
#include "cli/commandline.h"

#include "cli/plotloader.h"
#include "commands/commands.h"
#include "commands/toolkitoptions.h"
#include "core/store.h"
#include "core/version.h"
#include "plotdata/plotrequest.h"
#include "tables/textlines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cli {

namespace {

// Every UsageError returns this status: Print keeps a nonzero status even when the message itself
// cannot be written.
constexpr int kUsageError = 2;

// Writes help or version text; a full disk or a closed pipe is an error, as it is for the results.
int Print(std::FILE *stream, const QString &text, int status)
{
    const QByteArray bytes = text.toLocal8Bit();
    // The text counts as written only if fwrite took every byte and the flush also succeeded,
    // since buffered bytes can still fail to reach the stream at fflush.
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
                             static_cast<std::size_t>(bytes.size()) &&
                         std::fflush(stream) == 0;
    if (!written) {
        std::fprintf(stderr, "tarvane: %s: %s\n", stream == stdout ? "standard output" : "standard error",
                     std::strerror(errno));
        // Turns a failure to print help or version text (status 0) into 1, so it is never reported
        // as success. An error status such as 2 is returned unchanged.
        return status == 0 ? 1 : status;
    }
    return status;
}

// Qt's help names the program by the path it was started with; the usage line names it as it is typed.
QString HelpText(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const QString started = QCoreApplication::arguments().value(0);
    const QString usage = QStringLiteral("Usage: ");
    // The replacement starts just after "Usage: " and covers the path's length. For example,
    // "Usage: /opt/bin/tarvane [options]" becomes "Usage: tarvane [options]". Text that does not
    // start this way is returned unchanged.
    if (text.startsWith(usage + started))
        text.replace(usage.size(), started.size(), QStringLiteral("tarvane"));
    return text;
}

int UsageError(const QString &problem, const QCommandLineParser &parser)
{
    // Prints the problem, a blank line, then the full help, all on standard error.
    return Print(stderr, QStringLiteral("tarvane: %1\n\n").arg(problem) + HelpText(parser), kUsageError);
}

// Standard input closed by the caller ("<&-"): the next file opened would take its number, and Qt opens
// some; put /dev/null there and remember, so that "-" says what is wrong.
bool TakeClosedStandardInput()
{
    // Only EBADF from F_GETFD means descriptor 0 is closed. Any other result, success included,
    // leaves things alone and reports false.
    if (::fcntl(0, F_GETFD) != -1 || errno != EBADF)
        return false;
    // open takes the lowest free descriptor, so it normally lands on 0 and stays open there. Any
    // other number is closed again. If the open fails, true is still returned.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null > 0)
        ::close(null);
    return true;
}

QString CommandsText()
{
    return QStringLiteral(
        "Commands:\n"
        "  combine       Combine mean, SEM, n rows into the mean, SEM and N of each data set\n"
        "  two-variable  X/Y, X*Y, X+Y and X-Y with SD and SEM from rows of mean, SEM, n of\n"
        "                X then of Y\n");
}

// Whether the arguments ask for a plot, which needs QGuiApplication rather than QCoreApplication; decided
// before the parser runs, since the application object must exist first.
bool MentionsPlot(int argc, char **argv)
{
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        // After "--", a "--plot" is a file name, so the scan stops there.
        if (argument == "--") // the rest are files
            return false;
        // Only these two spellings are recognised; RunCommandLine rejects any other spelling the
        // parser accepts.
        if (argument == "--plot" || argument.starts_with("--plot="))
            return true;
    }
    return false;
}

} // namespace

bool WantsCommandLine(int argc, char **argv)
{
    // Looks only at the arguments after the program name. The command line runs whenever
    // StartsWindows says the windows are not wanted.
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return !StartsWindows(arguments);
}

int RunCommandLine(int argc, char **argv)
{
    // Must come before the application object and any module loading, because either may open a
    // file that would take descriptor 0 and hide that it was closed.
    const bool standardInputClosed = TakeClosedStandardInput();
    // Only a plot loads its module and pays for the GUI library's start-up. A module that cannot be loaded
    // is said once the arguments are known to be right.
    const bool mentionsPlot = MentionsPlot(argc, argv);
    LoadedPlotModule plotModule;
    // The module is loaded only when MentionsPlot found --plot. If loading fails,
    // plotModule.module stays empty and the problem is kept for the report at the plot checks.
    if (mentionsPlot) {
        plotModule = LoadPlotModule();
        if (plotModule.module)
            plotModule.module->startApplication(argc, argv);
    }
    // A QCoreApplication is made here only when no plot module was loaded and given the arguments.
    // The static calls below and QCoreApplication::arguments() need an application object either
    // way.
    const std::unique_ptr<QCoreApplication> application =
        plotModule.module ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvane"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(core::kVersionText));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Combines means ± SEM and computes two-variable statistics from rows of numbers.\n"
                       "Without arguments, starts the calculator windows.\n\n") +
        CommandsText());
    // Not addHelpOption(): its --help-all lists Qt's own options, which the command line does not take.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays help on commandline options."));
    parser.addOption(helpOption);
    // addVersionOption supplies -v and --version. Whether they are honoured depends on which pass
    // sees them.
    const QCommandLineOption versionOption = parser.addVersionOption();
    // Both commands take the same options; declared before the first pass so that their values are not
    // taken for the command.
    const QCommandLineOption decimalsOption(
        QStringLiteral("decimals"),
        QStringLiteral("Decimals of the results: 0 to 4, or all (default %1).")
            .arg(core::kDefaultDecimalPlaces),
        QStringLiteral("0..4|all"), QString::number(core::kDefaultDecimalPlaces));
    const QCommandLineOption significantOption(
        QStringLiteral("significant"),
        QStringLiteral(
            "SEM and SD to N significant digits (1 to 6), each mean and interval limit at the last "
            "decimal place of its SEM; instead of --decimals."),
        QStringLiteral("N"));
    const QCommandLineOption ciOption(
        QStringLiteral("ci"),
        QStringLiteral("Level of the confidence interval of each combined mean, in percent (default 95)."),
        QStringLiteral("LEVEL"), QStringLiteral("95"));
    const QCommandLineOption ciLevelOption(
        QStringLiteral("ci-level"),
        QStringLiteral(
            "Level of the lower and upper limits read instead of an SEM, in percent (default 95)."),
        QStringLiteral("LEVEL"), QStringLiteral("95"));
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("table (default), tsv, or report: the bytes Save as text writes."),
        QStringLiteral("table|tsv|report"), QStringLiteral("table"));
    const QCommandLineOption columnsOption(
        QStringLiteral("columns"),
        QStringLiteral("Which column holds what, by header name or position from 1: mean=NAME,sem=3,n=4 "
                       "(sd= for SDs, lower= and upper= for confidence limits; mean_x, n_y ... for "
                       "two-variable)."),
        QStringLiteral("KEY=COLUMN,..."));
    const QCommandLineOption byOption(
        QStringLiteral("by"),
        QStringLiteral("The column that labels the rows (two or more: COLUMN,COLUMN labels \"A / B\"); rows "
                       "with one label form one data set."),
        QStringLiteral("COLUMN"));
    const QCommandLineOption ignoreOption(
        QStringLiteral("ignore"),
        QStringLiteral("Columns to leave out, by header name or position from 1: COLUMN,COLUMN."),
        QStringLiteral("COLUMN"));
    const QCommandLineOption quietOption(
        QStringLiteral("quiet"), QStringLiteral("Do not say on standard error how each table was read."));
    const QCommandLineOption headerOption(QStringLiteral("header"),
                                          QStringLiteral("The first line names the columns."));
    const QCommandLineOption noHeaderOption(QStringLiteral("no-header"),
                                            QStringLiteral("The first line is data."));
    const QCommandLineOption commaOption(
        QStringLiteral("decimal-comma"),
        QStringLiteral("\",\" is the decimal mark (\".\" may group thousands)."));
    const QCommandLineOption pointOption(
        QStringLiteral("decimal-point"),
        QStringLiteral("\".\" is the decimal mark (\",\" may group thousands)."));
    const QCommandLineOption plotOption(
        QStringLiteral("plot"),
        QStringLiteral("combine: also draw a forest plot of the entries and data sets to FILE (.svg, .pdf or "
                       ".png)."),
        QStringLiteral("FILE"));
    const QCommandLineOption barsOption(
        QStringLiteral("bars"),
        QStringLiteral(
            "The plot's intervals: ci, the confidence interval from t at --ci's level (default), or sem."),
        QStringLiteral("ci|sem"));
    const QCommandLineOption plotWidthOption(
        QStringLiteral("plot-width"),
        QStringLiteral("The plot's printed width in cm, 8 to 25: 17.5 (default) for a double column, 8.5 for "
                       "a single one."),
        QStringLiteral("CM"));
    const QCommandLineOption titleOption(
        QStringLiteral("title"),
        QStringLiteral("The plot's title (default: the inputs' file names; \"\" for none)."),
        QStringLiteral("TEXT"));
    // Options are added in this order, which is the order the help text lists them.
    parser.addOption(decimalsOption);
    parser.addOption(significantOption);
    parser.addOption(ciOption);
    parser.addOption(ciLevelOption);
    parser.addOption(formatOption);
    parser.addOption(plotOption);
    parser.addOption(barsOption);
    parser.addOption(plotWidthOption);
    parser.addOption(titleOption);
    parser.addOption(columnsOption);
    parser.addOption(byOption);
    parser.addOption(ignoreOption);
    parser.addOption(quietOption);
    parser.addOption(headerOption);
    parser.addOption(noHeaderOption);
    parser.addOption(commaOption);
    parser.addOption(pointOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("combine or two-variable"),
                                 QStringLiteral("<combine|two-variable>"));

    // First pass: only the command; its own options and files are known once it is.
    const QStringList arguments = QCoreApplication::arguments();
    // The first pass can fail on an unknown option or a missing value. Extra positional arguments
    // are still accepted, so files do not fail it.
    const bool parsed = parser.parse(arguments);
    const QStringList positional = parser.positionalArguments();
    // --version and --help are handled here only when there is no command; here --version wins
    // over --help. With a command they wait for the second pass.
    if (positional.isEmpty()) {
        if (parsed && parser.isSet(versionOption))
            return Print(stdout, QStringLiteral("tarvane %1\n").arg(QCoreApplication::applicationVersion()),
                         0);
        if (parsed && parser.isSet(helpOption))
            return Print(stdout, HelpText(parser), 0);
        // A failed parse reports Qt's error text. A successful parse without a command reports
        // that no command was given.
        return UsageError(parsed ? QStringLiteral("no command given") : parser.errorText(), parser);
    }
    const QString command = positional.first();
    Options options;
    if (command == QLatin1String("combine")) {
        options.command = Command::Combine;
    } else if (command == QLatin1String("two-variable")) {
        options.command = Command::TwoVariable;
    } else {
        // A misspelt command, such as "combin", stops here before the second pass.
        return UsageError(QStringLiteral("unknown command \"%1\"").arg(command), parser);
    }

    // Replaces the generic command argument with the chosen command's name, followed by the files,
    // so that "tarvane combine --help" shows a usage line and description for combine.
    parser.clearPositionalArguments();
    parser.setApplicationDescription(
        options.command == Command::Combine
            ? QStringLiteral(
                  "Reads rows of mean, SEM, n and writes the combined mean, SEM and N of each data\n"
                  "set, with its pooled SD and the confidence interval of its mean, and how far its\n"
                  "entries differ (Cochran's Q, its p, I2). An empty line or a line of asterisks\n"
                  "ends a data set; so does the end of a file.")
            : QStringLiteral(
                  "Reads rows of mean, SEM and n of X, then of Y, and writes X/Y, X*Y, X+Y and X-Y,\n"
                  "each with its SD and SEM. No value may be zero."));
    parser.addPositionalArgument(command, QStringLiteral("The command."), command);
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Files of rows, read in order; standard input when there are none or for \"-\"."),
        QStringLiteral("[FILE...]"));

    // The second pass parses the same arguments against the final option set. Its errors are the
    // ones reported from here on.
    if (!parser.parse(arguments))
        return UsageError(parser.errorText(), parser);
    // With a command, --help is checked before --version, the reverse of the order in the first
    // pass.
    if (parser.isSet(helpOption))
        return Print(stdout, HelpText(parser), 0);
    if (parser.isSet(versionOption))
        return Print(stdout, QStringLiteral("tarvane %1\n").arg(QCoreApplication::applicationVersion()), 0);

    const QStringList decimalsValues = parser.values(decimalsOption);
    // If the option is repeated, the last value wins; for example, "--decimals 1 --decimals 3"
    // gives 3.
    const QString decimals =
        decimalsValues.isEmpty() ? QString::number(core::kDefaultDecimalPlaces) : decimalsValues.last();
    options.decimalsGiven = parser.isSet(decimalsOption);
    // "all" leaves decimals empty. Otherwise only one character from 0 to 4 is accepted, so "10"
    // or "-1" is a usage error.
    if (decimals == QLatin1String("all")) {
        options.decimals.reset();
    } else if (decimals.size() == 1 && decimals[0] >= QLatin1Char('0') && decimals[0] <= QLatin1Char('4')) {
        options.decimals = decimals[0].digitValue();
    } else {
        return UsageError(QStringLiteral("--decimals must be 0 to 4 or all, not \"%1\"").arg(decimals),
                          parser);
    }

    if (parser.isSet(significantOption)) {
        const QString digits = parser.values(significantOption).last();
        // Accepts exactly one digit from 1 to 6. "7" and "12" are both rejected before the
        // conflict with --decimals is checked.
        if (digits.size() != 1 || digits[0] < QLatin1Char('1') || digits[0] > QLatin1Char('6'))
            return UsageError(QStringLiteral("--significant must be 1 to 6, not \"%1\"").arg(digits), parser);
        // Only an explicit --decimals conflicts. The default decimal places do not.
        if (parser.isSet(decimalsOption))
            return UsageError(QStringLiteral("--significant and --decimals exclude each other"), parser);
        options.significant = digits[0].digitValue();
    }
    // --ci sets the level of the combined intervals that are written, and --ci-level sets the
    // level of the limits that are read. Both use the same bounds and the last value given.
    for (const auto &[option, level] :
         {std::pair{&ciOption, &options.ciLevel}, {&ciLevelOption, &options.inputCiLevel}}) {
        const QStringList values = parser.values(*option);
        if (values.isEmpty())
            continue;
        // Close enough to 0 or 100 the t quantile is not a number (4.9e-324 wrote NaN limits); a millionth of
        // a percent from either end is beyond any level in use.
        constexpr double kLowest = 0.000001;
        constexpr double kHighest = 99.999999;
        bool number = false;
        *level = values.last().toDouble(&number);
        // The negated range test also rejects NaN, because every comparison with NaN is false. For
        // example, "100" and "0" fail, while "99.9" passes.
        if (!number || !(*level >= kLowest && *level <= kHighest))
            return UsageError(
                QStringLiteral("--%1 must be a percentage from 0.000001 to 99.999999, not \"%2\"")
                    .arg(option->names().first(), values.last()),
                parser);
    }

    const QStringList formatValues = parser.values(formatOption);
    const QString format = formatValues.isEmpty() ? QStringLiteral("table") : formatValues.last();
    if (format == QLatin1String("table")) {
        options.format = OutputFormat::Table;
    } else if (format == QLatin1String("tsv")) {
        options.format = OutputFormat::Tsv;
    } else if (format == QLatin1String("report")) {
        options.format = OutputFormat::Report;
    } else {
        return UsageError(QStringLiteral("--format must be table, tsv or report, not \"%1\"").arg(format),
                          parser);
    }
    // Uses isSet, so even an explicit "--ci 95" is refused for two-variable.
    if (parser.isSet(ciOption) && options.command == Command::TwoVariable)
        return UsageError(QStringLiteral("--ci is for combine: two-variable writes no interval"), parser);
    if (options.significant && options.format == OutputFormat::Report)
        return UsageError(QStringLiteral("--significant and --format report exclude each other"), parser);

    if (parser.isSet(headerOption) && parser.isSet(noHeaderOption))
        return UsageError(QStringLiteral("--header and --no-header exclude each other"), parser);
    // When neither flag is given, options.header keeps its Options default; the decimal mark below
    // works the same way.
    if (parser.isSet(headerOption))
        options.header = tables::HeaderRule::Present;
    else if (parser.isSet(noHeaderOption))
        options.header = tables::HeaderRule::Absent;
    if (parser.isSet(commaOption) && parser.isSet(pointOption))
        return UsageError(QStringLiteral("--decimal-comma and --decimal-point exclude each other"), parser);
    if (parser.isSet(commaOption))
        options.mark = tables::MarkRule::Comma;
    else if (parser.isSet(pointOption))
        options.mark = tables::MarkRule::Point;
    const tables::Layout layout =
        options.command == Command::Combine ? tables::Layout::Combine : tables::Layout::TwoVariable;
    // Unlike most options, repeated --columns values add up: "--columns mean=1 --columns sem=2"
    // gives both choices. The layout decides which keys ParseColumnChoices accepts.
    for (const QString &value : parser.values(columnsOption)) {
        std::string error;
        const auto choices = tables::ParseColumnChoices(value.toStdString(), layout, error);
        if (!choices)
            return UsageError(QString::fromStdString(error), parser);
        options.columns.insert(options.columns.end(), choices->begin(), choices->end());
    }
    if (parser.isSet(byOption)) {
        std::string error;
        // parser.value returns the last --by only, whereas repeated --ignore values below are all
        // appended.
        const auto names = tables::ParseColumnList(parser.value(byOption).toStdString(), "--by", error);
        if (!names)
            return UsageError(QString::fromStdString(error), parser);
        options.labelColumns = *names;
    }
    for (const QString &value : parser.values(ignoreOption)) {
        std::string error;
        const auto names = tables::ParseColumnList(value.toStdString(), "--ignore", error);
        if (!names)
            return UsageError(QString::fromStdString(error), parser);
        options.ignoredColumns.insert(options.ignoredColumns.end(), names->begin(), names->end());
    }
    options.quiet = parser.isSet(quietOption);
    options.inputCiLevelGiven = parser.isSet(ciLevelOption);
    options.standardInputClosed = standardInputClosed;

    // Drops the command name, which is the first positional argument. encodeName then turns each
    // name into the local file-name encoding.
    const QStringList files = parser.positionalArguments().mid(1);
    for (const QString &file : files)
        options.files.push_back(QFile::encodeName(file).toStdString());

    std::unique_ptr<PlotWriter> plotWriter;
    // Options that only serve a plot are refused without --plot, even for two-variable, before the
    // plot itself is checked.
    for (const QCommandLineOption *option : {&barsOption, &plotWidthOption, &titleOption}) {
        if (parser.isSet(*option) && !parser.isSet(plotOption))
            return UsageError(QStringLiteral("--%1 is for --plot").arg(option->names().first()), parser);
    }
    if (parser.isSet(plotOption)) {
        if (options.command != Command::Combine)
            return UsageError(QStringLiteral("--plot is for combine"), parser);
        const QString file = parser.values(plotOption).last();
        // The format comes from the file's ending; anything other than .svg, .pdf or .png is a
        // usage error.
        const auto fileFormat = plot::FileFormatOf(file.toStdString());
        if (!fileFormat)
            return UsageError(
                QStringLiteral("--plot FILE must end in .svg, .pdf or .png, not \"%1\"").arg(file), parser);
        const QString bars =
            parser.isSet(barsOption) ? parser.values(barsOption).last() : QStringLiteral("ci");
        if (bars != QLatin1String("ci") && bars != QLatin1String("sem"))
            return UsageError(QStringLiteral("--bars must be ci or sem, not \"%1\"").arg(bars), parser);
        plot::PlotRequest request;
        if (parser.isSet(plotWidthOption)) {
            const QString text = parser.values(plotWidthOption).last();
            bool number = false;
            const double widthCm = text.toDouble(&number);
            // The negated range test also rejects a NaN width; the bounds come from
            // plot::kNarrowestCm and plot::kWidestCm.
            if (!number || !(widthCm >= plot::kNarrowestCm && widthCm <= plot::kWidestCm))
                return UsageError(QStringLiteral("--plot-width must be %1 to %2 (cm), not \"%3\"")
                                      .arg(plot::kNarrowestCm)
                                      .arg(plot::kWidestCm)
                                      .arg(text),
                                  parser);
            request.widthCm = widthCm;
        }
        if (parser.isSet(titleOption))
            request.title = parser.values(titleOption).last().toStdString();
        // Only if the parser took a spelling of --plot that MentionsPlot does not know.
        if (!mentionsPlot)
            return UsageError(QStringLiteral("--plot must be given as --plot FILE or --plot=FILE"), parser);
        // A module that failed to load is reported only after every argument has checked out. It
        // exits with status 1 and no help text, since the arguments were right.
        if (!plotModule.module)
            return Print(stderr,
                         QStringLiteral("tarvane: %1: the plot cannot be drawn: %2\n")
                             .arg(file, QString::fromLocal8Bit(plotModule.problem)),
                         1);
        // The plot must not replace what it is drawn from; standard input ("-", or no files) is a file too
        // when it is redirected from one.
        QStringList inputs = files;
        // removeAll returns how many "-" it removed, and each of them, or an empty file list,
        // becomes a single "/dev/stdin" at the end. For example, {"a.txt", "-"} gives {"a.txt",
        // "/dev/stdin"}.
        if (inputs.removeAll(QStringLiteral("-")) > 0 || files.isEmpty())
            inputs.append(QStringLiteral("/dev/stdin"));
        request.path = file.toStdString();
        request.format = *fileFormat;
        request.bars = bars == QLatin1String("sem") ? plot::Bars::Sem : plot::Bars::Confidence;
        for (const QString &input : inputs)
            request.inputs.push_back(input.toStdString());
        // plotWriter owns the writer until the function returns. options.plot is a plain pointer
        // to it, valid while Run uses it.
        plotWriter = plotModule.module->writer(request);
        options.plot = plotWriter.get();
    }

    // Standard input is read through descriptor 0, which may be the /dev/null that
    // TakeClosedStandardInput put there; options.standardInputClosed tells Run that this happened.
    tables::DescriptorSource standardInput(0);
    return Run(options, standardInput, stdout, stderr);
}

} // namespace cli
