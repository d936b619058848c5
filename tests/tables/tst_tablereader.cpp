// The tables reader without a process: the lines of a text in every encoding and line end, the numbers
// of a field under either decimal mark, whole tables as R, pandas and spreadsheets write them and the
// reports this program saves, read to their rows and dataset ends, or refused with the line, field and
// message a user sees.
#include "core/numbertext.h"
#include "tables/fieldsplitter.h"
#include "tables/numberfield.h"
#include "tables/tablereader.h"
#include "tables/textlines.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Registers these reader enums as metatypes so QTest data tables can hold them as columns and
// QFETCH can take them back out in the test slots.
Q_DECLARE_METATYPE(tables::TextProblem)
Q_DECLARE_METATYPE(tables::Layout)
Q_DECLARE_METATYPE(tables::DecimalMark)

namespace {

// Rows as "mean sem n" (six values for two variables), "[label]" before them, "sd:" when the SEM came
// from an SD, "ci:" when from confidence limits (then each SEM at 9 decimals); "/" for the end of a
// dataset, once however often it comes.
class Recorder : public tables::RowSink
{
public:
    // Builds one event line per row: the label in brackets, then the prefixes, then mean, SEM and
    // n of each variable read. For example, a row labelled A with mean 10, an SEM of 1.25 taken
    // from an SD and n 4 gives "[A] sd:10 1.25 4".
    void row(const tables::TableRow &row) override
    {
        // Holds only the label and the prefixes; the values are joined after it with single
        // spaces.
        QString text;
        if (row.label)
            text += '[' + QString::fromStdString(std::string(*row.label)) + "] ";
        // Both variables sit in one array so the loop below can take just the first m_variables of
        // them: X alone for combined means, X then Y for two variables.
        const tables::Measurement *const variables[] = {&row.x, &row.y};
        // The "sd:" prefix follows X's SEM source alone, while "ci:" below is written when either
        // variable's SEM came from confidence limits.
        if (row.x.semFrom == tables::SemSource::Sd)
            text += "sd:";
        if (row.x.semFrom == tables::SemSource::Ci || row.y.semFrom == tables::SemSource::Ci)
            text += "ci:";
        QStringList values;
        // m_variables is 1 or 2, so a row gives three or six values.
        for (std::size_t k = 0; k < m_variables; ++k) {
            const tables::Measurement &measured = *variables[k];
            // Each variable gives its mean, SEM and n in that order, so the expected strings in
            // the tables read "mean sem n" and, for two variables, X's three before Y's.
            for (const tables::RowValue *value : {&measured.mean, &measured.sem, &measured.n}) {
                // Only an SEM computed from confidence limits is written at nine fixed decimals,
                // so it can be matched against reference values rounded the same way, as in "ci:10
                // 1.000000000 4". Every other value goes through RealText.
                const bool fromCi = value == &measured.sem && measured.semFrom == tables::SemSource::Ci;
                values << QString::fromStdString(fromCi
                                                     ? core::FormatDecimal(value->value, "######.000000000")
                                                     : core::RealText(value->value));
            }
        }
        // An event is compared as a whole string, so the label, prefix and values must all agree
        // at once.
        events << text + values.join(' ');

        // Everything a sink can see of the row, to compare the two ways of reading it.
        QString whole = QStringLiteral("%1 mark %2 label %3:")
                            .arg(row.line)
                            .arg(int(row.mark))
                            .arg(row.label ? QString::fromStdString(std::string(*row.label)) : "none");
        // The trace always takes both X and Y, even when only X is in the events. This lets the
        // one-pass read and the field-by-field read be compared on everything a sink is given.
        for (const tables::Measurement *measured : variables) {
            whole += QStringLiteral(" from %1").arg(int(measured->semFrom));
            // Each value is written as its 64-bit pattern in 16 hex digits, with the field number
            // and the raw field text after it. Two reads therefore match only when they agree bit
            // for bit and came from the same field, not just when they print alike.
            for (const tables::RowValue *value : {&measured->mean, &measured->sem, &measured->n})
                whole += QStringLiteral(" %1@%2\"%3\"")
                             .arg(std::bit_cast<quint64>(value->value), 16, 16, QLatin1Char('0'))
                             .arg(value->field)
                             .arg(QString::fromStdString(std::string(value->text)));
        }
        // The trace keeps every row in order, including ones whose events happen to read the same.
        trace << whole;
    }
    // Collapses repeated dataset ends into one "/" and never writes one before the first row. A
    // run of blank lines, or a blank line followed by asterisks, therefore shows as a single end.
    void datasetEnd(tables::DatasetEnd why) override
    {
        // The check on the last event makes a second end in a row add nothing to the events, while
        // the trace below still records it.
        if (!events.isEmpty() && events.last() != "/")
            events << "/";
        // The trace takes every end with its reason as a number, so the two reading paths must end
        // datasets at the same places and for the same reasons.
        trace << QStringLiteral("end %1").arg(int(why));
    }

    // Set by ReadOneWay from the layout before reading; the default of 1 reads only X.
    std::size_t m_variables = 1; // 2 for two variables
    // Rows and "/" as the test tables expect them.
    QStringList events;
    // The complete record the two reads are compared by; tests never look at it otherwise.
    QStringList trace; // every row and dataset end as they came
};

// What one read of a table gives a test: the events handed on before it stopped, and its error if
// it stopped on one.
struct Outcome
{
    QStringList events;
    // The field part is 0 when the error concerns a whole line or the header, as in "3:0: 4
    // fields, expected 3: mean, sem, n".
    QString error; // "line:field: message", empty when read
};

// Reads the bytes once with the given options into a fresh Recorder. It returns the events and any
// error, and hands back the full trace through the out parameter so Read can compare two runs.
Outcome ReadOneWay(const QByteArray &bytes, const tables::ReadOptions &options, QStringList &trace)
{
    // The source is built over a view of the QByteArray, so the bytes must outlive the read; they
    // do, since the caller holds them for the whole call.
    tables::MemorySource source(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    tables::TextLines lines(source);
    Recorder recorder;
    // Combine reads one variable; every other layout is read as two variables, X then Y.
    recorder.m_variables = options.layout == tables::Layout::Combine ? 1 : 2;
    Outcome outcome;
    try {
        // ReadTable hands rows and dataset ends to the recorder as it goes and throws ReadError
        // when it refuses the text. Rows handed on before the throw stay recorded.
        const tables::TableFacts facts = tables::ReadTable(lines, options, recorder);
        // The facts the reader returns go into the trace too, so the two reading paths must agree
        // on whether the table was labelled and on how it was read.
        recorder.trace << QStringLiteral("labelled %1, read as: %2")
                              .arg(facts.labelled)
                              .arg(QString::fromStdString(facts.reading));
    } catch (const tables::ReadError &error) {
        outcome.error =
            QStringLiteral("%1:%2: ").arg(error.line()).arg(error.field()) +
            (error.field() > 0 ? '"' + QString::fromStdString(error.fieldText()) + "\" " : QString()) +
            QString::fromStdString(error.commandLineText());
    }
    // Events are kept even when the read failed, so a test can check which rows came out before
    // the refusal.
    outcome.events = recorder.events;
    // The trace is handed back even on an error, so both paths are compared up to the point where
    // they stopped.
    trace = recorder.trace;
    return outcome;
}

// Reads the bytes, and again with every line read field by field: the one-pass reading of the common
// lines must hand on the very same rows and dataset ends, or stop with the same error.
Outcome Read(const QByteArray &bytes, const tables::ReadOptions &options)
{
    // The first read uses the caller's options as they are, normally with the one-pass reading of
    // common rows.
    QStringList fastTrace;
    const Outcome outcome = ReadOneWay(bytes, options, fastTrace);
    tables::ReadOptions general = options;
    // Turning fastRows off makes every line go through the general field-by-field path, giving the
    // reference the first read must match.
    general.fastRows = false;
    QStringList generalTrace;
    const Outcome generalOutcome = ReadOneWay(bytes, general, generalTrace);
    // QTest::qFail is called directly because the QFAIL macro returns without a value, which this
    // function returning an Outcome cannot do. The test is marked failed and the first outcome is
    // still returned.
    if (fastTrace != generalTrace || outcome.error != generalOutcome.error)
        QTest::qFail(
            qPrintable(
                QStringLiteral("read in one pass and field by field, the rows differ:\n%1\n%2\n"
                               "against\n%3\n%4")
                    .arg(fastTrace.join('\n'), outcome.error, generalTrace.join('\n'), generalOutcome.error)),
            __FILE__, __LINE__);
    // The caller gets the one-pass outcome; the field-by-field one served only for the comparison.
    return outcome;
}

// Options as the command line gives them: "--by group", "--ignore weight", "--columns mean=a,sem=b,n=c".
tables::ReadOptions OptionsOf(const QString &line)
{
    // Starts from default options, so anything the line does not name keeps the reader's default.
    tables::ReadOptions options;
    // Words are taken as flag and value pairs: "--by group --ignore weight" gives two pairs.
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    // Stepping by two while a value follows means a last flag without a value is ignored, and so
    // is any flag other than the three below.
    for (qsizetype k = 0; k + 1 < words.size(); k += 2) {
        const std::string value = words[k + 1].toStdString();
        std::string problem;
        // value() assumes the expected file's options parse; one that does not throws
        // std::bad_optional_access instead of reporting the problem text.
        if (words[k] == "--by")
            options.labelColumns = tables::ParseColumnList(value, "--by", problem).value();
        else if (words[k] == "--ignore")
            options.ignoredColumns = tables::ParseColumnList(value, "--ignore", problem).value();
        else if (words[k] == "--columns")
            options.columns = tables::ParseColumnChoices(value, tables::Layout::Combine, problem).value();
    }
    return options;
}

// The events as the fixtures' expected.txt writes them: "sd: " with a space, no "/" at the end.
QStringList FixtureEvents(QStringList events)
{
    // Drops just one trailing "/", the end of the last dataset, which the expected file does not
    // write.
    if (!events.isEmpty() && events.last() == "/")
        events.removeLast();
    // Adds the space the expected file puts after a prefix: "[A] sd:10 1.25 4" becomes "[A] sd: 10
    // 1.25 4".
    for (QString &event : events)
        event.replace(QLatin1String("sd:"), QLatin1String("sd: "))
            .replace(QLatin1String("ci:"), QLatin1String("ci: "));
    return events;
}

// A file of data/, written by the program itself or by another.
QByteArray Fixture(const char *name)
{
    // TARVANE_FIXTURES is the build's path to the data folder; the name is appended after a slash.
    QFile file(QStringLiteral(TARVANE_FIXTURES "/") + QLatin1String(name));
    // A missing fixture stops the whole test run through qFatal, since the data tables cannot be
    // built without it.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", name);
    return file.readAll();
}

// `report` with `text` put before `before`.
QByteArray Inserted(QByteArray report, const QByteArray &before, const QByteArray &text)
{
    // Finds only the first occurrence of `before`, so the text goes ahead of the first place it
    // appears.
    const qsizetype at = report.indexOf(before);
    // A marker missing from the report stops the run, since the row would otherwise test an
    // unchanged report.
    if (at < 0)
        qFatal("not in the report: %s", before.constData());
    // The report was taken by value, so inserting changes only this copy and the fixture read by
    // the caller stays as it was.
    return report.insert(at, text);
}

} // namespace

// Each _data slot fills the rows for the slot of the same name, which QTest then runs once per
// row.
class TestTableReader : public QObject
{
    Q_OBJECT

private slots:
    void textLines_data();
    void textLines();
    void fields_data();
    void fields();
    void refusedFields_data();
    void refusedFields();
    void separatorOfAFile_data();
    void separatorOfAFile();
    void numbers_data();
    void numbers();
    void valuesAsFromChars_data();
    void valuesAsFromChars();
    void tables_data();
    void tables();
    void exportedLayouts_data();
    void exportedLayouts();
    void longUndecidedStretch();
    void longLabelledStretch_data();
    void longLabelledStretch();
    void cancelled_data();
    void cancelled();
    void longInterleavedStretch();
};

// Each row gives raw bytes and what TextLines must make of them: the lines it hands out, the
// problem it stops on, the line of that problem, and the encoding it reports.
void TestTableReader::textLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<tables::TextProblem>("problem");
    // Compared only when the problem is not None and this is above 0. Rows that stop before any
    // line is counted give 0.
    QTest::addColumn<int>("problemLine");
    QTest::addColumn<QString>("encoding"); // as read by the end; not compared when empty

