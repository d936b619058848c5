// Reading rows from spreadsheet exports, without a process: what a line is, how it splits into fields,
// which texts are numbers, and the line reader on awkward streams. Also which arguments start the windows.
#include "cli/commands.h"
#include "cli/linereader.h"
#include "cli/rowreader.h"

#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

// Registers cli::LineKind with Qt's metatype system, which QTest::addColumn and QFETCH need before
// an enum can be a data column.
Q_DECLARE_METATYPE(cli::LineKind)

class TestRowReader : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs each test slot once for every row that the _data slot of the same name adds,
    // taking each column with QFETCH by its name.
    void classifyLine_data();
    void classifyLine();
    void splitFields_data();
    void splitFields();
    void readNumber_data();
    void readNumber();
    void header_data();
    void header();
    void lineReader_data();
    void lineReader();
    void startsWindows_data();
    void startsWindows();
};

// A line whose only content is blanks, separators or asterisks ends a data set. A '#' as the first
// non-blank character makes the line a comment. A line holding a value counts as a row.
void TestRowReader::classifyLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<cli::LineKind>("kind");

    using enum cli::LineKind;
    QTest::newRow("empty") << QByteArray("") << Break;
    QTest::newRow("spaces and tabs") << QByteArray(" \t ") << Break;
    QTest::newRow("blank spreadsheet row, CSV") << QByteArray(",,") << Break;
    QTest::newRow("blank spreadsheet row, semicolons") << QByteArray(";;;") << Break;
    QTest::newRow("asterisks, as the window closes a data set")
        << QByteArray("********************") << Break;
    QTest::newRow("one asterisk") << QByteArray(" * ") << Break;
    QTest::newRow("comment") << QByteArray("# mouse 3") << Comment;
    QTest::newRow("indented comment") << QByteArray("  #") << Comment;
    QTest::newRow("row") << QByteArray("10,1,10") << Fields;
    // Asterisks count as a break only when the line has nothing else; one field beside them is
    // enough to make it a row of fields.
    QTest::newRow("asterisks among numbers are a row") << QByteArray("**,1") << Fields;
}

void TestRowReader::classifyLine()
{
    QFETCH(QByteArray, line);
    QFETCH(cli::LineKind, kind);
    QCOMPARE(cli::ClassifyLine(line.toStdString()), kind);
}

// The separator is chosen per line. A tab beats a comma and a semicolon beats a comma, so decimal
// commas survive inside fields. Runs of spaces act as one separator, and spaces around fields are
// trimmed. Empty fields between or after separators are kept, so a trailing separator adds one
// empty field.
void TestRowReader::splitFields_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("tabs") << QByteArray("10\t1\t10") << QStringList{"10", "1", "10"};
    QTest::newRow("commas with spaces") << QByteArray(" 10 , 1,10 ") << QStringList{"10", "1", "10"};
    // With semicolons as the separator, "1,5" stays one field rather than splitting at its comma.
    QTest::newRow("semicolons: commas inside stay")
        << QByteArray("10;1,5;10") << QStringList{"10", "1,5", "10"};
    QTest::newRow("tabs win over commas") << QByteArray("1,5\t2") << QStringList{"1,5", "2"};
    QTest::newRow("runs of spaces") << QByteArray("  10   1    10  ") << QStringList{"10", "1", "10"};
    QTest::newRow("empty field kept") << QByteArray("10,,10") << QStringList{"10", "", "10"};
    QTest::newRow("trailing separator") << QByteArray("10,1,10,") << QStringList{"10", "1", "10", ""};
}

void TestRowReader::splitFields()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, fields);

    // The line is held in a named local rather than a temporary, so that split, read in the loop
    // below, may refer into it.
    const std::string text = line.toStdString();
    const cli::Fields split = cli::SplitFields(text);
    QStringList found;
    // Each of split.count fields is copied through std::string into a QString, so the whole list
    // compares with the expected one in a single QCOMPARE.
    for (std::size_t k = 0; k < split.count; ++k)
        found << QString::fromStdString(std::string(split.text[k]));
    QCOMPARE(found, fields);
}

