#include "cli/commandline.h"

#include "cli/commands.h"
#include "core/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <string_view>
#include <vector>

namespace cli {

namespace {

constexpr int kUsageError = 2;

void Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

int UsageError(const QString &problem, const QCommandLineParser &parser)
{
    Print(stderr, QStringLiteral("tarvane: %1\n\n").arg(problem) + parser.helpText());
    return kUsageError;
}

QString CommandsText()
{
    return QStringLiteral(
        "Commands:\n"
        "  combine       Combine mean, SEM, n rows into the mean, SEM and N of each data set\n"
        "  two-variable  X/Y, X*Y, X+Y and X-Y with SD and SEM from rows of mean, SEM, n of\n"
        "                X then of Y\n");
}

} // namespace

bool WantsCommandLine(int argc, char **argv)
{
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return !StartsWindows(arguments);
}

int RunCommandLine(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvane"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(core::kVersionText));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Combines means ± SEM and computes two-variable statistics from rows of numbers.\n"
                       "Without arguments, starts the calculator windows.\n\n") +
        CommandsText());
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    // Both commands take the same options; declared before the first pass so that their values are not
    // taken for the command.
    const QCommandLineOption decimalsOption(
        QStringLiteral("decimals"), QStringLiteral("Decimals of the results: 0 to 4, or all (default 3)."),
        QStringLiteral("0..4|all"), QStringLiteral("3"));
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("table (default), tsv, or report: the bytes Save as text writes."),
        QStringLiteral("table|tsv|report"), QStringLiteral("table"));
    parser.addOption(decimalsOption);
    parser.addOption(formatOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("combine or two-variable"),
                                 QStringLiteral("<combine|two-variable>"));

    // First pass: only the command; its own options and files are known once it is.
    const QStringList arguments = QCoreApplication::arguments();
    const bool parsed = parser.parse(arguments);
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        if (parser.isSet(versionOption)) {
            Print(stdout, QStringLiteral("tarvane %1\n").arg(QCoreApplication::applicationVersion()));
            return 0;
        }
        if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
            Print(stdout, parser.helpText());
            return 0;
        }
        return UsageError(parsed ? QStringLiteral("no command given") : parser.errorText(), parser);
    }
    const QString command = positional.first();
    Options options;
    if (command == QLatin1String("combine")) {
        options.command = Command::Combine;
    } else if (command == QLatin1String("two-variable")) {
        options.command = Command::TwoVariable;
    } else {
        return UsageError(QStringLiteral("unknown command \"%1\"").arg(command), parser);
    }

    parser.clearPositionalArguments();
    parser.setApplicationDescription(
        options.command == Command::Combine
            ? QStringLiteral(
                  "Reads rows of mean, SEM, n and writes the combined mean, SEM and N of each data\n"
                  "set. An empty line or a line of asterisks ends a data set; so does the end of\n"
                  "a file.")
            : QStringLiteral(
                  "Reads rows of mean, SEM and n of X, then of Y, and writes X/Y, X*Y, X+Y and X-Y,\n"
                  "each with its SD and SEM. No value may be zero."));
    parser.addPositionalArgument(command, QStringLiteral("The command."), command);
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Files of rows, read in order; standard input when there are none or for \"-\"."),
        QStringLiteral("[FILE...]"));

    if (!parser.parse(arguments))
        return UsageError(parser.errorText(), parser);
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        Print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(versionOption)) {
        Print(stdout, QStringLiteral("tarvane %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }

    const QStringList decimalsValues = parser.values(decimalsOption);
    const QString decimals = decimalsValues.isEmpty() ? QStringLiteral("3") : decimalsValues.last();
    if (decimals == QLatin1String("all")) {
        options.decimals.reset();
    } else if (decimals.size() == 1 && decimals[0] >= QLatin1Char('0') && decimals[0] <= QLatin1Char('4')) {
        options.decimals = decimals[0].digitValue();
    } else {
        return UsageError(QStringLiteral("--decimals must be 0 to 4 or all, not \"%1\"").arg(decimals),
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

    const QStringList files = parser.positionalArguments().mid(1);
    for (const QString &file : files)
        options.files.push_back(QFile::encodeName(file).toStdString());
    return Run(options, stdin, stdout, stderr);
}

} // namespace cli
