#include "plot/plotfile.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace plot {

namespace {

// A PNG has twice the plot's units in pixels, for sharp lines and text on high-density screens and in print.
constexpr int kPngDensity = 2;
constexpr double kUnitsPerInch = 96.0;

// Paints the plot on a device the caller has set up; false when the painter cannot start or finish.
bool PaintOn(QPaintDevice &device, const ForestPlot &plot)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    plot.paint(painter);
    return painter.end();
}

bool Paint(QFileDevice &file, FileFormat format, const ForestPlot &plot)
{
    const QSize size(static_cast<int>(std::ceil(plot.size().width())),
                     static_cast<int>(std::ceil(plot.size().height())));
    switch (format) {
    case FileFormat::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setResolution(static_cast<int>(kUnitsPerInch));
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(plot.title());
        return PaintOn(generator, plot);
    }
    case FileFormat::Pdf: {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("tarvane"));
        writer.setTitle(plot.title());
        writer.setResolution(static_cast<int>(kUnitsPerInch));
        // Exactly the plot's size: a fuzzy match would put it on the nearest paper size.
        writer.setPageSize(QPageSize(QSizeF(size) * 72.0 / kUnitsPerInch, QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        return PaintOn(writer, plot);
    }
    case FileFormat::Png: {
        QImage image(size * kPngDensity, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kPngDensity);
        const int dotsPerMeter = static_cast<int>(std::lround(kUnitsPerInch * kPngDensity / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return PaintOn(image, plot) && image.convertToFormat(QImage::Format_RGB32).save(&file, "PNG");
    }
    }
    return false;
}

QString Reason(int error, const QFileDevice &file)
{
    if (error != 0)
        return QString::fromLocal8Bit(std::strerror(error));
    return file.errorString();
}

} // namespace

std::optional<FileFormat> FileFormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg"))
        return FileFormat::Svg;
    if (suffix == QLatin1String("pdf"))
        return FileFormat::Pdf;
    if (suffix == QLatin1String("png"))
        return FileFormat::Png;
    return std::nullopt;
}

QString WritePlotFile(const QString &path, FileFormat format, const ForestPlot &plot)
{
    if (QFileInfo(path).isDir())
        return QStringLiteral("is a folder");
    QSaveFile file(path); // no direct-write fallback: it is off unless asked for
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return Reason(errno, file);
    errno = 0;
    // The explicit flush: commit() overlooks a write that fails while it flushes.
    if (!Paint(file, format, plot) || file.error() != QFileDevice::NoError || !file.flush()) {
        // The temporary file goes with `file`, uncommitted.
        return Reason(errno, file);
    }
    errno = 0;
    if (!file.commit())
        return Reason(errno, file);
    return {};
}

PlotFileWriter::PlotFileWriter(QString path, FileFormat format, Bars bars)
    : m_path(std::move(path)), m_format(format), m_bars(bars)
{
}

std::string PlotFileWriter::name() const
{
    return QFile::encodeName(m_path).toStdString();
}

std::string PlotFileWriter::write(const cli::PlotData &data, const core::FigureFormat &figures)
{
    const ForestPlot plot(data, m_bars, figures);
    const QString problem = WritePlotFile(m_path, m_format, plot);
    if (problem.isEmpty())
        return {};
    return "tarvane: " + name() + ": " + problem.toLocal8Bit().toStdString();
}

namespace {

QtMessageHandler g_qtMessages = nullptr;

// Without a desktop session (cron, ssh as root) Qt warns that XDG_RUNTIME_DIR is not set; the plot needs no
// runtime folder, and standard error is for the run's own errors.
void QuietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_qtMessages != nullptr)
        g_qtMessages(type, context, message);
}

} // namespace

std::unique_ptr<QCoreApplication> MakePlottingApplication(int &argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtMessages = qInstallMessageHandler(QuietMessages);
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace plot