    using enum tables::TextProblem;
    // No bytes at all gives no lines, no problem, and UTF-8 as the encoding.
    QTest::newRow("empty") << QByteArray() << QStringList{} << None << 0 << "UTF-8";
    // A mark with nothing after it gives no lines but still names the encoding with its mark.
    QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{} << None << 0
                                     << "UTF-8 with BOM";
    QTest::newRow("UTF-8 mark, CRLF") << QByteArray("\xEF\xBB\xBF"
                                                    "a\r\nb\r\n")
                                      << QStringList{"a", "b"} << None << 0 << "UTF-8 with BOM";
    // Only a mark at the very start is taken as one; the same bytes later are kept as part of the
    // line's text.
    QTest::newRow("a mark after the start is a character")
        << QByteArray("a\n\xEF\xBB\xBF"
                      "b\n")
        << QStringList{"a", QString::fromUtf8("\xEF\xBB\xBF"
                                              "b")}
        << None << 0 << "UTF-8";
    // A CR followed by another CR ends one line and then an empty one, which gives six lines. The
    // last line counts although nothing ends it.
    QTest::newRow("LF, CRLF and CR-only mixed, no final end")
        << QByteArray("a\nb\r\nc\rd\r\re") << QStringList{"a", "b", "c", "d", "", "e"} << None << 0
        << "UTF-8";
    // Three line ends give three empty lines; a final end does not start a fourth.
    QTest::newRow("empty lines") << QByteArray("\n\r\n\n") << QStringList{"", "", ""} << None << 0 << "UTF-8";
    // The explicit length keeps the NUL bytes, which the char-pointer constructor would stop at.
    // The last four bytes form one character through a surrogate pair.
    QTest::newRow("UTF-16LE with mark, CRLF, a character beyond the BMP")
        << QByteArray("\xFF\xFE"
                      "a\0\t\0\xB1\0\r\0\n\0"
                      "\x3D\xD8\x00\xDE",
                      16)
        << QStringList{QString::fromUtf8("a\t\xC2\xB1"), QString::fromUtf8("\xF0\x9F\x98\x80")} << None << 0
        << "UTF-16LE";
    // A UTF-16 mark alone gives no lines but settles the encoding.
    QTest::newRow("UTF-16 mark only") << QByteArray("\xFF\xFE") << QStringList{} << None << 0 << "UTF-16LE";
    // Big-endian is told from its own mark. The explicit length of 8 keeps the zero bytes.
    QTest::newRow("UTF-16BE with mark")
        << QByteArray("\xFE\xFF\0x\0\n\0y", 8) << QStringList{"x", "y"} << None << 0 << "UTF-16BE";
    QTest::newRow("UTF-16 with an odd byte at the end") << QByteArray("\xFF\xFE"
                                                                      "a\0\n\0b",
                                                                      7)
                                                        << QStringList{"a"} << NotUtf16 << 2 << "UTF-16LE";
    // A surrogate with no partner is refused as not UTF-16 on the line it starts.
    QTest::newRow("UTF-16 with a lone surrogate") << QByteArray("\xFF\xFE"
                                                                "a\0\n\0\x00\xDC",
                                                                8)
                                                  << QStringList{"a"} << NotUtf16 << 2 << "UTF-16LE";
    // Without a mark, the encoding is taken from where the zero bytes fall. The explicit length of
    // 20 keeps them.
    QTest::newRow("UTF-16LE without a mark, CRLF, a character past Latin-1")
        << QByteArray("m\0e\0a\0n\0\t\0\xB5\0\r\0\n\0"
                      "1\0\xAC\x20",
                      20)
        << QStringList{QStringLiteral(u"mean\t\u00B5"), QStringLiteral(u"1\u20AC")} << None << 0
        << "UTF-16LE";
    // "\000" is written in full because "\0" followed by the digit 1 would be read as a single
    // octal escape.
    QTest::newRow("UTF-16BE without a mark")
        << QByteArray("\0m\0e\0a\0n\0\n\0001", 12) << QStringList{"mean", "1"} << None << 0 << "UTF-16BE";
    QTest::newRow("UTF-16 without a mark, an odd byte at the end")
        << QByteArray("a\0\n\0b\0c\0\n\0d", 11) << QStringList{"a", "bc"} << NotUtf16 << 3 << "UTF-16LE";
    // Four bytes are too few to settle on UTF-16 without a mark, so they are refused as not text
    // and nothing is given. The empty encoding leaves that column uncompared.
    QTest::newRow("UTF-16 without a mark, too short to tell")
        << QByteArray("1\0,\0", 4) << QStringList{} << NotText << 0 << "";
    // Spreadsheet files are told apart from other binary by their opening bytes, and reported as a
    // Workbook problem.
    QTest::newRow("xlsx or ods: zip")
        << QByteArray("PK\x03\x04\x14\0\0\0", 8) << QStringList{} << Workbook << 0 << "";
    QTest::newRow("xls: OLE") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") << QStringList{} << Workbook
                              << 0 << "";
    // An image is refused as not text from its opening bytes, before any line is given.
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n") << QStringList{} << NotText << 0 << "";
    // The opening line of a PDF passes as ASCII, yet the whole file is refused as not text.
    QTest::newRow("PDF") << QByteArray("%PDF-1.7\n") << QStringList{} << NotText << 0 << "";
    // A NUL inside the first block refuses the file before any line is handed out, even the
    // complete "1,2,3" before it. The length of 8 keeps the NUL.
    QTest::newRow("NUL bytes in the first block")
        << QByteArray("1,2,3\n1\0", 8) << QStringList{} << NotText << 0 << "";
    // Every second byte zero, as in UTF-16, but as numbers stored in binary: among them control characters,
    // so nothing is given, not even the line that comes before the first of them.
    QTest::newRow("16-bit numbers") << QByteArray("1\0\n\0002\0\x01\0\x02\0", 10) << QStringList{} << NotText
                                    << 0 << "";
    // Past the first block, a NUL is found on its line.
    QTest::newRow("NUL bytes on line 12001") << QByteArray("1,2,3\n").repeated(12000) + QByteArray("1\0", 2)
                                             << QStringList(12000, "1,2,3") << NotText << 12001 << "UTF-8";
    // Bytes that are not UTF-8 and carry no control character are read as Windows-1252 and handed
    // out converted to UTF-8.
    QTest::newRow("Windows-1252 header and label")
        << QByteArray("Gr\xF6\xDF"
                      "e (\xB5m);n\r\n\xDC"
                      "berstand;3\r\n")
        << QStringList{QStringLiteral(u"Gr\u00F6\u00DFe (\u00B5m);n"), QStringLiteral(u"\u00DCberstand;3")}
        << None << 0 << "Windows-1252";
    // The first block ends inside the line that is not UTF-8; the lines before it are given as read.
    QTest::newRow("ASCII lines, then Windows-1252 across the first block's end")
        << QByteArray("1,2,3\n").repeated(10922) + QByteArray("\x80"
                                                              "5 \x96 \x93x\x94 \xB5\r\n4")
        << QStringList(10922, "1,2,3") +
               QStringList{QStringLiteral(u"\u20AC5 \u2013 \u201Cx\u201D \u00B5"), "4"}
        << None << 0 << "Windows-1252";
    QTest::newRow("Windows-1252 with a byte it leaves undefined")
        << QByteArray("a\n\xB5\n\x81\n") << QStringList{"a", QStringLiteral(u"\u00B5")} << NotUtf8 << 3
        << "Windows-1252";
    QTest::newRow("Windows-1252, an undefined byte after a CR")
        << QByteArray("\xB5\r\x8D") << QStringList{QStringLiteral(u"\u00B5")} << NotUtf8 << 2
        << "Windows-1252";
    QTest::newRow("Windows-1252 with a control character")
        << QByteArray("a\n\xB5\x01\n") << QStringList{"a"} << NotText << 2 << "Windows-1252";
    // Once a line has held UTF-8 beyond ASCII, a later byte that is not UTF-8 stops the reading
    // with NotUtf8 rather than switching to Windows-1252.
    QTest::newRow("UTF-8 lines, then a byte that is not UTF-8")
        << QByteArray("a\n\xC2\xB5m\nb\n\xB5m\n") << QStringList{"a", QStringLiteral(u"\u00B5m"), "b"}
        << NotUtf8 << 4 << "UTF-8";
    QTest::newRow("UTF-8 and not UTF-8 on one line")
        << QByteArray("\xC2\xB5m \xB5m\n") << QStringList{} << NotUtf8 << 1 << "UTF-8";
    // After a UTF-8 mark, a byte that is not UTF-8 is an error, not a switch to Windows-1252.
    QTest::newRow("UTF-8 mark, then a byte that is not UTF-8")
        << QByteArray("\xEF\xBB\xBF"
                      "a\n\xB5\n")
        << QStringList{"a"} << NotUtf8 << 2 << "UTF-8 with BOM";
    // An overlong form is refused like any other invalid UTF-8, and the line before it is still
    // given.
    QTest::newRow("overlong UTF-8 after UTF-8")
        << QByteArray("\xC3\xA9\n\xC0\xAF\n") << QStringList{QStringLiteral(u"\u00E9")} << NotUtf8 << 2
        << "UTF-8";
    // Long lines are looked at eight bytes at a time.
    QTest::newRow("tabs, DEL's neighbours and UTF-8 in long lines")
        << QByteArray("10.5\t1.25\t4\t~ \xC2\xB1 0.5\n12345678\xE2\x88\x92"
                      "12345678\n")
        << QStringList{QString::fromUtf8("10.5\t1.25\t4\t~ \xC2\xB1 0.5"),
                       QString::fromUtf8("12345678\xE2\x88\x92"
                                         "12345678")}
        << None << 0 << "UTF-8";
    // Checks that CRLF and lone CR ends are found in the eight-byte scan too, including a 16-byte
    // line and an empty last line.
    QTest::newRow("CRLF and CR-only ends of long lines")
        << QByteArray("10.5,1.25,4\r\n12.5;2.5;9\r1234567812345678\r\n\r\n")
        << QStringList{"10.5,1.25,4", "12.5;2.5;9", "1234567812345678", ""} << None << 0 << "UTF-8";
    // A control character in the middle of a long line is found by the eight-byte scan, and the
    // line is refused as not text.
    QTest::newRow("a control character inside a long line")
        << QByteArray("10.5,1.25,4\n10.5,1.25\x1F,4\n") << QStringList{"10.5,1.25,4"} << NotText << 2
        << "UTF-8";
    // DEL is treated as a control character: the line holding it is refused and only the line
    // before it is given.
    QTest::newRow("DEL inside a long line") << QByteArray("10.5,1.25,4\n12345678\x7F"
                                                          "1234567\n")
                                            << QStringList{"10.5,1.25,4"} << NotText << 2 << "UTF-8";
    // A byte above ASCII in a line that is otherwise ASCII moves the reading to Windows-1252; it
    // is not an error.
    QTest::newRow("a byte above ASCII in a long line of ASCII: Windows-1252")
        << QByteArray("12345678\x80"
                      "1234567\n")
        << QStringList{QStringLiteral(u"12345678\u20AC1234567")} << None << 0 << "Windows-1252";
    // Exactly as long as the line limit allows.
    const QByteArray longest(int(tables::TextLines::kMaxLine), '1');
    // A line of exactly the limit is accepted and handed out whole.
    QTest::newRow("a line of 1 MiB") << QByteArray("1\n" + longest + "\n2")
                                     << QStringList{"1", QString::fromLatin1(longest), "2"} << None << 0
                                     << "UTF-8";
    QTest::newRow("a line longer than 1 MiB")
        << QByteArray("1\n" + longest + "1") << QStringList{"1"} << LineTooLong << 2 << "UTF-8";
    // The limit holds for the line's UTF-8 form, twice as long as these bytes.
    QTest::newRow("a Windows-1252 line longer than 1 MiB as UTF-8")
        << QByteArray("1\n" + QByteArray(int(tables::TextLines::kMaxLine / 2 + 1), '\xB5') + "\n")
        << QStringList{"1"} << LineTooLong << 2 << "Windows-1252";
}

// Pulls every line out of TextLines, then checks the lines, the problem the reading stopped on,
// the problem's line, and the encoding it settled on.
void TestTableReader::textLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(tables::TextProblem, problem);
    QFETCH(int, problemLine);
    QFETCH(QString, encoding);

    tables::MemorySource source(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    tables::TextLines reader(source);
    QStringList found;
    std::string_view line;
    // next() returns false both at the end of the text and on a problem, so problem() below tells
    // the two apart.
    while (reader.next(line))
        found << QString::fromUtf8(line.data(), qsizetype(line.size()));
    QCOMPARE(found, lines);
    QCOMPARE(reader.problem(), problem);
    // lineNumber() is checked only when a problem was expected and a line number was given for it.
    if (problem != tables::TextProblem::None && problemLine > 0)
        QCOMPARE(reader.lineNumber(), problemLine);
    if (!encoding.isEmpty()) {
        // EncodingName turns the detected encoding into the text the rows give, such as "UTF-16LE"
        // or "UTF-8 with BOM".
        const std::string_view name = tables::EncodingName(reader.encoding());
        QCOMPARE(QString::fromUtf8(name.data(), qsizetype(name.size())), encoding);
    }
}

