#include "reports/reportcommands.h"

#include "reports/pagesetup.h"
#include "reports/reportfile.h"
#include "reports/reporttext.h"
#include "windows/userdialogs.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <QStringList>

namespace {

// The text's distance from the left and top edges of the printable area, in points (1/72 inch).
constexpr qreal kInsetPoints = 50.0;

QFont ReportFont()
{
    const QString preferred = QStringLiteral("Monaco");
    if (QFontDatabase::families().contains(preferred))
        return QFont(preferred);
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

bool SaveTextFile(UserDialogs &dialogs, const core::DataStore &store)
{
    const reports::ReportText report = reports::TextReport(store);
    const auto path = dialogs.chooseReportFile(QString::fromStdString(report.defaultFileName));
    if (!path)
        return false;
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
    QPrinter printer(QPrinter::HighResolution);
    ApplyPageSetUp(printer, pageSetUp);
    if (dialogs.runPageSetupDialog(printer))
        pageSetUp = EncodePageLayout(printer.pageLayout());
}

void PrintFile(UserDialogs &dialogs, const core::DataStore &store, const QString &pageSetUp)
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyPageSetUp(printer, pageSetUp);
    if (!dialogs.runPrintDialog(printer))
        return;
    if (DrawPrintedReport(printer, QString::fromStdString(reports::PrintedReport(store))) == 0)
        dialogs.showMessage(QStringLiteral("The report could not be printed."));
}

int DrawPrintedReport(QPrinter &printer, const QString &text)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;

    QFont font = ReportFont();
    font.setPointSizeF(painter.font().pointSizeF()); // keep the printer's default size
    painter.setFont(font);
    const QFontMetricsF metrics(painter.font(), &printer);

    const qreal inset = kInsetPoints * printer.resolution() / 72.0;
    const qreal printableHeight = printer.pageRect(QPrinter::DevicePixel).height();

    QStringList lines = text.split(u'\r');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the CR that ends the last line starts no new one

    int pages = 1;
    qreal top = inset;
    bool pageHasLines = false;
    for (const QString &line : std::as_const(lines)) {
        // A line goes whole onto the next page when it would reach below the printable area; a page
        // too short for even one line still gets one, so the loop always moves on.
        if (pageHasLines && top + metrics.height() > printableHeight) {
            printer.newPage();
            ++pages;
            top = inset;
            pageHasLines = false;
        }
        painter.drawText(QPointF(inset, top + metrics.ascent()), line);
        top += metrics.lineSpacing();
        pageHasLines = true;
    }
    painter.end();
    return pages;
}