// The problem column holds a fragment that ProblemText must contain; empty means the field must
// read as a number equal to value. Forms that std::strtod would take, such as NaN, inf and 0x10,
// must be refused. A decimal comma gets its own wording rather than "is not a number". 2e308 lies
// past the largest double, about 1.8e308, and is reported as out of range.
void TestRowReader::readNumber_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("problem"); // empty: a number
    QTest::addColumn<double>("value");

    QTest::newRow("integer") << QByteArray("10") << QString() << 10.0;
    QTest::newRow("decimal") << QByteArray("-0.25") << QString() << -0.25;
    QTest::newRow("plus sign") << QByteArray("+3") << QString() << 3.0;
    QTest::newRow("leading point") << QByteArray(".5") << QString() << 0.5;
    QTest::newRow("trailing point") << QByteArray("5.") << QString() << 5.0;
    QTest::newRow("exponent") << QByteArray("1.5E-3") << QString() << 0.0015;
    QTest::newRow("nearest double") << QByteArray("0.1") << QString() << 0.1;
    // In rows that expect a problem, the 0.0 is never compared, because readNumber checks value
    // only when problem is empty.
    QTest::newRow("empty") << QByteArray("") << "is empty" << 0.0;
    QTest::newRow("decimal comma") << QByteArray("1,5") << "decimal comma" << 0.0;
    QTest::newRow("decimal comma with exponent") << QByteArray("-1,5e2") << "decimal comma" << 0.0;
    QTest::newRow("thousands and point") << QByteArray("1,000.5") << "is not a number" << 0.0;
    QTest::newRow("word") << QByteArray("mean") << "is not a number" << 0.0;
    QTest::newRow("NaN") << QByteArray("NaN") << "is not a number" << 0.0;
    QTest::newRow("infinity") << QByteArray("-inf") << "is not a number" << 0.0;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << "is not a number" << 0.0;
    QTest::newRow("dangling exponent") << QByteArray("1e") << "is not a number" << 0.0;
    QTest::newRow("two signs") << QByteArray("--1") << "is not a number" << 0.0;
    QTest::newRow("quoted") << QByteArray("\"10\"") << "is not a number" << 0.0;
    QTest::newRow("spreadsheet error") << QByteArray("#DIV/0!") << "is not a number" << 0.0;
    QTest::newRow("beyond a double") << QByteArray("2e308") << "is out of range" << 0.0;
}

void TestRowReader::readNumber()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, problem);
    QFETCH(double, value);

    const cli::NumberRead read = cli::ReadNumber(field.toStdString());
    if (problem.isEmpty()) {
        QVERIFY(!read.problem);
        QCOMPARE(read.value, value);
    } else {
        QVERIFY(read.problem);
        // The test matches a fragment with contains, and the full problem text becomes the failure
        // message, so a mismatch shows the wording actually produced.
        QVERIFY2(QString::fromStdString(cli::ProblemText(*read.problem)).contains(problem),
                 cli::ProblemText(*read.problem).c_str());
    }
}

// Digits inside names such as Mean1 do not stop a line from being a header. A line with one
// numeric field among words is not a header, so it can be reported as a bad row.
void TestRowReader::header_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("header");

    QTest::newRow("names") << QByteArray("Mean,SEM,n") << true;
    QTest::newRow("names with digits") << QByteArray("Mean1\tSEM1\tn1\tMean2\tSEM2\tn2") << true;
    QTest::newRow("numbers") << QByteArray("10,1,10") << false;
    QTest::newRow("one number among words is a bad row, not a header") << QByteArray("10,SEM,n") << false;
}

void TestRowReader::header()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, header);
    QCOMPARE(cli::IsHeader(line.toStdString()), header);
}