// Each row gives a separator, an optional line to split first, the line under test, and the fields
// both splitting paths must return.
void TestTableReader::fields_data()
{
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("before"); // split first, its fields not looked at
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("fields");

    // The plain comma case: three fields, none of them trimmed or empty.
    QTest::newRow("comma") << ',' << QByteArray() << QByteArray("10.5,1.25,4")
                           << QStringList{"10.5", "1.25", "4"};
    // Empty fields are kept where they fall, including at the start of the line.
    QTest::newRow("empty fields") << ',' << QByteArray() << QByteArray(",1,,4")
                                  << QStringList{"", "1", "", "4"};
    // Two separators with nothing around them give three empty fields: n separators always give n
    // + 1 fields here.
    QTest::newRow("separators only") << ',' << QByteArray() << QByteArray(",,") << QStringList{"", "", ""};
    QTest::newRow("trailing separators")
        << ';' << QByteArray() << QByteArray("1;2;;") << QStringList{"1", "2", "", ""};
    // With a comma separator, spaces and tabs around each field are trimmed.
    QTest::newRow("spaces and tabs around fields")
        << ',' << QByteArray() << QByteArray(" 10 ,\t1\t, \t4 \t") << QStringList{"10", "1", "4"};
    // Trimming touches only the ends of a field; the space between the digits stays.
    QTest::newRow("spaces inside a field stay")
        << ';' << QByteArray() << QByteArray(" 1 0 ;2") << QStringList{"1 0", "2"};
    QTest::newRow("only spaces around an empty field")
        << ',' << QByteArray() << QByteArray("1,  ,3") << QStringList{"1", "", "3"};
    // An empty line gives no field at all, not one empty field.
    QTest::newRow("empty line") << ',' << QByteArray() << QByteArray() << QStringList{};
    // Whitespace alone is no field either, for a comma separator.
    QTest::newRow("a line of spaces has no field")
        << ',' << QByteArray() << QByteArray(" \t  ") << QStringList{};
    // With semicolons as separators, the commas stay inside the fields for the number reader to
    // take as decimal marks.
    QTest::newRow("decimal commas, semicolons")
        << ';' << QByteArray() << QByteArray("1,5;2,25;3") << QStringList{"1,5", "2,25", "3"};
    QTest::newRow("tabs: spaces trimmed")
        << '\t' << QByteArray() << QByteArray(" 1 \t 2 ") << QStringList{"1", "2"};
    QTest::newRow("tabs: empty fields")
        << '\t' << QByteArray() << QByteArray("1\t\t3\t") << QStringList{"1", "", "3", ""};
    // A lone tab gives two empty fields, unlike a line of spaces, which gives none.
    QTest::newRow("tabs: a lone tab") << '\t' << QByteArray() << QByteArray("\t") << QStringList{"", ""};
    QTest::newRow("tabs: a line of spaces") << '\t' << QByteArray() << QByteArray("   ") << QStringList{};
    // With a space separator, a run of spaces is one separator, and leading or trailing spaces
    // make no empty fields.
    QTest::newRow("spaces: runs are one separator")
        << ' ' << QByteArray() << QByteArray("  10   1 4  ") << QStringList{"10", "1", "4"};
    // Tabs count as padding, not separators, when spaces separate: the tabs at the ends are
    // trimmed but the one between 1 and 4 stays in the field.
    QTest::newRow("spaces: tabs trimmed, kept inside")
        << ' ' << QByteArray() << QByteArray("\t10 \t 1\t4\t") << QStringList{"10", "1\t4"};
    // Only spaces and tabs, with a space separator, gives no fields.
    QTest::newRow("spaces: only spaces and tabs")
        << ' ' << QByteArray() << QByteArray(" \t \t ") << QStringList{};
    QTest::newRow("spaces: one field") << ' ' << QByteArray() << QByteArray("10") << QStringList{"10"};
    // Only spaces and tabs are trimmed: a CR and a UTF-8 no-break space stay in the fields.
    QTest::newRow("CR and a no-break space are characters")
        << ',' << QByteArray() << QByteArray("1\r,2\xC2\xA0")
        << QStringList{"1\r", QString::fromUtf8("2\xC2\xA0")};
    // Lines are looked at eight bytes at a time, then byte by byte.
    QTest::newRow("a separator at every byte of two words")
        << ',' << QByteArray() << QByteArray(16, ',') << QStringList(17, QString());
    // Fields from one to five bytes long make the separators fall at every place within and across
    // the eight-byte words, and the fields must still come out in order.
    QTest::newRow("fields in order across words")
        << ';' << QByteArray() << QByteArray("1;22;333;4444;55555;;7")
        << QStringList{"1", "22", "333", "4444", "55555", "", "7"};
    // A quote found inside the eight-byte words hands the line to libcsv, which keeps "3,4" as one
    // field.
    QTest::newRow("quotes inside whole words go to libcsv")
        << ',' << QByteArray() << QByteArray("1,2,\"3,4\",5,6,78")
        << QStringList{"1", "2", "3,4", "5", "6", "78"};
    // A quote in the bytes left over after the whole words is also found and handed to libcsv.
    QTest::newRow("a quote in the bytes after the words goes to libcsv")
        << ',' << QByteArray() << QByteArray("12345678,\"9,0\"") << QStringList{"12345678", "9,0"};
    // A quote left open on the earlier line must not carry over: each split starts afresh.
    QTest::newRow("a quote left open on the line before")
        << ',' << QByteArray("\"10.5,1") << QByteArray("\"10.5\",1") << QStringList{"10.5", "1"};
    // A quoted field keeps its inner separator and spaces, and a doubled quote becomes one quote.
    // The spaces outside the quotes are dropped.
    QTest::newRow("a quoted field goes to libcsv")
        << ',' << QByteArray() << QByteArray(" \"a, \"\"b\"\"\" ,2") << QStringList{"a, \"b\"", "2"};
}

// The fields of a line, and the same from libcsv, which split() leaves out for lines without quotes.
void TestTableReader::fields()
{
    QFETCH(char, separator);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, line);
    QFETCH(QStringList, fields);

    const std::string_view text(line.constData(), std::size_t(line.size()));
    tables::FieldSplitter splitter;
    splitter.setSeparator(separator);
    // The earlier line is split first and its result ignored, so the line under test is split
    // after whatever state that call left.
    splitter.split(std::string_view(before.constData(), std::size_t(before.size())));
    // Reads whatever fields the splitter holds now, so the same lambda checks the result of each
    // of the two calls below.
    const auto found = [&] {
        QStringList list;
        for (std::size_t k = 0; k < splitter.count(); ++k)
            list << QString::fromUtf8(splitter[k].data(), qsizetype(splitter[k].size()));
        return list;
    };
    // split() must accept every line in these rows and give the expected fields.
    QVERIFY(splitter.split(text));
    QCOMPARE(found(), fields);
    // splitByParser() goes through libcsv for the same line and must give exactly the same fields
    // as split().
    QVERIFY(splitter.splitByParser(text));
    QCOMPARE(found(), fields);
}

// Lines whose quotes are out of place, with the field each must be refused at.
void TestTableReader::refusedFields_data()
{
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("badField"); // counted from 1, as messages count fields

    // The quote sits in the middle of the second field, "1\"5".
    QTest::newRow("a quote inside an unquoted field") << ',' << QByteArray("10,1\"5,4") << 2;
    QTest::newRow("a quote not closed") << ',' << QByteArray("1,\"2,3") << 2;
    // The opening quote of the first field never closes, because the doubled quotes after it are
    // read as escaped quotes inside it.
    QTest::newRow("a quote not closed, with quotes after it")
        << ';' << QByteArray("\"A;10,5;\"\"1,2\"\"") << 1;
    // Characters right after a closing quote make the first field bad.
    QTest::newRow("characters after the closing quote") << ',' << QByteArray("\"10\"5,4") << 1;
    // With a space separator, a quote inside the second field is refused just the same.
    QTest::newRow("a quote inside a field, spaces between") << ' ' << QByteArray("10 1\"5 4") << 2;
    // A quote at the very end of the third field, with tabs between the fields.
    QTest::newRow("a quote inside a field, tabs between") << '\t' << QByteArray("10\t1.5\t4\"") << 3;
}

// A line whose quotes are out of place is refused the same way by either path, naming the field; the line
// after it is split afresh.
void TestTableReader::refusedFields()
{
    QFETCH(char, separator);
    QFETCH(QByteArray, line);
    QFETCH(int, badField);

    const std::string_view text(line.constData(), std::size_t(line.size()));
    tables::FieldSplitter splitter;
    splitter.setSeparator(separator);
    // split() returns false for the line and names the bad field, counted from 1.
    QVERIFY(!splitter.split(text));
    QCOMPARE(int(splitter.badField()), badField);
    // The libcsv path must refuse the same line and name the same field.
    QVERIFY(!splitter.splitByParser(text));
    QCOMPARE(int(splitter.badField()), badField);

    // A clean line with a quoted field first shows that nothing from the refused line lingers. It
    // must split into 7 and 8 and reset badField to 0.
    const std::string next = std::string("\"7\"") + separator + "8";
    QVERIFY(splitter.split(next));
    QCOMPARE(splitter.badField(), std::size_t(0));
    QCOMPARE(splitter.count(), std::size_t(2));
    QCOMPARE(splitter[0], std::string_view("7"));
    QCOMPARE(splitter[1], std::string_view("8"));
}

// Each row gives a table's first line and the separator FindSeparator must choose from it.
void TestTableReader::separatorOfAFile_data()
{
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<char>("separator");

    QTest::newRow("commas") << QByteArray("mean,sem,n") << ',';
    // Two commas and two semicolons: the semicolon is chosen, leaving the commas as decimal marks.
    QTest::newRow("semicolons over the decimal commas") << QByteArray("10,5;1,25;4") << ';';
    // Two tabs against one semicolon and one comma: the tab is chosen, so punctuation inside
    // column names does not split them.
    QTest::newRow("tabs over the commas and semicolons of names")
        << QByteArray("Mean (SEM; n=3)\tGroup, day\tn") << '\t';
    // Only the two commas outside quotes count; the semicolon and the tab inside quoted names do
    // not.
    QTest::newRow("separators inside quotes do not count")
        << QByteArray("\"dose; mg/kg\",\"a\tb\",mean") << ',';
    // Doubled quotes inside a quoted name keep the name open, so the semicolon in it is still
    // ignored.
    QTest::newRow("doubled quotes inside a quoted name")
        << QByteArray("\"the \"\"mean\"\"; as read\",sem,n") << ',';
    // With no comma, semicolon or tab outside quotes, spaces separate the fields.
    QTest::newRow("none of them: spaces") << QByteArray("\"mean\" \"sem\" \"n\"") << ' ';
}

// The separator a table is split at, from its first line.
void TestTableReader::separatorOfAFile()
{
    QFETCH(QByteArray, firstLine);
    QFETCH(char, separator);

    QCOMPARE(tables::FieldSplitter::FindSeparator(
                 std::string_view(firstLine.constData(), std::size_t(firstLine.size()))),
             separator);
}

