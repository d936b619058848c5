/*
 * Carries out the report commands and the printed layout they share. PrintFile counts the pages
 * with PrintedPages and filters them with PagesToPrint; DrawPrintedReport then repeats both steps
 * on the same printer, so the count checked before printing matches the pages drawn. RunPageSetUp
 * and PrintFile both start from ApplyPageSetUp and, after OK, call RestoreCustomPageSize with the
 * size captured before the dialog; only RunPageSetUp writes the result back into pageSetUp.
 */
#include "reports/reportcommands.h"

#include "reports/pagesetup.h"
#include "reports/reportfile.h"
#include "reporttext/reporttext.h"
#include "ui/userdialogs.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <QStringList>

namespace {

// The text's distance from the left and top edges of the printable area, in points (1/72 inch).
constexpr qreal kInsetPoints = 50.0;

QFont ReportFont()
{
    // Monaco when it is installed, otherwise the platform's fixed-pitch font, so every character
    // takes the same width.
    const QString preferred = QStringLiteral("Monaco");
    if (QFontDatabase::families().contains(preferred))
        return QFont(preferred);
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// The report font at the size a painter on the printer starts with.
QFont PrintFont()
{
    QFont font = ReportFont();
    // QFont() carries the application's default point size, so the report prints at that size
    // whatever the chosen family's own default is.
    font.setPointSizeF(QFont().pointSizeF());
    return font;
}

} // namespace

bool SaveTextFile(UserDialogs &dialogs, const core::DataStore &store)
{
    const reports::ReportText report = reports::TextReport(store);
    const auto path = dialogs.chooseReportFile(QString::fromStdString(report.defaultFileName));
    if (!path)
        return false;
    // An empty reason means the file was written.
    const QString reason = WriteReportFile(*path, report);
    if (!reason.isEmpty()) {
        dialogs.showMessage(QStringLiteral("The report could not be saved to \"%1\": %2")
                                .arg(QDir::toNativeSeparators(*path), reason));
        return false;
    }
    return true;
}

void RunPageSetUp(UserDialogs &dialogs, QString &pageSetUp)
{
    // Page layout uses printer.resolution(), which scales the 50-point inset into device pixels.
    QPrinter printer(QPrinter::HighResolution);
    ApplyPageSetUp(printer, pageSetUp);
    const QPageSize kept = printer.pageLayout().pageSize();
    if (dialogs.runPageSetupDialog(printer)) {
        RestoreCustomPageSize(printer, kept);
        pageSetUp = EncodePageLayout(printer.pageLayout());
    }
}

void PrintFile(UserDialogs &dialogs, const core::DataStore &store, const QString &pageSetUp)
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyPageSetUp(printer, pageSetUp);
    const QPageSize kept = printer.pageLayout().pageSize();
    if (!dialogs.runPrintDialog(printer))
        return;
    RestoreCustomPageSize(printer, kept);
    const QString text = QString::fromStdString(reports::PrintedReport(store));
    // Laid out here only to count the pages; DrawPrintedReport lays it out again on the same
    // printer and gets the same pages.
    const int pageCount = int(PrintedPages(printer, text).size());
    if (PagesToPrint(printer, pageCount).isEmpty()) {
        // Printing nothing at all would still give a blank sheet.
        dialogs.showMessage(
            QStringLiteral(
                "Nothing was printed: the report has %1, and the pages chosen (%2) are not among them.")
                .arg(pageCount == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pageCount),
                     printer.pageRanges().toString()));
        return;
    }
    // With an empty range already handled above, 0 here means the painter could not start on the
    // printer.
    if (DrawPrintedReport(printer, text) == 0)
        dialogs.showMessage(QStringLiteral("The report could not be printed."));
}

QList<QStringList> PrintedPages(QPrinter &printer, const QString &text)
{
    const QFontMetricsF metrics(PrintFont(), &printer);
    // Points to device pixels: at 1200 dpi, 50 points is 50 · 1200 / 72 ≈ 833 pixels.
    const qreal inset = kInsetPoints * printer.resolution() / 72.0;
    // A line fits while its bottom stays within this height; no inset is kept at the bottom.
    const qreal printableHeight = printer.pageRect(QPrinter::DevicePixel).height();

    // Lines end in CR only, so an LF stays part of a line's text.
    QStringList lines = text.split(u'\r');
    // "a\rb\r" splits into "a", "b" and "", and dropping the last "" leaves two lines; an empty
    // text becomes [""] and then no lines at all.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the CR that ends the last line starts no new one

    // Starting with one page means even an empty text gives one, blank, page.
    QList<QStringList> pages(1);
    qreal top = inset;
    for (const QString &line : std::as_const(lines)) {
        // A line goes whole onto the next page when it would reach below the printable area; a page
        // too short for even one line still gets one, so the loop always moves on.
        if (!pages.constLast().isEmpty() && top + metrics.height() > printableHeight) {
            pages.append(QStringList());
            top = inset;
        }
        pages.last().append(line);
        // Moving down by line spacing rather than height also counts the leading between lines.
        top += metrics.lineSpacing();
    }
    return pages;
}

QList<int> PagesToPrint(const QPrinter &printer, int pageCount)
{
    const QPageRanges ranges = printer.pageRanges();
    // A range counts only when the dialog's mode is PageRange and the range holds pages; for 5
    // pages and the range "2-3,9", this gives 2 and 3.
    const bool chosen = printer.printRange() == QPrinter::PageRange && !ranges.isEmpty();
    QList<int> pages;
    for (int page = 1; page <= pageCount; ++page) {
        if (!chosen || ranges.contains(page))
            pages.append(page);
    }
    return pages;
}

int DrawPrintedReport(QPrinter &printer, const QString &text)
{
    const QList<QStringList> pages = PrintedPages(printer, text);
    const QList<int> wanted = PagesToPrint(printer, int(pages.size()));
    // Returning before begin() means the printer is never opened, so no sheet comes out.
    if (wanted.isEmpty())
        return 0;

    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    painter.setFont(PrintFont());
    const QFontMetricsF metrics(painter.font(), &printer);
    const qreal inset = kInsetPoints * printer.resolution() / 72.0;

    for (qsizetype k = 0; k < wanted.size(); ++k) {
        // newPage comes before every page but the first, so no blank sheet follows the last one.
        if (k > 0)
            printer.newPage();
        qreal top = inset;
        // The page numbers in wanted start at 1, hence the minus one for the list index.
        for (const QString &line : pages.at(wanted.at(k) - 1)) {
            // drawText places the baseline, so adding the ascent puts the top of the line at top.
            painter.drawText(QPointF(inset, top + metrics.ascent()), line);
            top += metrics.lineSpacing();
        }
    }
    painter.end();
    return int(wanted.size());
}