// A byte-order mark is dropped only at the very start of the stream. LF and CRLF both end a line,
// while a lone CR stays inside it. A last line with no ending is still returned, and empty lines
// come back as empty strings.
void TestRowReader::lineReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty stream") << QByteArray() << QStringList{};
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    // The literal is split after the mark because "\xBFa" would read 'a' as a further hex digit of
    // the same escape; the same holds for 'b' at the next row.
    QTest::newRow("byte-order mark, CRLF") << QByteArray("\xEF\xBB\xBF"
                                                         "a\r\nb\r\n")
                                           << QStringList{"a", "b"};
    QTest::newRow("a mark after the start stays") << QByteArray("a\n\xEF\xBB\xBF"
                                                                "b\n")
                                                  << QStringList{"a", QString::fromLatin1("\xEF\xBB\xBF"
                                                                                          "b")};
    QTest::newRow("no final line ending") << QByteArray("a\nb") << QStringList{"a", "b"};
    // "\n\r\n\n" holds three line endings (LF, CRLF, LF), giving three empty lines.
    QTest::newRow("empty lines") << QByteArray("\n\r\n\n") << QStringList{"", "", ""};
    QTest::newRow("a lone CR inside a line stays") << QByteArray("a\rb\n") << QStringList{"a\rb"};
    // 300000 bytes of 'x', to check that a line spanning several reads comes back whole.
    const QByteArray longLine(300000, 'x');
    QTest::newRow("a line longer than the read blocks")
        << QByteArray("1\n" + longLine + "\n2") << QStringList{"1", QString::fromLatin1(longLine), "2"};
}

void TestRowReader::lineReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    // std::tmpfile opens a real stream for update, which is removed when closed. The bytes are
    // written, then rewound so the reader starts at byte 0.
    std::FILE *stream = std::tmpfile();
    QVERIFY(stream != nullptr);
    // Comparing the count written catches a short write, which would otherwise show up as missing
    // lines.
    QCOMPARE(std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream), std::size_t(bytes.size()));
    std::rewind(stream);
    cli::LineReader reader(stream);
    QStringList found;
    std::string_view line;
    while (reader.next(line))
        found << QString::fromLatin1(line.data(), qsizetype(line.size()));
    // failed() is checked after the loop, so a read error that ends the loop early is not taken
    // for the end of the stream.
    QVERIFY(!reader.failed());
    // The stream is closed before the comparison, so a mismatch, which returns from the test, does
    // not leave it open.
    std::fclose(stream);
    QCOMPARE(found, lines);
}

// Toolkit options alone, including those that take a value such as -platform offscreen or
// --stylesheet a.qss, still start the windows. A command word, even after such an option, leads to
// the command line, as do help, version and any unknown word such as a file name.
void TestRowReader::startsWindows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("windows");

    QTest::newRow("no arguments") << QStringList{} << true;
    QTest::newRow("platform and its value") << QStringList{"-platform", "offscreen"} << true;
    QTest::newRow("style=, reverse, double dash")
        << QStringList{"-style=Fusion", "-reverse", "--stylesheet", "a.qss"} << true;
    QTest::newRow("a command") << QStringList{"combine", "a.csv"} << false;
    QTest::newRow("a command after a toolkit option") << QStringList{"-reverse", "combine"} << false;
    QTest::newRow("help") << QStringList{"--help"} << false;
    QTest::newRow("version") << QStringList{"-v"} << false;
    QTest::newRow("an unknown command") << QStringList{"data.csv"} << false;
}

void TestRowReader::startsWindows()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, windows);

    // texts owns the strings and views refers into them, so texts must outlive the StartsWindows
    // call.
    std::vector<std::string> texts;
    for (const QString &argument : arguments)
        texts.push_back(argument.toStdString());
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    QCOMPARE(cli::StartsWindows(views), windows);
}

// The tests run without a QApplication. The moc include is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_APPLESS_MAIN(TestRowReader)
#include "tst_rowreader.moc"