// Each row gives a field, which decimal marks can read it, whether it is a single ambiguous
// thousands group, and its value under each mark that applies.
void TestTableReader::numbers_data()
{
    QTest::addColumn<QString>("field");
    // True when the field reads as a number with a decimal point, where a comma can only group
    // thousands.
    QTest::addColumn<bool>("withPoint");
    QTest::addColumn<bool>("withComma");
    // True when the field is one group of three digits after a mark, and so could be a decimal or
    // thousands.
    QTest::addColumn<bool>("singleGroup");
    QTest::addColumn<double>("pointValue");
    QTest::addColumn<double>("commaValue");

    // A placeholder for readings that do not apply; numbers() compares a value only when its flag
    // is true.
    const double none = 0;
    // A whole number reads the same under either mark.
    QTest::newRow("whole") << "12" << true << true << false << 12.0 << 12.0;
    QTest::newRow("decimal point") << "10.5" << true << false << false << 10.5 << none;
    QTest::newRow("decimal comma") << "10,5" << false << true << false << none << 10.5;
    // "1.234" is 1.234 with a decimal point and 1234 with a decimal comma, so it is flagged as a
    // single group.
    QTest::newRow("three decimals or a thousands group")
        << "1.234" << true << true << true << 1.234 << 1234.0;
    // The mirror case: with a decimal point the comma groups (12345); with a decimal comma it is
    // 12.345.
    QTest::newRow("comma, three digits") << "12,345" << true << true << true << 12345.0 << 12.345;
    // A leading zero cannot start a thousands group, so only the point reading applies.
    QTest::newRow("leading zero: only a decimal") << "0.123" << true << false << false << 0.123 << none;
    // Four digits before the mark cannot be a group of thousands, so only the decimal reading
    // applies.
    QTest::newRow("four digits before the group") << "1234.567" << true << false << false << 1234.567 << none;
    // Two groups of three can only be grouping, so only the comma reading applies, and it gives
    // 1234567.
    QTest::newRow("two groups") << "1.234.567" << false << true << false << none << 1234567.0;
    // A point that groups before a decimal comma, with a sign: read only with a comma, as -1234.5.
    QTest::newRow("grouped, decimal comma") << "-1.234,5" << false << true << false << none << -1234.5;
    // The opposite order, with a leading plus sign: read only with a point, as 1234.5.
    QTest::newRow("grouped, decimal point") << "+1,234.5" << true << false << false << 1234.5 << none;
    // An exponent after a decimal comma: 1.5 × 10^-3 = 0.0015.
    QTest::newRow("exponent with a comma") << "1,5E-03" << false << true << false << none << 0.0015;
    // An exponent rules out grouping, so "1.234e5" is only 123400.
    QTest::newRow("no group in exponent form") << "1.234e5" << true << false << false << 123400.0 << none;
    QTest::newRow("U+2212 minus sign") << QString::fromUtf8("\xE2\x88\x92"
                                                            "2.5")
                                       << true << false << false << -2.5 << none;
    QTest::newRow("U+2212 minus sign in the exponent") << QString::fromUtf8("2.5e\xE2\x88\x92"
                                                                            "3")
                                                       << true << false << false << 0.0025 << none;
    // A point with no digits after it is still a decimal: 5.
    QTest::newRow("point alone at the end") << "5." << true << false << false << 5.0 << none;
    // A group of two digits is not grouping, so the field reads under neither mark.
    QTest::newRow("bad group") << "1,23.5" << false << false << false << none << none;
    // NaN is not accepted under either mark.
    QTest::newRow("NaN") << "NaN" << false << false << false << none << none;
    // Hexadecimal is not accepted under either mark.
    QTest::newRow("hexadecimal") << "0x10" << false << false << false << none << none;
}

void TestTableReader::numbers()
{
    QFETCH(QString, field);
    QFETCH(bool, withPoint);
    QFETCH(bool, withComma);
    QFETCH(bool, singleGroup);
    QFETCH(double, pointValue);
    QFETCH(double, commaValue);

    const std::string text = field.toStdString();
    // ExamineNumber classifies the field once. ReadWithMark below then reads it under each mark
    // that applies.
    const tables::FieldNumber number = tables::ExamineNumber(text);
    QCOMPARE(number.withPoint, withPoint);
    QCOMPARE(number.withComma, withComma);
    QCOMPARE(number.singleGroup, singleGroup);
    // Each value is compared only for the readings the row marks as possible.
    if (withPoint)
        QCOMPARE(tables::ReadWithMark(text, tables::DecimalMark::Point).value, pointValue);
    if (withComma)
        QCOMPARE(tables::ReadWithMark(text, tables::DecimalMark::Comma).value, commaValue);
}

void TestTableReader::valuesAsFromChars_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<tables::DecimalMark>("mark");

    // Rows read with a decimal point unless a row says otherwise.
    const auto point = tables::DecimalMark::Point;
    // Around 2^53 = 9007199254740992, up to which digits are read as one exact integer; beyond it, and past
    // 19 characters, from_chars reads the field.
    QTest::newRow("around 2^53") << QStringList{"9007199254740992",     "9007199254740993",
                                                "9007199254740995",     "900719925474099.3",
                                                "900719925474099.25",   "-9007199254740993",
                                                "0.9007199254740993",   "1234567890123456789",
                                                "12345678901234567890", "123456789012345678.9",
                                                "-1234567890123456789"}
                                 << point;
    // Values whose nearest double is hard to reach by simple arithmetic, including the smallest
    // subnormal 5e-324.
    QTest::newRow("halfway and hard cases") << QStringList{"0.1",
                                                           "0.3",
                                                           "2.675",
                                                           "1.0000000000000002",
                                                           "1.00000000000000011",
                                                           "4.35",
                                                           "5e-324",
                                                           "0.000000000000000001",
                                                           "999999999999999.9",
                                                           "0.30000000000000004"}
                                            << point;
    // Signs, negative zero, leading zeros, a point at either end, a plus sign and an exponent.
    QTest::newRow("signs, zeros, marks at the ends")
        << QStringList{"0", "-0", "-0.0", "000000000000000001.5", ".5", "-.5", "5.", "-5.", "+2.5", "1e3"}
        << point;
    // The same checks with a decimal comma, including a field that has no comma in it.
    QTest::newRow("decimal comma") << QStringList{"10,5", "-0,1", "0,30000000000000004", "2,675",
                                                  "9007199254740993"}
                                   << tables::DecimalMark::Comma;
    // Digits of every length up to 19, the point anywhere: the same 20 000 fields on every run.
    QStringList generated;
    // A fixed start, so the generated fields are the same on every run.
    std::uint64_t state = 88172645463325252u; // xorshift64
    for (int k = 0; k < 20000; ++k) {
        // The three shift-and-xor steps of xorshift64, each giving the next state.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // A length from 1 to 19 digits.
        const int length = 1 + int(state % 19);
        // Pads the number with zeros on the left and keeps its last `length` digits. With length
        // 3, 123456 gives "456" and 7 gives "007".
        QString digits = QString::number(state >> 5).rightJustified(length, '0').right(length);
        // A position from 0 to length, so the point can come first (".5"), last ("5.") or anywhere
        // between.
        const int at = int((state >> 40) % (length + 1));
        digits.insert(at, '.');
        // About one field in four (both top bits zero) is made negative.
        generated << ((state >> 62) == 0 ? "-" + digits : digits);
    }
    QTest::newRow("generated") << generated << point;
}

// Fields of the common shape are read without from_chars; the values must be its correctly rounded ones,
// bit for bit.
void TestTableReader::valuesAsFromChars()
{
    // Each row holds many fields, and all are checked under the row's mark.
    QFETCH(QStringList, fields);
    QFETCH(tables::DecimalMark, mark);

    for (const QString &field : fields) {
        const std::string text = field.toStdString();
        // std::from_chars takes neither a decimal comma nor a leading plus sign, so the reference
        // reads a copy rewritten into the form it accepts.
        std::string plain = text;
        if (mark == tables::DecimalMark::Comma)
            std::replace(plain.begin(), plain.end(), ',', '.');
        if (!plain.empty() && plain[0] == '+')
            plain.erase(0, 1);
        double expected = 0;
        // The reference must consume the whole field. A field it cannot read fails the row rather
        // than comparing against 0.
        const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
        QVERIFY2(error == std::errc() && end == plain.data() + plain.size(), text.c_str());
        const tables::NumberRead read = tables::ReadWithMark(text, mark);
        // None of these fields is out of range.
        QVERIFY2(!read.outOfRange, text.c_str());
        // memcmp compares the bits, so -0 read as +0 fails, though the two compare equal with ==.
        // The message shows both values.
        QVERIFY2(
            std::memcmp(&read.value, &expected, sizeof expected) == 0,
            (text + ": " + core::RealText(read.value) + ", from_chars " + core::RealText(expected)).c_str());
    }
}

