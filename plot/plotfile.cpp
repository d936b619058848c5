#include "plot/plotfile.h"

#include "ui/filewriter.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>
#include <cstring>

namespace plot {

namespace {

// A PNG at 300 dots per inch of the figure's printed width, as journals ask for line art with text.
constexpr double kUnitsPerInch = 96.0;
constexpr double kPngDensity = kPngDotsPerInch / kUnitsPerInch;
constexpr double kMostPngPixelsHigh = 20000.0;

// Paints the plot on a device the caller has set up; false when the painter cannot start or finish.
bool PaintOn(QPaintDevice &device, const ForestPlot &plot)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    plot.paint(painter);
    return painter.end();
}

bool Paint(QIODevice &device, FileFormat format, const ForestPlot &plot)
{
    const QSize size(static_cast<int>(std::ceil(plot.size().width())),
                     static_cast<int>(std::ceil(plot.size().height())));
    switch (format) {
    case FileFormat::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&device);
        generator.setResolution(static_cast<int>(kUnitsPerInch));
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(plot.title());
        return PaintOn(generator, plot);
    }
    case FileFormat::Pdf: {
        QPdfWriter writer(&device);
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
        // A plot of hundreds of data sets is drawn at a lower density, as Qt paints no more than 32767
        // pixels either way and the picture is held in memory.
        const double density = std::min(kPngDensity, kMostPngPixelsHigh / size.height());
        QImage image(QSize(static_cast<int>(std::ceil(size.width() * density)),
                           static_cast<int>(std::ceil(size.height() * density))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(density);
        const int dotsPerMeter = static_cast<int>(std::lround(density * kUnitsPerInch / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return PaintOn(image, plot) && image.convertToFormat(QImage::Format_RGB32).save(&device, "PNG");
    }
    }
    return false;
}

QString Reason(FileWriter::Problem problem, const FileWriter &writer)
{
    switch (problem) {
    case FileWriter::Problem::None:
        return {};
    case FileWriter::Problem::Folder:
        return QStringLiteral("is a folder");
    case FileWriter::Problem::NotRegular:
        return QStringLiteral("is not a regular file");
    case FileWriter::Problem::Input:
        return QStringLiteral("is also an input");
    case FileWriter::Problem::Create:
    case FileWriter::Problem::Write:
        break;
    }
    if (writer.error() != 0)
        return QString::fromLocal8Bit(std::strerror(writer.error()));
    return writer.errorString();
}

const QString kNotPainted = QStringLiteral("the plot could not be drawn");

} // namespace

QByteArray PlotFileBytes(FileFormat format, const ForestPlot &plot)
{
    // Painted in memory, where no write fails: the painters and libpng do not all stop at a failed write,
    // and libpng would print a message of its own.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!Paint(buffer, format, plot))
        return {};
    if (format != FileFormat::Svg)
        return buffer.data();
    // A viewer without DejaVu Sans falls back on a sans-serif face of its own rather than on a serif one.
    QByteArray svg = buffer.data();
    svg.replace(R"(font-family="DejaVu Sans")", R"(font-family="DejaVu Sans, sans-serif")");
    return svg;
}

QString WritePlotFile(const QString &path, FileFormat format, const ForestPlot &plot)
{
    const QByteArray bytes = PlotFileBytes(format, plot);
    if (bytes.isEmpty())
        return kNotPainted;
    FileWriter writer(path);
    return Reason(writer.write(bytes), writer);
}

PlotFileWriter::PlotFileWriter(QString path, FileFormat format, Bars bars, Look look, QStringList inputs)
    : m_path(std::move(path)), m_format(format), m_bars(bars), m_look(std::move(look)),
      m_inputs(std::move(inputs))
{
}

std::string PlotFileWriter::failure(const std::string &reason) const
{
    return "tarvane: " + name() + ": " + reason;
}

std::string PlotFileWriter::draw(const cli::PlotData &data, const core::FigureFormat &figures)
{
    const auto datasets = static_cast<std::int64_t>(data.datasets.size());
    if (datasets > kDatasetsAtMost)
        return failure(core::IntegerText(datasets) + " data sets are too many to plot (at most " +
                       core::IntegerText(kDatasetsAtMost) + ")");
    // Refused before any output is written, as far as it can be known beforehand; write() checks again.
    FileWriter writer(m_path, m_inputs);
    if (const FileWriter::Problem refused = writer.probe(); refused != FileWriter::Problem::None)
        return failure(Reason(refused, writer).toLocal8Bit().toStdString());
    m_bytes = PlotFileBytes(m_format, ForestPlot(data, m_bars, figures, m_look));
    if (m_bytes.isEmpty())
        return failure(kNotPainted.toStdString());
    return {};
}

std::string PlotFileWriter::write()
{
    if (m_bytes.isEmpty()) // not drawn: an empty file is no plot
        return failure(kNotPainted.toStdString());
    FileWriter writer(m_path, m_inputs);
    const QString problem = Reason(writer.write(m_bytes), writer);
    if (problem.isEmpty())
        return {};
    return failure(problem.toLocal8Bit().toStdString());
}

std::string PlotFileWriter::name() const
{
    return QFile::encodeName(m_path).toStdString();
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
