// Page SetUp and Print: the page-layout text, the dialogs' starting layouts, and the printed pages read
// back from a PDF with pdftotext, word by word with positions, so that lines, spacing and placement show.
#include "common/storediff.h"
#include "reports/pagesetup.h"
#include "reports/reportcommands.h"
#include "reports/reportfixture.h"
#include "reporttext/reporttext.h"

#include "common/scripteddialogs.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace reportfixture;

namespace {

// Points per millimetre, about 2.835, so the 20 mm margins of kA4 come to about 56.69 points and
// the text corner to about 106.69 points on each axis.
constexpr qreal kMillimetre = 72.0 / 25.4; // points
// Every check of where text starts adds this to the margin, so it holds only while the report is
// drawn this far inside the margins' corner, on each page.
constexpr qreal kInset = 50.0;             // points from the left and top of the printable area

// One word as pdftotext -bbox reports it: its box and its text with XML escapes removed.
struct PdfWord
{
    // In points, with y growing down from the top of the page, so a smaller yMin lies higher on
    // the page.
    qreal xMin, yMin, xMax, yMax;
    QString text;
};

struct PdfPage
{
    qreal width = 0, height = 0; // points
    QList<PdfWord> words;
};

// Undoes the XML escapes that pdftotext writes inside word text. "&amp;" goes last, so a literal
// "&lt;" written as "&amp;lt;" comes back as "&lt;" and not as "<".
QString Unescape(QString text)
{
    return text.replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&apos;", "'")
        .replace("&amp;", "&");
}

// The pages of a PDF with every word and its box, in points from the page's top left.
QList<PdfPage> ReadPdf(const QString &pdftotext, const QString &pdf)
{
    // The process is local to this call and waited on, so pdftotext has finished before its output
    // is read.
    QProcess process;
    // "-" sends the HTML to standard output rather than to a file, and -enc UTF-8 matches the
    // fromUtf8 decoding that follows.
    process.start(pdftotext, {"-bbox", "-enc", "UTF-8", pdf, "-"});
    // A timeout after 30 s or a nonzero exit gives no pages, which then fails the caller's
    // page-count comparison instead of raising an error here.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Two alternatives: captures 1 and 2 are a page's size, 3 to 6 a word's box and 7 its text.
    // Text can hold no "<" because pdftotext escapes it. Static, so the pattern is built only
    // once.
    static const QRegularExpression tag(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<PdfPage> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Only the page alternative fills capture 1, so a nonempty capture 1 marks a new page.
        if (!m.captured(1).isEmpty()) {
            // Each word that follows joins the most recent page, and words before any page tag are
            // dropped.
            pages.append({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (!pages.isEmpty()) {
            pages.last().words.append({m.captured(3).toDouble(), m.captured(4).toDouble(),
                                       m.captured(5).toDouble(), m.captured(6).toDouble(),
                                       Unescape(m.captured(7))});
        }
    }
    return pages;
}

// The lines of a page as typed: a monospaced font puts every character in a column of one width, so a
// word's column follows from its left edge and a line's index from its top, counted from the corner where
// the text should start. Blank lines and runs of spaces come back; a misplaced line shows as leading
// spaces or as extra blank lines.
QStringList PageLines(const PdfPage &page, QPointF textCorner, qreal lineSpacing)
{
    // In a monospaced font the longest word gives the steadiest width per character, because
    // rounding in its box is spread over the most characters. Callers check that the page has
    // words first, since charWidth stays 0 otherwise.
    qreal charWidth = 0;
    int longest = 0;
    for (const PdfWord &w : page.words) {
        if (w.text.size() > longest) {
            longest = int(w.text.size());
            charWidth = (w.xMax - w.xMin) / longest;
        }
    }
    QStringList lines;
    for (const PdfWord &w : page.words) {
        // Rounds to the nearest line. With spacing 14 and a word 28.3 points below the corner, the
        // result is row 2, the third line.
        const auto row = qsizetype(std::lround((w.yMin - textCorner.y()) / lineSpacing));
        // A word three character widths right of the corner gets column 3 and so three leading
        // spaces.
        const auto column = qsizetype(std::lround((w.xMin - textCorner.x()) / charWidth));
        // Text left of or above the corner gives one marker line. It cannot equal any expected
        // line, so the comparison fails and shows the stray word.
        if (row < 0 || column < 0)
            return {"<word outside the text area: " + w.text + ">"};
        // Pads with empty lines up to the word's row, so blank lines of the report come back as
        // empty strings.
        while (lines.size() <= row)
            lines.append(QString());
        QString &line = lines[row];
        // Pads the line with spaces to the word's column and then appends the word. "Mean1:"
        // padded to column 7 becomes "Mean1: ", so runs of spaces between words come back exactly.
        // A line already longer than the column is not cut.
        line = line.leftJustified(column, u' ') + w.text;
    }
    return lines;
}

// Distance between the tops of successive lines on a page.
qreal LineSpacing(const PdfPage &page)
{
    // Stays 0 when no step counts, as on a page whose words all share one line; a 0 spacing cannot
    // place rows, which is why the range test wants two lines on every page.
    qreal spacing = 0;
    for (qsizetype k = 1; k < page.words.size(); ++k) {
        // Steps between words taken in PDF order: a move to the next line is positive, and a move
        // back up is negative and ignored.
        const qreal step = page.words[k].yMin - page.words[k - 1].yMin;
        // Steps up to half a point count as the same line. Taking the smallest step left skips the
        // gaps over blank lines, which span two or more spacings.
        if (step > 0.5 && (spacing == 0 || step < spacing))
            spacing = step;
    }
    return spacing;
}

// The report text as lines: lines end with CR, not LF.
QStringList Lines(const std::string &text)
{
    // "a\rb\r" splits into "a", "b" and an empty last part, and the removal below drops that part.
    // An empty text splits into one empty part and yields no lines.
    QStringList lines = QString::fromStdString(text).split(u'\r');
    lines.removeLast(); // after the CR of the last line
    return lines;
}

// Gives a layout as one string, so QCOMPARE shows both layouts whole when they differ. Units
// appear as their enum number.
QString Describe(const QPageLayout &layout)
{
    const QMarginsF m = layout.margins();
    return QStringLiteral("%1 %2 units %3 margins %4 %5 %6 %7")
        .arg(layout.pageSize().name())
        .arg(layout.orientation() == QPageLayout::Landscape ? "landscape" : "portrait")
        .arg(int(layout.units()))
        .arg(m.left())
        .arg(m.top())
        .arg(m.right())
        .arg(m.bottom());
}

// The 20 mm margins here are the 20 * kMillimetre in every corner and bottom the tests compute.
const QPageLayout kA4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                      QPageLayout::Millimeter);
// Unequal margins, so a mixed-up side shows: the text must start 15 mm from the left and 10 mm
// from the top of the sideways Letter page.
const QPageLayout kLetterLandscape(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                   QMarginsF(15, 10, 25, 12), QPageLayout::Millimeter);

// What Qt 6.4's page-setup and print dialogs do to a PDF printer on OK when the user leaves the paper size
// alone: a size without a standard name, which they cannot show, becomes the first of their list, Letter.
void QtDialogWithoutChanges(QPrinter &printer)
{
    // Only a size of id Custom is replaced, so named sizes pass through unchanged.
    if (printer.pageLayout().pageSize().id() == QPageSize::Custom)
        printer.setPageSize(QPageSize(QPageSize::Letter));
}

// 500 by 700 points matches no standard paper, so its id is Custom. kOtherCustom is a second such
// size.
const QPageSize kCustom(QSizeF(500, 700), QPageSize::Point);
const QPageSize kOtherCustom(QSizeF(400, 600), QPageSize::Point);

} // namespace

// Registers the type, so std::optional<QPageSize> can be a QTest data column and QFETCH can read
// it.
Q_DECLARE_METATYPE(std::optional<QPageSize>)

class TestReportPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pageLayoutRoundTrip_data();
    void pageLayoutRoundTrip();
    void unreadablePageSetUp_data();
    void unreadablePageSetUp();
    void printedPage_data();
    void printedPage();
    void longReportContinuesOnNextPages();
    void printRange_data();
    void printRange();
    void printCancelledPrintsNothing();
    void printerThatCannotStartIsReported();
    void pageSetUpCarriesToPrintAndNextSetUp();
    void cancelledPageSetUpKeepsText_data();
    void cancelledPageSetUpKeepsText();
    void printWithoutPageSetUpStartsFromDefaults_data();
    void printWithoutPageSetUpStartsFromDefaults();
    void customPageSizeSurvivesDialogs_data();
    void customPageSizeSurvivesDialogs();

private:
    // Scripts each dialog's answer and records what it was shown. Cleared before each test.
    ScriptedDialogs m_dialogs;
    std::unique_ptr<core::DataStore> m_store; // each test's own, large for the stack
    // A fresh directory for each test's PDFs. Replacing it in init deletes the previous one with
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestReportPrint::init()
{
    // Any warning starting with "unexpected" fails the running test instead of only being logged.
    QTest::failOnWarning(QRegularExpression("^unexpected"));
    m_dialogs.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Each test starts from a newly opened store, so data filled by one test never reaches the
    // next.
    m_store = OpenedCombinerStore();
}

// Finds pdftotext, or skips the calling test.
#define REQUIRE_PDFTOTEXT(tool)                                                                              \
    const QString tool = QStandardPaths::findExecutable("pdftotext");                                        \
    if (tool.isEmpty())                                                                                      \
        QSKIP("pdftotext (poppler-utils) is not installed: the printed PDF cannot be read back");

// Rows cover three units, both orientations, fractional and zero margins, and paper without a
// standard name.
void TestReportPrint::pageLayoutRoundTrip_data()
{
    QTest::addColumn<QPageSize>("size");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QMarginsF>("margins");
    QTest::addColumn<int>("units");
    QTest::newRow("A4 portrait, millimetres")
        << QPageSize(QPageSize::A4) << int(QPageLayout::Portrait) << QMarginsF(10, 15.5, 20, 25.25)
        << int(QPageLayout::Millimeter);
    QTest::newRow("Letter landscape, points") << QPageSize(QPageSize::Letter) << int(QPageLayout::Landscape)
                                              << QMarginsF(36, 72, 18, 54) << int(QPageLayout::Point);
    QTest::newRow("A4 landscape, points") << QPageSize(QPageSize::A4) << int(QPageLayout::Landscape)
                                          << QMarginsF(28.35, 28.35, 56.7, 0.1) << int(QPageLayout::Point);
    QTest::newRow("Letter portrait, millimetres")
        << QPageSize(QPageSize::Letter) << int(QPageLayout::Portrait) << QMarginsF(25.4, 12.7, 6.35, 0)
        << int(QPageLayout::Millimeter);
    QTest::newRow("Legal, inches, no margins") << QPageSize(QPageSize::Legal) << int(QPageLayout::Portrait)
                                               << QMarginsF(0, 0, 0, 0) << int(QPageLayout::Inch);
    QTest::newRow("paper without a name")
        << QPageSize(QSizeF(500, 701), QPageSize::Point) << int(QPageLayout::Landscape)
        << QMarginsF(1, 2, 3, 4) << int(QPageLayout::Point);
}

void TestReportPrint::pageLayoutRoundTrip()
{
    QFETCH(QPageSize, size);
    QFETCH(int, orientation);
    QFETCH(QMarginsF, margins);
    QFETCH(int, units);
    // Orientation and units come as int columns and are cast back to their enums here.
    const QPageLayout layout(size, QPageLayout::Orientation(orientation), margins, QPageLayout::Unit(units));
    QVERIFY(layout.isValid());

    const QString text = EncodePageLayout(layout);
    const auto decoded = DecodePageLayout(text);
    QVERIFY2(decoded.has_value(), qPrintable(text));
    // Id and size in points are both checked: for paper without a name the id is Custom in both,
    // so only the size shows a change such as 701 becoming 700.
    QCOMPARE(decoded->pageSize().id(), size.id());
    QCOMPARE(decoded->pageSize().size(QPageSize::Point), size.size(QPageSize::Point));
    QCOMPARE(decoded->orientation(), layout.orientation());
    QCOMPARE(decoded->units(), layout.units());
    // Margins must come back exact in the layout's own units, fractions like 25.25 mm included.
    QCOMPARE(decoded->margins(), margins);
    // Encoding the decoded layout again must give the same text, so saving after each dialog keeps
    // the text stable.
    QCOMPARE(EncodePageLayout(*decoded), text);
}

// Each row breaks one rule of the text that DecodePageLayout reads.
void TestReportPrint::unreadablePageSetUp_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("not key=value") << "A4 portrait";
    QTest::newRow("margins missing") << "page=A4;orientation=portrait;units=mm";
    QTest::newRow("unknown paper") << "page=A99;orientation=portrait;units=mm;margins=1,1,1,1";
    QTest::newRow("paper of no size") << "page=0x700;orientation=portrait;units=pt;margins=1,1,1,1";
    QTest::newRow("unknown orientation") << "page=A4;orientation=sideways;units=mm;margins=1,1,1,1";
    QTest::newRow("unknown units") << "page=A4;orientation=portrait;units=furlong;margins=1,1,1,1";
    QTest::newRow("three margins") << "page=A4;orientation=portrait;units=mm;margins=1,1,1";
    QTest::newRow("negative margin") << "page=A4;orientation=portrait;units=mm;margins=1,1,-1,1";
    QTest::newRow("margin not a number") << "page=A4;orientation=portrait;units=mm;margins=1,1,nan,1";
}

void TestReportPrint::unreadablePageSetUp()
{
    QFETCH(QString, text);
    // Every such text must give no layout at all, never a partly filled one.
    QVERIFY(!DecodePageLayout(text).has_value());
}

void TestReportPrint::printedPage_data()
{
    // Chooses which kind of report fills the store and so which lines the page must show.
    QTest::addColumn<qint64>("progFlag");
    QTest::newRow("combining means") << qint64(core::kProgCombiningMeans);
    QTest::newRow("two-variable statistics") << qint64(core::kProgTwoVariable);
}

void TestReportPrint::printedPage()
{
    REQUIRE_PDFTOTEXT(tool);
    QFETCH(qint64, progFlag);
    if (progFlag == core::kProgCombiningMeans)
        FillCombiner(*m_store, {kWorkedExample, {{-3, 0.5, 120}}}, {{7, 7, 7}});
    else
        FillTwoVariable(*m_store, 1);
    // Two decimal places set how the combined values print, as in "11.00" and "0.50".
    m_store->gDecimalPlaces = 2;
    // A copy of the whole store taken before printing, so printing can be shown to leave the data
    // unchanged.
    const auto before = std::make_unique<core::DataStore>(*m_store);

    const QString pdf = m_dir->filePath("page.pdf");
    // The print dialog answers OK once, and its callback stands for the user picking a PDF file
    // and A4 with 20 mm margins.
    m_dialogs.printAnswers << true;
    m_dialogs.onPrint = [&](QPrinter &printer) {
        printer.setOutputFileName(pdf);
        printer.setPageLayout(kA4);
    };
    // Empty page-setup text, so the layout comes only from the dialog callback.
    PrintFile(m_dialogs, *m_store, QString());
    // An empty string means the store matches its copy field by field.
    QCOMPARE(FirstStoreDifference(*m_store, *before), QString());

    const QList<PdfPage> pages = ReadPdf(tool, pdf);
    QCOMPARE(pages.size(), 1);
    const PdfPage &page = pages.constFirst();
    QVERIFY(!page.words.isEmpty());
    // 20 mm margin plus the inset: about 56.69 + 50 = 106.69 points from the left and from the
    // top.
    const QPointF corner(20 * kMillimetre + kInset, 20 * kMillimetre + kInset);
    // Within one point, to allow for font metrics in the box pdftotext reports.
    QVERIFY2(std::abs(page.words.constFirst().xMin - corner.x()) < 1,
             qPrintable(QString::number(page.words[0].xMin)));
    QVERIFY2(std::abs(page.words.constFirst().yMin - corner.y()) < 1,
             qPrintable(QString::number(page.words[0].yMin)));

    // The double space in "Data set  1" and the runs of spaces after each value must come back
    // from the word columns.
    const QStringList expected =
        progFlag == core::kProgCombiningMeans
            ? QStringList{"Combining means\u00B1SEM",
                          "",
                          "Data set  1",
                          "Mean1: 10   SEM 1: 1   N 1: 10",
                          "Mean2: 12   SEM 2: 2   N 2: 10",
                          "Combined mean: 11.00",
                          "Combined SEM: 1.11",
                          "Combined N: 20",
                          "**************************",
                          "Data set  2",
                          "Mean1: -3   SEM 1: 0.5   N 1: 120",
                          "Combined mean: -3.00",
                          "Combined SEM: 0.50",
                          "Combined N: 120",
                          "**************************"}
            : QStringList{"Ratios, products, sums & differences", ""} +
                  QString::fromUtf8(kTwoCalculations).split(u'\r', Qt::SkipEmptyParts);
    // The spacing comes from this same page, so the line count between words is measured in the
    // page's own units.
    QCOMPARE(PageLines(page, corner, LineSpacing(page)), expected);
}

// A report longer than a page goes on over further pages: every line once, in order, whole, inside the
// printable area, each page starting 50 points in again, and no page ended early.
void TestReportPrint::longReportContinuesOnNextPages()
{
    REQUIRE_PDFTOTEXT(tool);
    QList<Dataset> datasets;
    // 300 entries. Entry j of set i has mean 100i + j, SEM 0.25j and N 10 + j; set 3, entry 2 is
    // 302, 0.5 and 12.
    for (int i = 1; i <= 30; ++i) {
        Dataset set;
        for (int j = 1; j <= 10; ++j)
            set.append({100.0 * i + j, 0.25 * j, 10 + j});
        datasets.append(set);
    }
    FillCombiner(*m_store, datasets);
    // The very text that is drawn next, so what comes back from the PDF can be compared line for
    // line.
    const std::string text = reports::PrintedReport(*m_store);

    const QString pdf = m_dir->filePath("long.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(kA4);
    // Returns the number of pages drawn, which must equal the page count pdftotext finds.
    const int drawn = DrawPrintedReport(printer, QString::fromStdString(text));

    const QList<PdfPage> pages = ReadPdf(tool, pdf);
    QCOMPARE(drawn, pages.size());
    QVERIFY2(pages.size() > 1, "30 datasets of 10 entries should not fit one A4 page");

    const QPointF corner(20 * kMillimetre + kInset, 20 * kMillimetre + kInset);
    // A4 is about 841.89 points high, so the bottom margin line lies near 841.89 - 56.69 = 785.2
    // points.
    const qreal bottom = pages.constFirst().height - 20 * kMillimetre;
    // The first page's spacing is used for every page, so a page drawn with other spacing shows as
    // misplaced lines.
    const qreal spacing = LineSpacing(pages.constFirst());
    QStringList printed;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const PdfPage &page = pages[p];
        QVERIFY(!page.words.isEmpty());
        // Every page, not only the first, must start at the inset corner; the failure message
        // gives the page number.
        QVERIFY2(std::abs(page.words.constFirst().yMin - corner.y()) < 1, qPrintable(QString::number(p + 1)));
        qreal lowest = 0;
        for (const PdfWord &w : page.words)
            lowest = std::max(lowest, w.yMax);
        QVERIFY2(lowest <= bottom, qPrintable(QStringLiteral("page %1 reaches %2").arg(p + 1).arg(lowest)));
        // If the line after the lowest one would still end above the bottom, the page stopped with
        // room left.
        if (p + 1 < pages.size()) // one more line would not have fitted
            QVERIFY2(lowest + spacing > bottom, qPrintable(QStringLiteral("page %1 ended early").arg(p + 1)));
        printed += PageLines(page, corner, spacing);
    }
    // Joining the pages' lines must give back the report's lines, so no line is lost, repeated,
    // split or reordered across page breaks.
    QCOMPARE(printed, Lines(text));
}

void TestReportPrint::printRange_data()
{
    QTest::addColumn<bool>("range"); // false: all pages
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Report page numbers start at 1. An empty list means the range is refused and nothing is
    // printed.
    QTest::addColumn<QList<int>>("printed"); // pages of the report, in print order; none: refused
    QTest::newRow("pages 2 to 2") << true << 2 << 2 << QList<int>{2};
    QTest::newRow("pages 2 to 3") << true << 2 << 3 << QList<int>{2, 3};
    QTest::newRow("pages 1 to 1") << true << 1 << 1 << QList<int>{1};
    // A range running past the last page prints only the pages that exist.
    QTest::newRow("pages 3 to 9, past the end") << true << 3 << 9 << QList<int>{3};
    QTest::newRow("all pages") << false << 0 << 0 << QList<int>{1, 2, 3};
    QTest::newRow("pages 4 to 5, none there") << true << 4 << 5 << QList<int>{};
}

// The print dialog's "Pages from ... to" of a three-page report.
void TestReportPrint::printRange()
{
    REQUIRE_PDFTOTEXT(tool);
    QFETCH(bool, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, printed);

    // Just enough datasets for three A4 pages, with two lines at least on the third, so that the line
    // spacing can be read from any page.
    QPrinter layoutPrinter(QPrinter::HighResolution);
    layoutPrinter.setOutputFileName(m_dir->filePath("layout.pdf"));
    layoutPrinter.setPageLayout(kA4);
    QList<Dataset> datasets;
    QList<QStringList> pages;
    // Adds one dataset at a time and lays out the report again until there are three pages with at
    // least two lines on the last. The first entry's mean grows with each dataset.
    while (pages.size() < 3 || pages.constLast().size() < 2) {
        datasets.append({{100.0 + datasets.size(), 0.5, 12}, {101.0, 1.5, 10}, {99.0, 0.25, 8}});
        FillCombiner(*m_store, datasets);
        pages = PrintedPages(layoutPrinter, QString::fromStdString(reports::PrintedReport(*m_store)));
    }
    // A single added dataset could push the report onto a fourth page, which this check catches.
    QCOMPARE(pages.size(), 3);

    const QString pdf = m_dir->filePath("range.pdf");
    m_dialogs.printAnswers << true;
    m_dialogs.onPrint = [&](QPrinter &printer) {
        printer.setOutputFileName(pdf);
        printer.setPageLayout(kA4);
        if (range) {
            // Set only in range rows, so the "all pages" row keeps the printer's default range.
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
    };
    PrintFile(m_dialogs, *m_store, QString());

    // A refused range must say how many pages there are and echo the chosen range, and must create
    // no file.
    if (printed.isEmpty()) {
        QCOMPARE(m_dialogs.messages,
                 QStringList{QStringLiteral("Nothing was printed: the report has 3 pages, "
                                            "and the pages chosen (4-5) are not among them.")});
        QVERIFY(!QFileInfo::exists(pdf));
        return;
    }
    QVERIFY(m_dialogs.messages.isEmpty());
    const QList<PdfPage> pdfPages = ReadPdf(tool, pdf);
    QCOMPARE(pdfPages.size(), printed.size());
    const QPointF corner(20 * kMillimetre + kInset, 20 * kMillimetre + kInset);
    // Spacing from the first printed page, which the setup loop ensured has two lines or more.
    const qreal spacing = LineSpacing(pdfPages.constFirst());
    for (qsizetype k = 0; k < printed.size(); ++k) {
        // The k-th PDF page must match the report page named in printed[k], which counts from 1.
        QCOMPARE(PageLines(pdfPages[k], corner, spacing), pages.at(printed[k] - 1));
    }
}

void TestReportPrint::printCancelledPrintsNothing()
{
    FillCombiner(*m_store, {kWorkedExample});
    const QString pdf = m_dir->filePath("cancelled.pdf");
    // Sets the output file as a user would, so a file written in spite of Cancel would exist.
    m_dialogs.onCancel = [&](QPrinter &printer) { printer.setOutputFileName(pdf); };
    m_dialogs.printAnswers << false;

    PrintFile(m_dialogs, *m_store, QString());
    // The print dialog is shown exactly once.
    QCOMPARE(m_dialogs.printLayoutsSeen.size(), 1);
    QVERIFY(!QFileInfo::exists(pdf));
}

// A PDF file in a folder that does not exist, so the printer cannot start.
void TestReportPrint::printerThatCannotStartIsReported()
{
    FillCombiner(*m_store, {kWorkedExample});
    m_dialogs.printAnswers << true;
    m_dialogs.onPrint = [this](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir->filePath("no-such-folder/report.pdf"));
    };
    PrintFile(m_dialogs, *m_store, QString());
    // The failure is reported as exactly one message.
    QCOMPARE(m_dialogs.messages, QStringList{"The report could not be printed."});
}

void TestReportPrint::pageSetUpCarriesToPrintAndNextSetUp()
{
    FillCombiner(*m_store, {kWorkedExample});
    QString pageSetUp;
    m_dialogs.pageSetupAnswers << true;
    // QVERIFY checks that the printer accepts the layout.
    m_dialogs.onPageSetup = [](QPrinter &printer) { QVERIFY(printer.setPageLayout(kLetterLandscape)); };
    RunPageSetUp(m_dialogs, pageSetUp);
    QVERIFY(!pageSetUp.isEmpty());
    const QString confirmed = pageSetUp;

    const QString pdf = m_dir->filePath("letter.pdf");
    m_dialogs.printAnswers << true;
    m_dialogs.onPrint = [&](QPrinter &printer) { printer.setOutputFileName(pdf); };
    PrintFile(m_dialogs, *m_store, pageSetUp);
    // The print dialog opens once, already showing the layout confirmed in page setup.
    QCOMPARE(m_dialogs.printLayoutsSeen.size(), 1);
    QCOMPARE(Describe(m_dialogs.printLayoutsSeen.constFirst()), Describe(kLetterLandscape));
    // Printing leaves the page-setup text as it was.
    QCOMPARE(pageSetUp, confirmed);

    // The second page setup starts from the first one's layout; OK without changes keeps it.
    m_dialogs.pageSetupAnswers << true;
    // With no callback the dialog changes nothing, standing for OK on an unchanged dialog.
    m_dialogs.onPageSetup = nullptr;
    RunPageSetUp(m_dialogs, pageSetUp);
    QCOMPARE(m_dialogs.pageSetupLayoutsSeen.size(), 2);
    QCOMPARE(Describe(m_dialogs.pageSetupLayoutsSeen.at(1)), Describe(kLetterLandscape));
    QCOMPARE(pageSetUp, confirmed);

    // The page itself: Letter turned sideways, text 50 points inside the chosen margins.
    REQUIRE_PDFTOTEXT(tool);
    const QList<PdfPage> pages = ReadPdf(tool, pdf);
    QCOMPARE(pages.size(), 1);
    // Letter is 612 by 792 points, so landscape gives a page 792 wide and 612 high.
    QCOMPARE(qRound(pages[0].width), 792);
    QCOMPARE(qRound(pages[0].height), 612);
    QVERIFY(!pages[0].words.isEmpty());
    // About 15 * 2.835 + 50 = 92.5 points from the left and 10 * 2.835 + 50 = 78.3 points from the
    // top.
    QVERIFY(std::abs(pages[0].words[0].xMin - (15 * kMillimetre + kInset)) < 1);
    QVERIFY(std::abs(pages[0].words[0].yMin - (10 * kMillimetre + kInset)) < 1);
}

void TestReportPrint::cancelledPageSetUpKeepsText_data()
{
    QTest::addColumn<QString>("pageSetUp");
    QTest::newRow("nothing set yet") << QString();
    QTest::newRow("an earlier layout") << EncodePageLayout(kA4);
}

void TestReportPrint::cancelledPageSetUpKeepsText()
{
    QFETCH(QString, pageSetUp);
    const QString before = pageSetUp;
    // On Cancel the dialog's printer is moved to Letter landscape; the text must not take up that
    // layout.
    m_dialogs.onCancel = [](QPrinter &printer) { printer.setPageLayout(kLetterLandscape); };
    m_dialogs.pageSetupAnswers << false;

    RunPageSetUp(m_dialogs, pageSetUp);
    // The page-setup dialog is shown exactly once.
    QCOMPARE(m_dialogs.pageSetupLayoutsSeen.size(), 1);
    QCOMPARE(pageSetUp, before);
}

void TestReportPrint::printWithoutPageSetUpStartsFromDefaults_data()
{
    QTest::addColumn<QString>("pageSetUp");
    QTest::newRow("no page setup yet") << QString();
    // Text that cannot be decoded must be treated like no page setup at all.
    QTest::newRow("unreadable text") << "page=A99";
}

void TestReportPrint::printWithoutPageSetUpStartsFromDefaults()
{
    QFETCH(QString, pageSetUp);
    // Cancelled, because only the layout the dialog starts from is checked.
    m_dialogs.printAnswers << false;
    PrintFile(m_dialogs, *m_store, pageSetUp);
    QCOMPARE(m_dialogs.printLayoutsSeen.size(), 1);
    // The default layout of a new high-resolution QPrinter, the same kind of printer the starting
    // layout is compared with.
    QCOMPARE(Describe(m_dialogs.printLayoutsSeen.constFirst()),
             Describe(QPrinter(QPrinter::HighResolution).pageLayout()));
}

void TestReportPrint::customPageSizeSurvivesDialogs_data()
{
    // kept: the paper of the earlier page setup. setUpChoice, printChoice: the paper the user picks in the
    // page-setup and print dialogs, nothing when the user leaves it alone. Then the paper Page SetUp keeps
    // and the paper of the printed page.
    QTest::addColumn<QPageSize>("kept");
    QTest::addColumn<std::optional<QPageSize>>("setUpChoice");
    QTest::addColumn<std::optional<QPageSize>>("printChoice");
    QTest::addColumn<QPageSize>("setUpResult");
    QTest::addColumn<QPageSize>("printed");
    const std::optional<QPageSize> untouched;
    const QPageSize a4(QPageSize::A4);
    const QPageSize a5(QPageSize::A5);
    const QPageSize letter(QPageSize::Letter);
    // Paper without a name left alone in both dialogs must stay that paper, not become Letter.
    QTest::newRow("custom size, both dialogs left alone")
        << kCustom << untouched << untouched << kCustom << kCustom;
    QTest::newRow("custom size, A4 chosen in page setup")
        << kCustom << std::optional(a4) << untouched << a4 << a4;
    QTest::newRow("custom size, another custom size chosen")
        << kCustom << std::optional(kOtherCustom) << untouched << kOtherCustom << kOtherCustom;
    // A paper chosen when printing is used for that print only, and page setup keeps its own.
    QTest::newRow("custom size, A5 chosen when printing")
        << kCustom << untouched << std::optional(a5) << kCustom << a5;
    QTest::newRow("A4, Letter chosen") << a4 << std::optional(letter) << untouched << letter << letter;
    QTest::newRow("A4, both dialogs left alone") << a4 << untouched << untouched << a4 << a4;
}

// A paper size without a standard name comes back from Qt's dialogs as Letter when the user leaves it
// alone; it is put back, while a size the user picks is kept, and orientation and margins stay as confirmed.
void TestReportPrint::customPageSizeSurvivesDialogs()
{
    QFETCH(QPageSize, kept);
    QFETCH(std::optional<QPageSize>, setUpChoice);
    QFETCH(std::optional<QPageSize>, printChoice);
    QFETCH(QPageSize, setUpResult);
    QFETCH(QPageSize, printed);
    // The margins both dialogs set, in place of the 5 mm ones of the earlier page setup.
    const QMarginsF margins(10, 12, 14, 16);
    QString pageSetUp = EncodePageLayout(
        QPageLayout(kept, QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    // Builds a dialog callback: it first does what Qt's dialog does on OK, then applies the user's
    // paper if there is one, then the new margins and landscape.
    const auto dialog = [](const std::optional<QPageSize> &choice, const QMarginsF &newMargins) {
        return [choice, newMargins](QPrinter &printer) {
            QtDialogWithoutChanges(printer);
            if (choice)
                QVERIFY(printer.setPageSize(*choice));
            QVERIFY(printer.setPageMargins(newMargins, QPageLayout::Millimeter));
            QVERIFY(printer.setPageOrientation(QPageLayout::Landscape));
        };
    };

    m_dialogs.pageSetupAnswers << true;
    m_dialogs.onPageSetup = dialog(setUpChoice, margins);
    RunPageSetUp(m_dialogs, pageSetUp);
    // The saved text must decode to the expected paper, landscape and the new margins.
    const auto confirmed = DecodePageLayout(pageSetUp);
    QVERIFY2(confirmed.has_value(), qPrintable(pageSetUp));
    // isEquivalentTo compares the sizes themselves, which suits the unnamed sizes.
    QVERIFY2(confirmed->pageSize().isEquivalentTo(setUpResult), qPrintable(pageSetUp));
    QCOMPARE(confirmed->orientation(), QPageLayout::Landscape);
    QCOMPARE(confirmed->margins(), margins);

    FillCombiner(*m_store, {kWorkedExample});
    const QString pdf = m_dir->filePath("custom.pdf");
    m_dialogs.printAnswers << true;
    const auto printDialog = dialog(printChoice, margins);
    // The callback also sends the output to a PDF file, after the dialog's own changes.
    m_dialogs.onPrint = [&](QPrinter &printer) {
        printDialog(printer);
        printer.setOutputFileName(pdf);
    };
    PrintFile(m_dialogs, *m_store, pageSetUp);
    // No error message: printing went through.
    QCOMPARE(m_dialogs.messages, QStringList());

    // Skipping here comes after the dialog checks, so those run even without pdftotext.
    REQUIRE_PDFTOTEXT(tool);
    const QList<PdfPage> pages = ReadPdf(tool, pdf);
    QCOMPARE(pages.size(), 1);
    // Transposed for landscape: kCustom's 500 by 700 points gives a page 700 wide and 500 high.
    const QSizeF expected = printed.size(QPageSize::Point).transposed(); // landscape
    // Whole points, to absorb rounding in pdftotext's page size.
    QCOMPARE(qRound(pages[0].width), qRound(expected.width()));
    QCOMPARE(qRound(pages[0].height), qRound(expected.height()));
}

QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