// Each row gives input bytes, a layout, at most one option, the events expected, and the error
// expected ("" when the input must read).
void TestTableReader::tables_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<tables::Layout>("layout");
    QTest::addColumn<QString>("option"); // header, no-header, comma, point, columns=…, by=…, ci-level=…
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error");

    // Short names for the two layouts and for an expected empty error or empty event list.
    const auto combine = tables::Layout::Combine;
    const auto two = tables::Layout::TwoVariable;
    const QString none;
    const QStringList nothing;

    // Fields and quotes.
    QTest::newRow("quoted numbers, spaces inside the quotes")
        << QByteArray("\"mean\",\"sem\",\"n\"\n\" 10.5\",\"1.25 \",\"4\"\n") << combine << none
        << QStringList{"10.5 1.25 4", "/"} << none;
    // A quoted label keeps its comma, and its doubled quotes become single quotes.
    QTest::newRow("a quoted label with separators and doubled quotes")
        << QByteArray("group,mean,sem,n\n\"a, \"\"b\"\"\",10,1,4\n") << combine << none
        << QStringList{"[a, \"b\"] 10 1 4", "/"} << none;
    QTest::newRow("a quote out of place") << QByteArray("10,1\"5,4\n") << combine << none << nothing
                                          << "1:2: \"\" has a quote out of place or not closed; quote whole "
                                             "fields only, as \"10.5\"";
    // A "#" comment line is skipped. Blank lines and a row of asterisks each end the dataset, and
    // three blank lines in a row still end it once.
    QTest::newRow("runs of spaces, blank lines, asterisks, comments")
        << QByteArray("# note\n  10   1   4\n\n\n12 2 4\n*****\n5 1 2") << combine << none
        << QStringList{"10 1 4", "/", "12 2 4", "/", "5 1 2", "/"} << none;
    // Empty fields at the end of the header and rows are dropped, so three columns remain.
    QTest::newRow("trailing empty fields") << QByteArray("mean,sem,n,,\n10,1,4,,\n12,2,4,,\n") << combine
                                           << none << QStringList{"10 1 4", "12 2 4", "/"} << none;
    QTest::newRow("a missing last value stays missing")
        << QByteArray("10,1,4\n12,2,\n") << combine << none << QStringList{"10 1 4"} << "2:3: \"\" is empty";
    QTest::newRow("separator found once per file") << QByteArray("10;1;4\n12,5;2;4\n") << combine << none
                                                   << QStringList{"10 1 4", "12.5 2 4", "/"} << none;

    // Lines after the first rows, once the columns and the decimal mark are known: those not of the common
    // shape are read field by field, as the first rows were (Read() also compares the two ways).
    QTest::newRow("later rows: a field too many")
        << QByteArray("mean,sem,n\n10,1,4\n12,2,4,5\n") << combine << none << QStringList{"10 1 4"}
        << "3:0: 4 fields, expected 3: mean, sem, n";
    // Too few fields in a later row is refused at field 0, the whole line. Only the row before it
    // has been handed on.
    QTest::newRow("later rows: a field too few")
        << QByteArray("mean,sem,n\n10,1,4\n12,2\n") << combine << none << QStringList{"10 1 4"}
        << "3:0: 2 fields, expected 3: mean, sem, n";
    // Later rows outside the common shape (padded, quoted, with an exponent or a plus sign) still
    // read to the same values.
    QTest::newRow("later rows: spaces around a field, quotes, an exponent, a plus sign")
        << QByteArray("mean,sem,n\n10,1,4\n 12 ,2,4\n\"14\",1e0,+4\n") << combine << none
        << QStringList{"10 1 4", "12 2 4", "14 1 4", "/"} << none;
    // With "point" given, ";;" (an empty spreadsheet row) ends a dataset just as the comment and
    // the asterisks do.
    QTest::newRow("later rows: a comment, a blank spreadsheet row, asterisks")
        << QByteArray("10;1;4\n# note\n;;\n12;2;4\n***\n5.5;1;2\n") << combine << "point"
        << QStringList{"10 1 4", "/", "12 2 4", "/", "5.5 1 2", "/"} << none;
    QTest::newRow("later rows: an empty label continues, spaces around one are trimmed")
        << QByteArray("group,mean,sem,n\nA,10,1,4\n,12,2,4\n B ,5,1,2\nB,6,1,2\n") << combine << none
        << QStringList{"[A] 10 1 4", "[A] 12 2 4", "/", "[B] 5 1 2", "[B] 6 1 2", "/"} << none;
    // Labels that differ only in their last characters stay apart. "dose 10" coming back puts its
    // second row in its first dataset, and datasets come out in the order their labels first
    // appeared.
    QTest::newRow("later rows: labels that differ only at their ends, one that comes back")
        << QByteArray("group,mean,sem,n\ndose 10,10.5,1,4\ndose 20,11.5,1,4\ncontrol group 1,12.5,1,4\n"
                      "control group 2,13.5,1,4\ndose 10,14.5,1,4\n")
        << combine << none
        << QStringList{"[dose 10] 10.5 1 4",
                       "[dose 10] 14.5 1 4",
                       "/",
                       "[dose 20] 11.5 1 4",
                       "/",
                       "[control group 1] 12.5 1 4",
                       "/",
                       "[control group 2] 13.5 1 4",
                       "/"}
        << none;
    // A label starting with # makes the line a comment, so only A's dataset is read.
    QTest::newRow("later rows: a label that starts with # makes a comment")
        << QByteArray("group,mean,sem,n\nA,10,1,4\n#B,12,2,4\n") << combine << none
        << QStringList{"[A] 10 1 4", "/"} << none;
    // The 20-character field past 2^53 reads as its nearest double, so digits beyond a double's
    // precision are not kept.
    QTest::newRow("later rows: 19 digits, and 19 digits with more than 2^53")
        << QByteArray("mean,sem,n\n10,1,4\n1234567.8901234567,1,4\n12345678901.12345678,1,4\n") << combine
        << none << QStringList{"10 1 4", "1234567.8901234567 1 4", "12345678901.123457 1 4", "/"} << none;
    // Row 2 fixes the decimal comma, so "1.234,5" is then read with the point grouping thousands:
    // 1234.5.
    QTest::newRow("later rows: a decimal comma, then grouping")
        << QByteArray("mean;sem;n\n10,5;1,25;4\n12,5;2;4\n1.234,5;1;4\n") << combine << none
        << QStringList{"10.5 1.25 4", "12.5 2 4", "1234.5 1 4", "/"} << none;
    // Tabs separate, and the space inside "A b" stays part of the label.
    QTest::newRow("later rows: tabs, and a space inside a label")
        << QByteArray("group\tmean\tsem\tn\nA b\t10\t1\t4\nA b\t-12\t2\t4\n") << combine << none
        << QStringList{"[A b] 10 1 4", "[A b] -12 2 4", "/"} << none;
    QTest::newRow("later rows: a value out of place")
        << QByteArray("mean,sem,n\n10,1,4\n12,2,4.5\n") << combine << none << QStringList{"10 1 4"}
        << "3:3: \"4.5\" is not a whole number, as n must be";

    // Headers, names and row names.
    QTest::newRow("pandas: header of column numbers")
        << QByteArray("0,1,2\n10.5,1.25,4.0\n") << combine << none << QStringList{"10.5 1.25 4", "/"} << none;
    // An empty first header name and a numbered index column are dropped, leaving the three value
    // columns.
    QTest::newRow("pandas: index and column numbers")
        << QByteArray(",0,1,2\n0,10.5,1.25,4.0\n1,12,2,9\n") << combine << none
        << QStringList{"10.5 1.25 4", "12 2 9", "/"} << none;
    QTest::newRow("pandas: column numbers, too few for the values")
        << QByteArray("0,1\n10,1\n") << combine << none << nothing
        << "2:0: 2 fields, expected 3 (mean, SEM, n)";
    // Two variables need seven fields with the index: row names plus three values for X and for Y.
    QTest::newRow("pandas: index and column numbers, too few for two variables")
        << QByteArray(",0,1,2\n0,10,1,4\n") << two << none << nothing
        << "2:0: 4 fields, expected 7 (row names, mean, SEM and n of X, then of Y)";
    // "0,1,2" followed by a row of four is taken as data, so it is handed on as "0 1 2" before the
    // second row is refused by its count.
    QTest::newRow("0,1,2 then a longer row: data, refused by its count")
        << QByteArray("0,1,2\n10,1,4,5\n") << combine << none << QStringList{"0 1 2"}
        << "2:0: 4 fields, expected 3: mean, SEM, n";
    // After an empty line, rows of three fields show "0,1,2" was a header.
    QTest::newRow("0,1,2, an empty line, rows of three: a header")
        << QByteArray("0,1,2\n\n10,1,4\n") << combine << none << QStringList{"10 1 4", "/"} << none;
    // "0,1,2" with nothing after it cannot be settled, so the user is asked to choose.
    QTest::newRow("0,1,2 alone") << QByteArray("0,1,2\n") << combine << none << nothing
                                 << "1:0: could be a header or data; use --header or --no-header";
    // "1,2,3" could be names or values: the same question, with nothing handed on.
    QTest::newRow("1,2,3: header or data") << QByteArray("1,2,3\n10,1,4\n") << combine << none << nothing
                                           << "1:0: could be a header or data; use --header or --no-header";
    QTest::newRow("1,2,3 with --header")
        << QByteArray("1,2,3\n10,1,4\n") << combine << "header" << QStringList{"10 1 4", "/"} << none;
    // --no-header settles it the other way: both lines are rows.
    QTest::newRow("1,2,3 with --no-header") << QByteArray("1,2,3\n10,1,4\n") << combine << "no-header"
                                            << QStringList{"1 2 3", "10 1 4", "/"} << none;
    // A single number among names makes the line data, refused for having 9 fields instead of 3.
    QTest::newRow("a number among many names is data")
        << QByteArray("a,b,c,d,e,f,g,h,1\n10,1,4\n") << combine << none << nothing
        << "1:0: 9 fields, expected 3: mean, SEM, n";
    // The SD is turned into an SEM: 2.5 / sqrt(4) = 1.25, and 3 / sqrt(9) = 1.
    QTest::newRow("SD column: SEM = SD / sqrt(n)")
        << QByteArray("Mean,SD,n\n10,2.5,4\n12,3,9\n") << combine << none
        << QStringList{"sd:10 1.25 4", "sd:12 1 9", "/"} << none;
    // Columns are found by name in any order, with units in parentheses; the Median column gives
    // no value to the row.
    QTest::newRow("reordered, units, other names")
        << QByteArray("N;Std. Error;Average (mg/l);Median\n4;1.25;10.5;70\n") << combine << none
        << QStringList{"10.5 1.25 4", "/"} << none;
    // An unknown column of numbers is refused with advice naming both --by and --ignore.
    QTest::newRow("a column of numbers with a name that says nothing: refused")
        << QByteArray("mean,sem,n,Weight\n10.5,1.25,4,70\n") << combine << none << nothing
        << "1:0: column \"Weight\" is neither a value (mean, SEM, SD, n, limits) nor a column that labels "
           "the "
           "rows; --by Weight groups the rows by it, --ignore Weight leaves it out";
    // "weight" matches the header's "Weight", so --ignore is not case-sensitive here.
    QTest::newRow("--ignore leaves it out") << QByteArray("mean,sem,n,Weight\n10.5,1.25,4,70\n") << combine
                                            << "ignore=weight" << QStringList{"10.5 1.25 4", "/"} << none;
    // --by takes a 1-based column number: column 4, the Weight values 70 and 80, label the rows.
    QTest::newRow("--by groups by it")
        << QByteArray("mean,sem,n,Weight\n10.5,1.25,4,70\n12,2,4,70\n5,1,4,80\n") << combine << "by=4"
        << QStringList{"[70] 10.5 1.25 4", "[70] 12 2 4", "/", "[80] 5 1 4", "/"} << none;
    // With both an SEM and an SD column, the SEM is used and no "sd:" is written.
    QTest::newRow("an SEM column wins over an SD column")
        << QByteArray("mean,sd,sem,n\n10,2.5,1,4\n") << combine << none << QStringList{"10 1 4", "/"} << none;
    // With no column recognised as the mean, the error lists the header's names and suggests
    // --columns.
    QTest::newRow("no mean among the names")
        << QByteArray("Wert,SEM,n\n10,1,4\n") << combine << none << nothing
        << "1:0: no mean column among the header's names: Wert, SEM, n; name a column mean, or use --columns "
           "mean=NAME";
    // German names are recognised: Gruppe labels the rows, Standardabweichung is taken as an SD
    // (2.5 / 2 = 1.25), and the decimal comma is read.
    QTest::newRow("German names") << QByteArray("Gruppe;Mittelwert;Standardabweichung;Anzahl\nA;10,5;2,5;4\n")
                                  << combine << none << QStringList{"[A] sd:10.5 1.25 4", "/"} << none;
    // --columns mixes a name and 1-based positions: sd=2 is the Streuung column.
    QTest::newRow("--columns by name and position")
        << QByteArray("Mittelwert;Streuung;Anzahl\n10;2,5;4\n") << combine
        << "columns=mean=Mittelwert,sd=2,n=3" << QStringList{"sd:10 1.25 4", "/"} << none;
    // With two columns named mean, position 1 is chosen, giving 10, not 99.
    QTest::newRow("two columns named mean, --columns chooses")
        << QByteArray("mean,mean,sem,n\n10,99,1,4\n") << combine << "columns=mean=1"
        << QStringList{"10 1 4", "/"} << none;
    // A --columns name missing from the header is refused, listing the header.
    QTest::newRow("--columns names a column that is not there")
        << QByteArray("mean,sem,n\n10,1,4\n") << combine << "columns=mean=Mittel" << nothing
        << "1:0: --columns names the column \"Mittel\", which is not in the header: mean, sem, n";
    // Two columns that could each be the mean are refused until --columns picks one.
    QTest::newRow("two columns could be the mean")
        << QByteArray("mean,avg,sem,n\n10,10,1,4\n") << combine << none << nothing
        << "1:0: two columns could be mean: mean and avg; choose one "
           "with --columns mean=NAME";
    // R's empty first name and row names that just number the rows are dropped, so the rows carry
    // no label.
    QTest::newRow("R write.csv: empty first name, row names")
        << QByteArray("\"\",\"mean\",\"sem\",\"n\"\n\"1\",10.5,1.25,4\n\"2\",12,2,9\n") << combine << none
        << QStringList{"10.5 1.25 4", "12 2 9", "/"} << none;
    // A header one name short means the first field of each row is a row name.
    QTest::newRow("R write.table: header one name short")
        << QByteArray("\"mean\" \"sem\" \"n\"\n\"1\" 10.5 1.25 4\n") << combine << none
        << QStringList{"10.5 1.25 4", "/"} << none;
    // Names with no meaning are refused with a --columns line that would read them.
    QTest::newRow("names that say nothing: refused, with the --columns that reads them")
        << QByteArray("a,b,c\n10,1,4\n") << combine << none << nothing
        << "1:0: the header names no mean, SEM, SD or n column: a, b, c; say which is which, as --columns "
           "mean=a,sem=b,n=c";
    // The --columns advised in the row above reads the table.
    QTest::newRow("names that say nothing, --columns as advised")
        << QByteArray("a,b,c\n10,1,4\n") << combine << "columns=mean=a,sem=b,n=c"
        << QStringList{"10 1 4", "/"} << none;
    // A later row that does not fit is refused with the header's names, after the rows before it
    // were handed on.
    QTest::newRow("a row that does not fit the header")
        << QByteArray("mean,sem,n\n10,1,4\n10,1,4,5\n") << combine << none << QStringList{"10 1 4"}
        << "3:0: 4 fields, expected 3: mean, sem, n";
    QTest::newRow("first row does not fit the header")
        << QByteArray("mean,sem,n\n10,1\n") << combine << none << nothing
        << "2:0: 2 fields, but the header on line 1 has 3: mean, "
           "sem, n";

    // Labels.
    QTest::newRow("label column: a change of label ends the dataset")
        << QByteArray("group\tmean\tsem\tn\nA\t10\t1\t4\nA\t12\t2\t4\nB\t5\t1\t2\n\nB\t6\t1\t2\n") << combine
        << none << QStringList{"[A] 10 1 4", "[A] 12 2 4", "/", "[B] 5 1 2", "/", "[B] 6 1 2", "/"} << none;
    // Two text columns could both label rows, so the user must pick one or both with --by.
    QTest::newRow("two text columns")
        << QByteArray("group,animal,mean,sem,n\nA,m1,10,1,4\n") << combine << none << nothing
        << "1:0: several columns could label the rows: group, animal; choose one with --by group or --by "
           "animal, or all with --by group,animal";
    // Labels from two columns are joined with " / ", and the dataset changes when either part
    // does.
    QTest::newRow("--by both")
        << QByteArray("group,animal,mean,sem,n\nA,m1,10,1,4\nA,m1,12,2,4\nB,m1,5,1,2\n") << combine
        << "by=group,animal" << QStringList{"[A / m1] 10 1 4", "[A / m1] 12 2 4", "/", "[B / m1] 5 1 2", "/"}
        << none;
    // Grouping by animal alone makes a dataset for each animal, whatever the group column holds.
    QTest::newRow("--by chooses") << QByteArray("group,animal,mean,sem,n\nA,m1,10,1,4\nA,m2,12,2,4\n")
                                  << combine << "by=animal"
                                  << QStringList{"[m1] 10 1 4", "/", "[m2] 12 2 4", "/"} << none;
    // A column of numbers named experiment labels the rows, one dataset per value.
    QTest::newRow("a numeric grouping column labels the rows")
        << QByteArray("experiment,mean,sem,n\n1,10,1,4\n2,12,2,4\n") << combine << none
        << QStringList{"[1] 10 1 4", "/", "[2] 12 2 4", "/"} << none;
    // A label that comes back joins its earlier dataset, and datasets are handed on in order of
    // first appearance: B, then A.
    QTest::newRow("a label that comes back joins its dataset")
        << QByteArray("group,mean,sem,n\nB,1,1,4\nA,2,1,4\nB,3,1,4\nA,4,1,4\n") << combine << none
        << QStringList{"[B] 1 1 4", "[B] 3 1 4", "/", "[A] 2 1 4", "[A] 4 1 4", "/"} << none;
    // An empty label continues the label above it, both for A and for B.
    QTest::newRow("an empty label continues the one above")
        << QByteArray("group,mean,sem,n\nA,1,1,4\n,2,1,4\nB,3,1,4\n,4,1,4\n") << combine << none
        << QStringList{"[A] 1 1 4", "[A] 2 1 4", "/", "[B] 3 1 4", "[B] 4 1 4", "/"} << none;
    // A text column whose value differs on every row is refused; the advice offers --by or
    // --ignore.
    QTest::newRow("a text column that gives every row its own label")
        << QByteArray("Animal,mean,sem,n\nM1,1,1,4\nM2,2,1,4\n") << combine << none << nothing
        << "1:0: column \"Animal\" gives every row its own label; --by Animal keeps them apart, --ignore "
           "Animal "
           "pools them";
    // --ignore drops the label column, and the rows pool into one dataset.
    QTest::newRow("--ignore pools them") << QByteArray("Animal,mean,sem,n\nM1,1,1,4\nM2,2,1,4\n") << combine
                                         << "ignore=Animal" << QStringList{"1 1 4", "2 1 4", "/"} << none;
    // R row names that are not numbers become labels, one dataset for each.
    QTest::newRow("row names that are labels")
        << QByteArray("\"\",\"mean\",\"sem\",\"n\"\n\"Control\",1,1,4\n\"Treated\",2,1,4\n") << combine
        << none << QStringList{"[Control] 1 1 4", "/", "[Treated] 2 1 4", "/"} << none;
    QTest::newRow("row numbers out of order: refused")
        << QByteArray("\"\",\"mean\",\"sem\",\"n\"\n\"1\",1,1,4\n\"3\",2,1,4\n") << combine << none
        << QStringList{"1 1 4"}
        << "3:1: \"3\" is in an unnamed first column that numbers the rows, where 2 would be; "
           "--ignore 1 leaves the column out, --by 1 groups the rows by it";
    // Ignoring column 1 drops the numbering, and both rows pool into one dataset.
    QTest::newRow("row numbers out of order, --ignore 1")
        << QByteArray("\"\",\"mean\",\"sem\",\"n\"\n\"1\",1,1,4\n\"3\",2,1,4\n") << combine << "ignore=1"
        << QStringList{"1 1 4", "2 1 4", "/"} << none;
    // Column names of the form condition_value give each condition its own dataset; all of
    // Control's rows come before Treated's.
    QTest::newRow("a wide table: a dataset for each condition")
        << QByteArray("Control_mean,Control_sem,Control_n,Treated_mean,Treated_sem,Treated_n\n1,1,4,2,1,4\n"
                      "3,1,4,4,1,4\n")
        << combine << none
        << QStringList{"[Control] 1 1 4", "[Control] 3 1 4", "/", "[Treated] 2 1 4", "[Treated] 4 1 4", "/"}
        << none;
    // After a blank line an empty label does not continue A: it is its own empty label.
    QTest::newRow("an empty label after a break is not the label before it")
        << QByteArray("group,mean,sem,n\nA,1,1,4\n\n,2,1,4\n") << combine << none
        << QStringList{"[A] 1 1 4", "/", "[] 2 1 4", "/"} << none;
    // A text index under a header of column numbers labels the rows.
    QTest::newRow("pandas: a text index under a header of column numbers")
        << QByteArray(",0,1,2\nA,10.5,1.25,4.0\nB,12,2,9\n") << combine << none
        << QStringList{"[A] 10.5 1.25 4", "/", "[B] 12 2 9", "/"} << none;
    // A wide-table condition missing some of its values is refused, naming the column to ignore.
    QTest::newRow("a condition without all its values")
        << QByteArray("Control_mean,Control_sem,Control_n,Treated_mean\n1,1,4,2\n") << combine << none
        << nothing
        << "1:0: column \"Treated_mean\" is a value of \"Treated\", which lacks its mean, SEM (or SD or "
           "limits) "
           "or n; --ignore Treated_mean leaves it out";
    // With two variables, rows stay in file order and labels do not regroup them: a single dataset
    // ends after the third row.
    QTest::newRow("two-variable rows keep their order, labels and all")
        << QByteArray(
               "group,mean_x,sem_x,n_x,mean_y,sem_y,n_y\nB,1,1,4,1,1,4\nA,2,1,4,1,1,4\nB,3,1,4,1,1,4\n")
        << two << none << QStringList{"[B] 1 1 4 1 1 4", "[A] 2 1 4 1 1 4", "[B] 3 1 4 1 1 4", "/"} << none;
    QTest::newRow("mean ± spread under a header that says only Mean")
        << QByteArray("Mean,n\n10.5 \xC2\xB1 1.25,4\n") << combine << none << nothing
        << QString::fromUtf8(
               "2:1: \"10.5 \xC2\xB1 1.25\" holds a mean and a spread, but the header does not say "
               "which spread: name the column \"Mean \xC2\xB1 SEM\" or \"Mean \xC2\xB1 SD\"");
    // In a wide table, a numbered experiment column is refused as a per-row label, unlike the
    // plain table above.
    QTest::newRow("a wide table with a column that numbers its experiments")
        << QByteArray("Experiment,Control_mean,Control_sem,Control_n,Treated_mean,Treated_sem,Treated_n\n"
                      "1,1,1,4,2,1,4\n2,3,1,4,4,1,4\n")
        << combine << none << nothing
        << "1:0: column \"Experiment\" gives every row its own label; --by Experiment keeps them apart, "
           "--ignore "
           "Experiment pools them";
    // Ignoring the experiment column pools its rows into the two condition datasets.
    QTest::newRow("a wide table, its experiments pooled with --ignore")
        << QByteArray("Experiment,Control_mean,Control_sem,Control_n,Treated_mean,Treated_sem,Treated_n\n"
                      "1,1,1,4,2,1,4\n2,3,1,4,4,1,4\n")
        << combine << "ignore=Experiment"
        << QStringList{"[Control] 1 1 4", "[Control] 3 1 4", "/", "[Treated] 2 1 4", "[Treated] 4 1 4", "/"}
        << none;
    // "Mean (SD)" splits its cell into the mean and an SD: 2.5 / sqrt(4) = 1.25.
    QTest::newRow("mean and SD in one cell") << QByteArray("Mean (SD),n\n10.5 (2.5),4\n") << combine << none
                                             << QStringList{"sd:10.5 1.25 4", "/"} << none;
    // A ± header whose spread is not named is refused at the header, before any row.
    QTest::newRow("mean ± spread, the spread unnamed")
        << QByteArray("Mean \xC2\xB1 error,n\n10.5 \xC2\xB1 2.5,4\n") << combine << none << nothing
        << QString::fromUtf8(
               "1:0: column \"Mean \xC2\xB1 error\" holds the mean and a spread but does not say "
               "which spread: name it \"Mean \xC2\xB1 SEM\" or \"Mean \xC2\xB1 SD\"");
    QTest::newRow("a pandas header of three lines")
        << QByteArray(",value,value,value\n,mean,sem,count\ngroup,,,\nA,10.5,1.25,4\n") << combine << none
        << QStringList{"[A] 10.5 1.25 4", "/"} << none;
    // The decimal mark.
    QTest::newRow("R write.csv2: decimal comma")
        << QByteArray("\"\";\"mean\";\"sem\";\"n\"\n\"1\";10,5;1,25;4\n") << combine << none
        << QStringList{"10.5 1.25 4", "/"} << none;
    // A semicolon file with "1.234,5" reads as 1234.5, the point grouping thousands.
    QTest::newRow("German grouping and decimal comma")
        << QByteArray("mean;sem;n\n1.234,5;5,5;16\n") << combine << none << QStringList{"1234.5 5.5 16", "/"}
        << none;
    // In a comma file a quoted "1,234.5" keeps its grouping comma and reads as 1234.5.
    QTest::newRow("English grouping, quoted") << QByteArray("mean,sem,n\n\"1,234.5\",5.5,16\n") << combine
                                              << none << QStringList{"1234.5 5.5 16", "/"} << none;
    // Means that are all single groups cannot settle the decimal mark, so the first one is refused
    // with the two options to choose from.
    QTest::newRow("German grouped integers: refused")
        << QByteArray("mean;sem;n\n1.234;57;10\n2.345;61;12\n") << combine << none << nothing
        << "2:1: \"1.234\" could be 1.234 or 1234; use --decimal-comma or --decimal-point";
    // --decimal-comma makes the points grouping: 1234 and 2345.
    QTest::newRow("German grouped integers, --decimal-comma")
        << QByteArray("mean;sem;n\n1.234;57;10\n2.345;61;12\n") << combine << "comma"
        << QStringList{"1234 57 10", "2345 61 12", "/"} << none;
    // --decimal-point reads "1.234" as a decimal.
    QTest::newRow("German grouped integers, --decimal-point")
        << QByteArray("mean;sem;n\n1.234;57;10\n") << combine << "point" << QStringList{"1.234 57 10", "/"}
        << none;
    // In a tab file, a comma and three digits is left undecided and refused.
    QTest::newRow("a comma and three digits in a tab file: open")
        << QByteArray("1,234\t1\t4\n") << combine << none << nothing
        << "1:1: \"1,234\" could be 1.234 or 1234; use --decimal-comma or --decimal-point";
    // In a semicolon file, the comma is taken as the decimal mark.
    QTest::newRow("a comma and three digits in a semicolon file: decimal")
        << QByteArray("1,234;1;4\n") << combine << none << QStringList{"1.234 1 4", "/"} << none;
    // In a comma file, the point must be the decimal mark.
    QTest::newRow("a point and three digits in a comma file: decimal")
        << QByteArray("1.234,1,4\n") << combine << none << QStringList{"1.234 1 4", "/"} << none;
    // The undecided rows are held until "10,5" shows a decimal comma, then read as 1234 and 2345.
    // The blank line's end still falls between them.
    QTest::newRow("held rows are read once a later row decides")
        << QByteArray("1.234\t1\t4\n\n2.345\t1\t4\n10,5\t1\t4\n") << combine << none
        << QStringList{"1234 1 4", "/", "2345 1 4", "10.5 1 4", "/"} << none;
    QTest::newRow("both marks in one file")
        << QByteArray("10.5;1;4\n10,5;1;4\n") << combine << none << QStringList{"10.5 1 4"}
        << "2:1: \"10,5\" has a decimal comma, but \"10.5\" on line 1 has a decimal point: use one decimal "
           "mark "
           "in the whole file";
    // A decimal comma against --decimal-point is refused at that field.
    QTest::newRow("a decimal comma against --decimal-point")
        << QByteArray("10;1,5;4\n") << combine << "point" << nothing
        << "1:2: \"1,5\" has a decimal comma, but --decimal-point was given";

    // Numbers and n.
    QTest::newRow("minus sign") << QByteArray("\xE2\x88\x92"
                                              "5,1,4\n")
                                << combine << none << QStringList{"-5 1 4", "/"} << none;
    // A no-break space inside a number is refused, and the message names it.
    QTest::newRow("no-break space") << QByteArray("mean;sem;n\n1\xC2\xA0"
                                                  "234,5;1;4\n")
                                    << combine << none << nothing
                                    << QString::fromUtf8(
                                           "2:1: \"1\xC2\xA0"
                                           "234,5\" holds U+00A0 no-break space; a number holds only "
                                           "digits, a sign, a decimal mark and an exponent");
    // NaN is refused as not a number.
    QTest::newRow("NaN") << QByteArray("NaN,1,4\n") << combine << none << nothing
                         << "1:1: \"NaN\" is not a number";
    // An n that is not whole is refused at field 3.
    QTest::newRow("n not whole") << QByteArray("10,1,2.5\n") << combine << none << nothing
                                 << "1:3: \"2.5\" is not a whole number, as n must be";
    // A negative n is refused as out of range.
    QTest::newRow("two-variable n of -4") << QByteArray("10,1,-4,5,0.5,4\n") << two << none << nothing
                                          << "1:3: \"-4\" is out of range: n must be 1 or more";

    // Confidence limits for the SEM: (upper - lower) / (2 t(1 - (1 - level) / 2, n - 1)). The SEMs were
    // computed from the exact input doubles in 40-digit mpmath (t as the root of the regularized incomplete
    // beta) and rounded to 9 decimals.
    QTest::newRow("confidence limits: 10 ± t(0.975, 3)")
        << QByteArray("mean,lower,upper,n\n10,6.8175536947162904,13.18244630528371,4\n") << combine << none
        << QStringList{"ci:10 1.000000000 4", "/"} << none;
    // Columns in any order, at a 90 % level given by the option.
    QTest::newRow("LCL and UCL at 90 %") << QByteArray("n,UCL,mean,LCL\n5,12.4,10,7.6\n") << combine
                                         << "ci-level=0.9" << QStringList{"ci:10 1.125784468 5", "/"} << none;
    // Limits equal to the mean give an SEM of 0.
    QTest::newRow("limits at the mean: SEM 0") << QByteArray("mean,ci_low,ci_high,n\n10,10,10,4\n") << combine
                                               << none << QStringList{"ci:10 0.000000000 4", "/"} << none;
    // Lower and upper picked by 1-based position; n is 10.
    QTest::newRow("--columns lower and upper by position")
        << QByteArray("10,8,12,10\n") << combine << "columns=lower=2,upper=3"
        << QStringList{"ci:10 0.884111870 10", "/"} << none;
    // Both variables take their SEM from limits, so the "ci:" prefix covers the row and both SEMs
    // print at nine decimals.
    QTest::newRow("limits of X and of Y")
        << QByteArray("x_lower,x_upper,x_mean,x_n,mean_y,lcl_y,ucl_y,n_y\n"
                      "8,12,10,10,4,3,5,7\n")
        << two << none << QStringList{"ci:10 0.884111870 10 4 0.408678392 7", "/"} << none;
    // The level 90 % is read from the limits' names, with no option given.
    QTest::newRow("a level in the limits' names")
        << QByteArray("mean,Lower 90% CI,Upper 90% CI,n\n10,7.6,12.4,5\n") << combine << none
        << QStringList{"ci:10 1.125784468 5", "/"} << none;
    // A level in the names that disagrees with --ci-level is refused, advising the level the names
    // give.
    QTest::newRow("a level in the names against --ci-level")
        << QByteArray("mean,Lower 90% CI,Upper 90% CI,n\n10,7.6,12.4,5\n") << combine << "ci-level=0.95"
        << nothing << "1:0: the limits' names say 90%, but --ci-level gives 95%; use --ci-level 90";
    // Giving the same level as the names reads the table.
    QTest::newRow("a level in the names, --ci-level as advised")
        << QByteArray("mean,Lower 90% CI,Upper 90% CI,n\n10,7.6,12.4,5\n") << combine << "ci-level=0.9"
        << QStringList{"ci:10 1.125784468 5", "/"} << none;
    // The limits are 2 below and 2.5 above the mean 10, which is not symmetric, so the row is
    // refused.
    QTest::newRow("limits that do not lie around the mean")
        << QByteArray("mean,lower,upper,n\n10,8,12.5,10\n") << combine << none << nothing
        << QString::fromUtf8(
               "2:0: the limits 8 and 12.5 do not lie evenly around the mean 10: an SEM cannot be "
               "taken from an interval that is not mean \xC2\xB1 t\xC2\xB7SEM");
    // In decimal, both rows lie 3.98 on each side of their mean, but the doubles' differences need
    // not be exactly equal. Rows like these must still read, both to the same SEM.
    QTest::newRow("limits rounded to their last digit lie around the mean")
        << QByteArray("mean,lower,upper,n\n10.5,6.52,14.48,4\n10.47,6.49,14.45,4\n") << combine << none
        << QStringList{"ci:10.5 1.250610260 4", "ci:10.47 1.250610260 4", "/"} << none;
    // A lower limit above the mean is refused at its own field, 2, naming the mean's field.
    QTest::newRow("a lower limit above the mean")
        << QByteArray("mean,lower,upper,n\n10,10.5,12,4\n") << combine << none << nothing
        << "2:2: \"10.5\" is above the mean in field 1: a lower limit is "
           "at most the mean";
    // An upper limit below the mean is refused at field 3.
    QTest::newRow("an upper limit below the mean")
        << QByteArray("mean,lower,upper,n\n10,8,9.5,4\n") << combine << none << nothing
        << "2:3: \"9.5\" is below the mean in field 1: an upper limit "
           "is at least the mean";
    // Two columns that could be the lower limit are refused until --columns picks one.
    QTest::newRow("two columns could be the lower limit")
        << QByteArray("mean,lower,lcl,upper,n\n10,8,8,12,4\n") << combine << none << nothing
        << "1:0: two columns could be lower: lower and lcl; choose one with --columns lower=NAME";
    // An upper limit with no lower one for Y is refused, since the SEM needs both.
    QTest::newRow("an upper limit of Y alone")
        << QByteArray("mean_x,sem_x,n_x,mean_y,upper_y,n_y\n10,1,4,5,6,4\n") << two << none << nothing
        << "1:0: upper_y is named but not lower_y: the SEM is taken from "
           "both limits; name a column lower_y, or use --columns lower_y=NAME";
    // Choosing the upper column as the lower one leaves no upper column, and that is refused.
    QTest::newRow("--columns chooses the upper limit as the lower one")
        << QByteArray("mean,lower,upper,n\n10,8,12,4\n") << combine << "columns=lower=upper" << nothing
        << "1:0: lower is named but not upper: the SEM is taken from both limits; name a column upper, or "
           "use "
           "--columns upper=NAME";

    // Two variables.
    QTest::newRow("two-variable names with 1 and 2")
        << QByteArray("Mean1,SEM1,n1,Mean2,SEM2,n2\n10,1,4,5,0.5,4\n") << two << none
        << QStringList{"10 1 4 5 0.5 4", "/"} << none;
    // x_sd 2 with x_n 4 gives an SEM of 1, and X comes first although its columns come last.
    QTest::newRow("two-variable names with x and y, reordered, SD")
        << QByteArray("y_mean,y_sem,y_n,x_mean,x_sd,x_n\n5,0.5,4,10,2,4\n") << two << none
        << QStringList{"sd:10 1 4 5 0.5 4", "/"} << none;

    // Text problems found after the first lines, which are read ahead to tell a report from a table, come
    // after the rows before them, as in any text.
    QTest::newRow("Latin-1 on line 4, after UTF-8 and two rows")
        << QByteArray("# \xC2\xB5g\n10 1 4\n12 2 4\n\xB5g\n") << combine << none
        << QStringList{"10 1 4", "12 2 4"}
        << "0:0: line 4 is not UTF-8 text: save the file as UTF-8 (CSV UTF-8)";

    // Reports the program saved (data/README): line 1 is the title, then per data set its heading (2), its
    // entries (3, 4), the combined mean, SEM and N (5 to 7) and a row of asterisks (8); data set 2 from line
    // 9, its one entry on line 10.
    const QByteArray report = Fixture("combined-means-report.txt");
    // The saved two-variable report, read from the data folder.
    const QByteArray twoReport = Fixture("two-variable-report.txt");
    // What the combined-means report reads to: two entries in data set 1, one in data set 2.
    const QStringList reportRows = {"10 1 10", "12 2 10", "/", "5.5 0.25 8", "/"};
    QTest::newRow("saved report: its entries and data sets")
        << report << combine << none << reportRows << none;
    // Only the title's line end is changed to CRLF; the report must read the same.
    QTest::newRow("saved report, title line ended by CRLF as on Windows")
        << QByteArray(report).replace("Means\n", "Means\r\n") << combine << none << reportRows << none;
    // Each numbered calculation gives one six-value row and its own dataset.
    QTest::newRow("saved report of two variables: X and Y of each calculation")
        << twoReport << two << none << QStringList{"10 1 4 5 0.5 4", "/", "12.5 1.2 6 2.5 0.3 8", "/"}
        << none;
    // The window numbers its calculations from 1 again each time it opens; the report keeps the earlier
    // ones.
    QTest::newRow("saved report of two variables, numbered from 1 again")
        << QByteArray(twoReport).replace("2 X1=", "1 X1=").replace("2 ****", "1 ****") << two << none
        << QStringList{"10 1 4 5 0.5 4", "/", "12.5 1.2 6 2.5 0.3 8", "/"} << none;
    // A two-variable report read for combining is refused at its title, telling the user to read
    // it the other way.
    QTest::newRow("a two-variable report to combine")
        << twoReport << combine << none << nothing
        << "1:0: is the title of a saved two-variable report (ratios, products, sums and differences), not "
           "of a report of combined means: read it as two-variable data";
    // The mirror case: a combined-means report read as two-variable data.
    QTest::newRow("a report of combined means as two-variable data")
        << report << two << none << nothing
        << "1:0: is the title of a saved report of combined means, not of a two-variable one: read it as "
           "means to combine";
    // Cut before data set 2's "Combined mean" line: its entry was handed on without a "/", and the
    // end of the text is refused.
    QTest::newRow("a report cut short inside a data set")
        << report.left(report.indexOf("Combined mean: 5.5")) << combine << none
        << QStringList{"10 1 10", "12 2 10", "/", "5.5 0.25 8"}
        << "10:0: the report ends here, inside data set 2: it was cut short";
    // Cut 10 characters into that line: the partial line itself is refused.
    QTest::newRow("a report cut inside a line")
        << report.left(report.indexOf("Combined mean: 5.5") + 10) << combine << none
        << QStringList{"10 1 10", "12 2 10", "/", "5.5 0.25 8"}
        << QString::fromUtf8(
               "11:0: does not belong to a saved report here: expected \"Mean 2: …   SEM 2: …   "
               "N 2: …\" or \"Combined mean: …\"");
    // A comment line, ended by a CR, inserted between the data sets is refused rather than
    // skipped.
    QTest::newRow("a line inserted between data sets")
        << Inserted(report, "Data set 2", "# checked\r") << combine << none
        << QStringList{"10 1 10", "12 2 10", "/"}
        << "9:0: does not belong to a saved report here: expected \"Data set 2\" or the end of the report";
    // An extra entry with N 5 makes the data set's entries add up to 25 against the saved combined
    // N of 20, so the line holding the saved N is refused.
    QTest::newRow("an entry inserted: the combined N no longer adds up")
        << Inserted(report, "Combined mean: 11", "Mean 3: 14.000   SEM 3: 1.000   N 3: 5\r") << combine
        << none << QStringList{"10 1 10", "12 2 10", "14 1 5"}
        << "8:1: \"20\" is not the sum of the data set's n, 25: the report was changed";
    // Letters in place of zeros make that SEM not a number; only the entry before it is handed on.
    QTest::newRow("an entry's number changed into text")
        << QByteArray(report).replace("SEM 2: 2.000", "SEM 2: 2.OOO") << combine << none
        << QStringList{"10 1 10"} << "4:2: \"2.OOO\" is not a number";
    // The window takes an n typed as 0.5 as 0; a table may not.
    QTest::newRow("a saved entry with n 0")
        << QByteArray(report).replace("N 1: 8", "N 1: 0").replace("Combined N: 8", "Combined N: 0") << combine
        << none << QStringList{"10 1 10", "12 2 10", "/"}
        << "10:3: \"0\" is out of range: n must be 1 to 3000000000";
    // A report is told by its title and the line after it: a header that reads like a title is a table's.
    QTest::newRow("a header that is a report's title, then data")
        << QByteArray("Ratios, products, sums & differences\n10,1,4\n") << combine
        << "columns=mean=1,sem=2,n=3" << QStringList{"10 1 4", "/"} << none;
}

void TestTableReader::tables()
{
    QFETCH(QByteArray, input);
    QFETCH(tables::Layout, layout);
    QFETCH(QString, option);
    QFETCH(QStringList, events);
    QFETCH(QString, error);

    // Builds the options from the row's layout and its single option. Any other option text leaves
    // the defaults.
    tables::ReadOptions options;
    options.layout = layout;
    if (option == "header")
        options.header = tables::HeaderRule::Present;
    else if (option == "no-header")
        options.header = tables::HeaderRule::Absent;
    else if (option == "comma")
        options.mark = tables::MarkRule::Comma;
    else if (option == "point")
        options.mark = tables::MarkRule::Point;
    else if (option.startsWith("by=")) {
        // A list the parser refuses fails the row here with its problem text, before any reading.
        std::string problem;
        const auto names = tables::ParseColumnList(option.mid(3).toStdString(), "--by", problem);
        QVERIFY2(names.has_value(), problem.c_str());
        options.labelColumns = *names;
    } else if (option.startsWith("ignore=")) {
        std::string problem;
        const auto names = tables::ParseColumnList(option.mid(7).toStdString(), "--ignore", problem);
        QVERIFY2(names.has_value(), problem.c_str());
        options.ignoredColumns = *names;
    } else if (option.startsWith("ci-level=")) {
        // The level is given as a fraction, such as 0.9. The given flag lets the reader tell a
        // level the user chose from its default.
        options.ciLevel = option.mid(9).toDouble();
        options.ciLevelGiven = true;
    } else if (option.startsWith("columns=")) {
        std::string problem;
        // --columns is parsed with the row's layout, which two-variable names like lower_y need.
        const auto choices = tables::ParseColumnChoices(option.mid(8).toStdString(), layout, problem);
        QVERIFY2(choices.has_value(), problem.c_str());
        options.columns = *choices;
    }
    // Read checks the one-pass and field-by-field results agree before the comparisons below.
    const Outcome outcome = Read(input, options);
    // The error is compared before the events, so a refusal that was not expected shows its
    // message first.
    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.events, events);
}

// Tables as R, pandas, gnumeric and iconv write them (data/layouts, see its MANIFEST), read to the
// values expected.txt gives, or refused with advice that, applied, reads them.
void TestTableReader::exportedLayouts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("fix"); // the options the refusal's advice gives; "none" when it has none
    QTest::addColumn<QStringList>("events");

    // TARVANE_LAYOUTS is the build's path to the exported tables and their expected.txt.
    QFile expected(QStringLiteral(TARVANE_LAYOUTS "/expected.txt"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Blocks are separated by blank lines, and each block describes one file.
    const QStringList blocks =
        QString::fromUtf8(expected.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    for (const QString &block : blocks) {
        QString file;
        QString options;
        QString fix;
        bool refused = false;
        QStringList events;
        // Every line after "read:" is an expected event, so "read:" must come last in a block.
        bool reading = false;
        for (const QString &line : block.split('\n', Qt::SkipEmptyParts)) {
            // Once reading has started, even a line that looks like a key is taken as an event.
            if (reading)
                events << line;
            else if (line.startsWith(QLatin1String("file: ")))
                file = line.mid(6);
            else if (line.startsWith(QLatin1String("options:")))
                options = line.mid(8).trimmed();
            else if (line.startsWith(QLatin1String("refused:")))
                refused = true;
            else if (line.startsWith(QLatin1String("fix: ")))
                fix = line.mid(5);
            else if (line == QLatin1String("read:"))
                reading = true;
        }
        // Each file becomes a row named after it.
        QTest::newRow(qPrintable(file)) << file << options << refused << fix << events;
    }
}

void TestTableReader::exportedLayouts()
{
    QFETCH(QString, file);
    QFETCH(QString, options);
    QFETCH(bool, refused);
    QFETCH(QString, fix);
    QFETCH(QStringList, events);

    QFile input(QStringLiteral(TARVANE_LAYOUTS "/") + file);
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QByteArray bytes = input.readAll();
    // The options the block gives, parsed as a command line would give them.
    tables::ReadOptions read = OptionsOf(options);
    const Outcome outcome = Read(bytes, read);
    // A table that reads must give no error and exactly the expected events, once they are in the
    // expected file's form.
    if (!refused) {
        QCOMPARE(outcome.error, QString());
        QCOMPARE(FixtureEvents(outcome.events), events);
        return;
    }
    // The refusal must be there; if not, the message shows the events that were read instead.
    QVERIFY2(!outcome.error.isEmpty(), qPrintable(outcome.events.join(" | ")));
    // "none" marks a refusal whose message suggests no options.
    if (fix == QLatin1String("none"))
        return;
    // The advice names the options that read the table.
    const QStringList words = fix.split(' ');
    QVERIFY2(outcome.error.contains(words[0] + ' ' + words[1]) ||
                 outcome.error.contains(words[0] + " '" + words[1] + "'"),
             qPrintable(outcome.error));
    // Reading again with those options added must give no error and the expected events.
    const Outcome fixed = Read(bytes, OptionsOf(options + ' ' + fix));
    QCOMPARE(fixed.error, QString());
    QCOMPARE(FixtureEvents(fixed.events), events);
}

// More undecided rows than memory holds for them: they go through a temporary file and come back in order,
// read with the decimal comma that the last row shows ("1.234" groups thousands there).
void TestTableReader::longUndecidedStretch()
{
    QByteArray input;
    // Enough rows of "1.234" that they cannot all be held in memory while the decimal mark is
    // undecided.
    constexpr int kRows = 120000;
    for (int k = 0; k < kRows; ++k)
        input += k == kRows / 2 ? "\n" : "1.234;1;4\n";
    // The last row shows a decimal comma, so every held "1.234" becomes 1234.
    input += "10,5;1;4\n";
    const Outcome outcome = Read(input, {});
    QCOMPARE(outcome.error, QString());
    // 119 999 data rows, the blank line's "/", the last row and the final "/": 120 002 events,
    // which is kRows + 2.
    QCOMPARE(outcome.events.size(), kRows + 1 + 1);
    QCOMPARE(outcome.events.first(), "1234 1 4");
    // Indices 0 to 59 999 are the first 60 000 rows, so index 60 000 is the blank line's end.
    QCOMPARE(outcome.events[kRows / 2], "/");
    QCOMPARE(outcome.events[kRows - 1], "1234 1 4");
    // The deciding row comes right after the last held row, at index 120 000.
    QCOMPARE(outcome.events[kRows], "10.5 1 4");
}

// More labelled rows than are held before they are handed on: the groups go on across the parts, and a label
// that comes back after its rows were handed on is refused, never made a second data set.
void TestTableReader::longLabelledStretch_data()
{
    QTest::addColumn<QStringList>("labels"); // each for 40 000 rows, in order
    QTest::addColumn<QString>("error");

    QTest::newRow("A, B, C") << QStringList{"A", "B", "C"} << QString();
    QTest::newRow("A, B, A")
        << QStringList{"A", "B", "A"}
        << "80002:0: has the label \"A\" again, far below its data set, which was handed "
           "on already: in a long table, sort the rows by their labels";
}

void TestTableReader::longLabelledStretch()
{
    QFETCH(QStringList, labels);
    QFETCH(QString, error);

    // Each label's rows run long enough that its group is handed on before the next label comes.
    constexpr int kRows = 40000;
    QByteArray input = "group,mean,sem,n\n";
    // Each label gets 40 000 identical rows, in the order the row lists them.
    for (const QString &label : labels)
        input += (label.toLatin1() + ",10.5,1.25,4\n").repeated(kRows);
    const Outcome outcome = Read(input, {});
    QCOMPARE(outcome.error, error);
    if (!error.isEmpty())
        return;
    // Each label gives its 40 000 rows and a "/", so its block starts at k × 40 001.
    QCOMPARE(outcome.events.size(), labels.size() * (kRows + 1));
    for (qsizetype k = 0; k < labels.size(); ++k) {
        const qsizetype first = k * (kRows + 1);
        QCOMPARE(outcome.events[first], "[" + labels[k] + "] 10.5 1.25 4");
        QCOMPARE(outcome.events[first + kRows - 1], "[" + labels[k] + "] 10.5 1.25 4");
        QCOMPARE(outcome.events[first + kRows], "/");
    }
}

// A read told to stop (from a window's thread) stops at the next line or row it comes to, wherever it is:
// handing rows on, bringing back rows held for their decimal mark or their label, or gathering a stretch
// whose labels keep it open, when nothing is handed on.
void TestTableReader::cancelled_data()
{
    // Inputs that make the reader stop while it is in different states.
    QTest::addColumn<QByteArray>("input");
    // The sink sets the flag in this row; 0: the source sets it once its first block is taken.
    QTest::addColumn<int>("stopAtRow");

    // Rows handed on as they are read; the sink sets the flag in the first row.
    QTest::newRow("rows handed on as read") << QByteArray("10,1,4\n").repeated(1000) << 1;
    // The rows are held until the last line settles the mark; the flag is set in the first row
    // brought back.
    QTest::newRow("rows held for their decimal mark, brought back")
        << QByteArray("1.234;1;4\n").repeated(1000) + "10,5;1;4\n"
        << 1;
    // 200 000 rows alternating between A and B, so the stretch stays open until the end.
    const QByteArray alternating = "group,mean,sem,n\n" + QByteArray("A,10,1,4\nB,12,2,5\n").repeated(100000);
    // Stops in the second row brought back from the gathered stretch.
    QTest::newRow("labels alternating, brought back in their data sets") << alternating << 2;
    // The source sets the flag while the stretch is still being gathered, before any row is handed
    // on.
    QTest::newRow("labels alternating, while gathered") << alternating << 0;
    // A saved report is also read through the cancel check.
    QTest::newRow("a saved report") << Fixture("combined-means-report.txt") << 1;
}

void TestTableReader::cancelled()
{
    QFETCH(QByteArray, input);
    QFETCH(int, stopAtRow);

    // One flag shared by the source, the sink and the reader's options. Whoever sets it, the
    // reader must stop.
    std::atomic<bool> cancel{false};
    // The text, handed on as TextLines asks for it; sets the flag once the first block is taken.
    class Source : public tables::ByteSource
    {
    public:
        // Wraps a memory source and is given the flag only in the rows where the source, not the
        // sink, stops the read.
        Source(const QByteArray &bytes, std::atomic<bool> *cancel)
            : m_rest(std::string_view(bytes.constData(), std::size_t(bytes.size()))), m_cancel(cancel)
        {
        }
        std::ptrdiff_t read(char *buffer, std::size_t size) override
        {
            // Passes the read on unchanged and counts only the bytes actually given.
            const std::ptrdiff_t got = m_rest.read(buffer, size);
            given += got > 0 ? got : 0;
            // The flag is set on every read, so it is already set after the first block is taken.
            if (m_cancel)
                m_cancel->store(true);
            return got;
        }
        // Bytes handed to TextLines so far, checked below to show the read stopped early.
        qsizetype given = 0;

    private:
        tables::MemorySource m_rest;
        std::atomic<bool> *m_cancel;
    } source(input, stopAtRow == 0 ? &cancel : nullptr);
    // A Recorder that counts the rows it is given and sets the flag in the m_at-th of them.
    class Stopper : public Recorder
    {
    public:
        Stopper(int at, std::atomic<bool> &cancel) : m_at(at), m_cancel(cancel) {}
        void row(const tables::TableRow &row) override
        {
            Recorder::row(row);
            // With m_at 0, the count is never 0 after the increment, so only the source sets the
            // flag.
            if (++rows == m_at)
                m_cancel.store(true);
        }
        int rows = 0;

    private:
        const int m_at;
        std::atomic<bool> &m_cancel;
    } sink(stopAtRow, cancel);

    // The lines are read from the wrapping source, so its count sees every block taken.
    tables::TextLines lines(source);
    tables::ReadOptions options;
    options.cancel = &cancel;
    bool cancelled = false;
    try {
        // A cancelled read throws ReadCancelled rather than returning normally.
        tables::ReadTable(lines, options, sink);
    } catch (const tables::ReadCancelled &) {
        cancelled = true;
    }
    // Reaching the end without the exception fails the row.
    QVERIFY(cancelled);
    // No row may be handed on after the one that set the flag. When the source set it, no row at
    // all is handed on.
    QCOMPARE(sink.rows, stopAtRow);
    // When the source sets the flag, the read must stop before taking all of the input.
    if (stopAtRow == 0)
        QVERIFY2(source.given < input.size(), qPrintable(QStringLiteral("read %1 bytes").arg(source.given)));
}

// Labels that take turns, in more rows than memory holds before the stretch ends: the rows go through a
// temporary file, values and all, and come back a data set for each label, each row with its own values.
void TestTableReader::longInterleavedStretch()
{
    // More rows than the memory allowance holds, so the open stretch spills to a temporary file.
    constexpr int kRows = 80000; // about 5 MiB held, 4 MiB in memory
    QByteArray input = "group,mean,sem,n\n";
    QStringList a;
    QStringList b;
    for (int k = 0; k < kRows; ++k) {
        // Each row's mean is different (0.5, 1.5, …), so a row coming back with another row's
        // values shows in the comparison.
        const QByteArray mean = QByteArray::number(k) + ".5";
        // Even rows are A and odd rows are B, so the labels alternate for the whole table.
        input += (k % 2 == 0 ? "A," : "B,") + mean + ",1.25,4\n";
        (k % 2 == 0 ? a : b) << QStringLiteral("[%1] %2 1.25 4").arg(k % 2 == 0 ? "A" : "B", mean);
    }
    const Outcome outcome = Read(input, {});
    QCOMPARE(outcome.error, QString());
    // All of A's rows in file order, a "/", then all of B's rows and a "/": one dataset for each
    // label.
    QCOMPARE(outcome.events, a + QStringList{"/"} + b + QStringList{"/"});
}

// No application object is created, since the reader needs no Qt event loop or widgets.
QTEST_APPLESS_MAIN(TestTableReader)
#include "tst_tablereader.moc"
