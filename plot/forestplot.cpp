#include "plot/forestplot.h"

#include "core/studentt.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace plot {

namespace {

// Sizes in units of 1/96 inch: 13 units is 10 pt, read at 100 % zoom.
constexpr double kMargin = 16.0;
constexpr double kGap = 14.0;
constexpr double kPlotWidth = 420.0;
constexpr double kRowHeight = 22.0;
constexpr double kDatasetGap = 10.0;
constexpr double kTextSize = 13.0;
constexpr double kTickTextSize = 12.0;
constexpr double kTitleSize = 14.0;
constexpr double kLargestLabel = 220.0;
constexpr double kLargestTitle = 1100.0;
constexpr double kMarkHalf = 7.0;         // the largest square's half side, and the diamonds' half height
constexpr double kSmallestMarkHalf = 2.5; // a square for a small n stays visible
constexpr double kSmallestDiamondHalfWidth = 2.0;
constexpr double kTickLength = 5.0;
constexpr double kArrowLength = 6.0;
constexpr double kArrowHalfWidth = 3.5;
constexpr int kMostAxisSteps = 7;

const QColor kInk(0, 0, 0);
const QColor kDiamond(38, 76, 130);
const QColor kPooledLine(160, 160, 160);
const QColor kPaper(255, 255, 255);

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

// A tick's text: as many decimals as the step needs, and no "-0"; with an exponent where that would be long
// (1e+20), with the digits that tell neighbouring ticks apart.
QString TickText(double value, double step)
{
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    if (std::fabs(value) < step * 1e-6)
        value = 0.0;
    const QString text = QString::number(value, 'f', decimals);
    if (text.size() <= 15)
        return text;
    const double digits = std::floor(std::log10(std::max(std::fabs(value), step) / step) + 1e-9) + 2.0;
    return QString::number(value, 'g', static_cast<int>(std::clamp(digits, 1.0, 17.0)));
}

} // namespace

QFont ForestPlot::Font(double pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(bold);
    // Unhinted outlines: the same advances on a PNG as in an SVG or PDF, so the layout fits all three.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

ForestPlot::ForestPlot(const cli::PlotData &data, Bars bars, const core::FigureFormat &figures)
{
    m_entriesShown = data.entriesKept;
    const auto interval = [bars, level = data.ciLevel / 100.0](double mean, double sem, std::int64_t n) {
        const double half =
            bars == Bars::Sem ? sem : core::TwoSidedTFactor(level, static_cast<double>(n - 1)) * sem;
        if (!std::isfinite(half))
            return std::pair{kNotANumber, kNotANumber};
        return std::pair{mean - std::fabs(half), mean + std::fabs(half)};
    };

    // The rows, without their places yet.
    std::int64_t largestN = 1;
    for (const cli::PlottedDataset &dataset : data.datasets) {
        for (const cli::PlottedEntry &entry : dataset.entries)
            largestN = std::max(largestN, entry.n);
    }
    std::int64_t number = 0;
    for (const cli::PlottedDataset &dataset : data.datasets) {
        ++number;
        std::int64_t entryNumber = 0;
        for (const cli::PlottedEntry &entry : dataset.entries) { // none kept when they are not shown
            ++entryNumber;
            PlotRow row;
            row.kind = PlotRow::Kind::Entry;
            row.mean = entry.mean;
            std::tie(row.low, row.high) = interval(entry.mean, entry.sem, entry.n);
            // Area proportional to n.
            row.halfSize = std::max(kSmallestMarkHalf, kMarkHalf * std::sqrt(static_cast<double>(entry.n) /
                                                                             static_cast<double>(largestN)));
            row.label = entry.label.empty()
                            ? Text(core::IntegerText(number) + "." + core::IntegerText(entryNumber))
                            : Text(entry.label);
            row.numbers = Text(figures.value(entry.mean, entry.sem) + " ± " + figures.spread(entry.sem) +
                               " (" + core::IntegerText(entry.n) + ")");
            m_rows.push_back(row);
        }
        PlotRow row;
        row.kind = PlotRow::Kind::Pooled;
        row.mean = dataset.pooled.mean;
        std::tie(row.low, row.high) = interval(dataset.pooled.mean, dataset.pooled.sem, dataset.pooled.n);
        row.halfSize = kMarkHalf;
        row.numbers =
            Text("Data set " + core::IntegerText(number) + ": " +
                 figures.value(dataset.pooled.mean, dataset.pooled.sem) + " ± " +
                 figures.spread(dataset.pooled.sem) + ", N = " + core::IntegerText(dataset.pooled.n));
        m_rows.push_back(row);
    }

    const QString percent = QString::fromStdString(core::RealText(data.ciLevel));
    const QString what = bars == Bars::Sem
                             ? QStringLiteral("means ± SEM")
                             : QStringLiteral("means with %1 % confidence intervals (t)").arg(percent);
    if (m_entriesShown) {
        m_title = Text(data.source) + QStringLiteral(": ") + what +
                  QStringLiteral("; square areas proportional to n");
    } else {
        m_title =
            Text(data.source) + QStringLiteral(": pooled ") + what +
            (data.datasets.size() == 1 ? QStringLiteral(" of 1 data set; ")
                                       : QStringLiteral(" of %1 data sets; ").arg(data.datasets.size())) +
            QStringLiteral("their %1 entries are too many to draw").arg(data.entries);
    }

    layOutAxis();

    // Columns from the left: labels, the plot, the numbers.
    const QFont text = Font(kTextSize);
    const QFont bold = Font(kTextSize, true);
    const QFontMetricsF textMetrics(text);
    const QFontMetricsF boldMetrics(bold);
    double labelWidth = 0.0;
    double numbersWidth = 0.0;
    // The entries' numbers get a heading; the diamonds' rows say what they are themselves.
    const QString heading = m_entriesShown ? QStringLiteral("Mean ± SEM (n)") : QString();
    numbersWidth = boldMetrics.horizontalAdvance(heading);
    for (PlotRow &row : m_rows) {
        row.label = textMetrics.elidedText(row.label, Qt::ElideRight, kLargestLabel);
        labelWidth = std::max(labelWidth, textMetrics.horizontalAdvance(row.label));
        const QFontMetricsF &metrics = row.kind == PlotRow::Kind::Pooled ? boldMetrics : textMetrics;
        numbersWidth = std::max(numbersWidth, metrics.horizontalAdvance(row.numbers));
    }
    // The end ticks' texts stand half out of the plot's ends.
    const QFontMetricsF tickMetrics(Font(kTickTextSize));
    const double firstTickHalf = tickMetrics.horizontalAdvance(m_ticks.front().text) / 2.0;
    const double lastTickHalf = tickMetrics.horizontalAdvance(m_ticks.back().text) / 2.0;
    const double plotLeft =
        std::max(kMargin + labelWidth + (labelWidth > 0.0 ? kGap : 0.0), kMargin + firstTickHalf);
    const double numbersLeft = plotLeft + kPlotWidth + kGap;
    double width =
        std::ceil(std::max(numbersLeft + numbersWidth, plotLeft + kPlotWidth + lastTickHalf) + kMargin);

    // From the top: the title, the heading, the rows in datasets, the axis.
    const QFont titleFont = Font(kTitleSize);
    const QFontMetricsF titleMetrics(titleFont);
    m_title = titleMetrics.elidedText(m_title, Qt::ElideMiddle, kLargestTitle);
    const double titleWidth = titleMetrics.horizontalAdvance(m_title);
    width = std::max(width, std::ceil(titleWidth + 2 * kMargin));
    const auto addText = [this](const QString &content, double left, double top, const QFont &font) {
        const QFontMetricsF metrics(font);
        m_texts.push_back({QRectF(left, top, metrics.horizontalAdvance(content), metrics.height()), content,
                           static_cast<double>(font.pixelSize()), font.bold()});
    };
    addText(m_title, kMargin, kMargin, titleFont);
    double y = kMargin + titleMetrics.height() + 10.0;
    if (!heading.isEmpty()) {
        addText(heading, numbersLeft, y, bold);
        y += kRowHeight + 2.0;
    }

    const double rowsTop = y;
    double datasetTop = y;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        PlotRow &row = m_rows[k];
        row.y = y + kRowHeight / 2.0;
        const double textTop = row.y - textMetrics.height() / 2.0;
        if (!row.label.isEmpty())
            addText(row.label, kMargin, textTop, text);
        addText(row.numbers, numbersLeft, textTop, row.kind == PlotRow::Kind::Pooled ? bold : text);
        y += kRowHeight;
        // Alone, the diamonds need no gap between them nor a line to show where their entries' pool.
        if (row.kind == PlotRow::Kind::Pooled && m_entriesShown) {
            m_pooledLines.push_back({row.mean, datasetTop, y});
            if (k + 1 < m_rows.size())
                y += kDatasetGap;
            datasetTop = y;
        }
    }

    m_axisY = y + 6.0;
    m_plotArea = QRectF(plotLeft, rowsTop, kPlotWidth, m_axisY - rowsTop);
    for (Tick &tick : m_ticks)
        tick.x = xOf(tick.value);
    for (PooledLine &line : m_pooledLines)
        line.x = xOf(line.x);
    for (PlotRow &row : m_rows) {
        // A small tolerance: an end that rounds onto the axis end needs no arrow.
        const double tolerance = (m_axisHigh - m_axisLow) * 1e-9;
        row.lowArrow = std::isfinite(row.low) && row.low < m_axisLow - tolerance;
        row.highArrow = std::isfinite(row.high) && row.high > m_axisHigh + tolerance;
    }

    const QFont tickFont = Font(kTickTextSize);
    const double tickTop = m_axisY + kTickLength + 3.0;
    for (const Tick &tick : m_ticks)
        addText(tick.text, tick.x - tickMetrics.horizontalAdvance(tick.text) / 2.0, tickTop, tickFont);
    const QString axisTitle = bars == Bars::Sem
                                  ? QStringLiteral("Mean ± SEM")
                                  : QStringLiteral("Mean and %1 % confidence interval (t)").arg(percent);
    const double axisTitleTop = tickTop + tickMetrics.height() + 6.0;
    addText(axisTitle, plotLeft + (kPlotWidth - textMetrics.horizontalAdvance(axisTitle)) / 2.0, axisTitleTop,
            text);
    // Whole multiples of 4 units, which are whole points (3) in the PDF: a page size in fractions of a
    // point would be rounded there, and the PDF would not match the PNG.
    const auto whole = [](double units) { return std::ceil(units / 4.0) * 4.0; };
    m_size = QSizeF(whole(width), whole(axisTitleTop + textMetrics.height() + kMargin));
}

// The axis covers every mean and every diamond, and each entry's interval unless it reaches far beyond the
// rest (a small n's t interval can be many times wider than the others): such an end is cut at 1.5 times
// the spread of the means or the median interval width, whichever is larger, and drawn as an arrow.
void ForestPlot::layOutAxis()
{
    std::vector<double> held;
    std::vector<double> widths;
    for (const PlotRow &row : m_rows) {
        if (!std::isfinite(row.mean))
            continue;
        held.push_back(row.mean);
        if (std::isfinite(row.low) && std::isfinite(row.high)) {
            if (row.kind == PlotRow::Kind::Pooled) {
                held.push_back(row.low);
                held.push_back(row.high);
            } else {
                widths.push_back(row.high - row.low);
            }
        }
    }
    double low = 0.0;
    double high = 1.0;
    if (!held.empty()) {
        const auto [least, most] = std::minmax_element(held.begin(), held.end());
        low = *least;
        high = *most;
        double reach = std::max(high - low, Median(widths));
        if (!(reach > 0.0) || !std::isfinite(reach))
            reach = low != 0.0 ? std::fabs(low) * 0.2 : 1.0;
        const double lowest = low - 1.5 * reach;
        const double highest = high + 1.5 * reach;
        for (const PlotRow &row : m_rows) {
            if (row.kind != PlotRow::Kind::Entry || !std::isfinite(row.low) || !std::isfinite(row.high))
                continue;
            low = std::min(low, std::max(row.low, lowest));
            high = std::max(high, std::min(row.high, highest));
        }
        if (!std::isfinite(low) || !std::isfinite(high)) {
            low = 0.0;
            high = 1.0;
        }
    }
    if (!(high > low)) {
        const double pad = low != 0.0 ? std::fabs(low) * 0.1 : 1.0;
        low -= pad;
        high += pad;
    }
    if (!std::isfinite(high - low)) { // means near the ends of the double range: no axis to speak of
        low = 0.0;
        high = 1.0;
    }

    // The smallest step of 1, 2 or 5 times a power of ten that needs at most kMostAxisSteps steps and
    // leaves room between the tick texts.
    const QFontMetricsF metrics(Font(kTickTextSize));
    const double span = high - low;
    const int firstPower = static_cast<int>(std::floor(std::log10(span / 10.0)));
    for (int power = firstPower; power < firstPower + 6; ++power) {
        for (const double multiple : {1.0, 2.0, 5.0}) {
            const double step = multiple * std::pow(10.0, power);
            const double first = std::floor(low / step);
            const double last = std::ceil(high / step);
            const double steps = last - first;
            if (steps > kMostAxisSteps)
                continue;
            std::vector<Tick> ticks;
            double widest = 0.0;
            for (double k = first; k <= last; k += 1.0) {
                ticks.push_back({k * step, 0.0, TickText(k * step, step)});
                widest = std::max(widest, metrics.horizontalAdvance(ticks.back().text));
            }
            if (widest + 10.0 > kPlotWidth / std::max(1.0, steps) && steps > 1)
                continue;
            m_axisLow = first * step;
            m_axisHigh = last * step;
            m_ticks = std::move(ticks);
            return;
        }
    }
    // Unreachable with finite ends (one or two steps always fit); keep an axis rather than none.
    m_axisLow = low;
    m_axisHigh = high;
    m_ticks = {{low, 0.0, QString::number(low, 'g', 6)}, {high, 0.0, QString::number(high, 'g', 6)}};
}

double ForestPlot::xOf(double value) const
{
    return m_plotArea.left() + (value - m_axisLow) / (m_axisHigh - m_axisLow) * m_plotArea.width();
}

void ForestPlot::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), m_size), kPaper);

    QPen pooledPen(kPooledLine, 1.0, Qt::DashLine);
    painter.setPen(pooledPen);
    for (const PooledLine &line : m_pooledLines) {
        if (std::isfinite(line.x) && line.x >= m_plotArea.left() && line.x <= m_plotArea.right())
            painter.drawLine(QPointF(line.x, line.top), QPointF(line.x, line.bottom));
    }

    const double left = m_plotArea.left();
    const double right = m_plotArea.right();
    for (const PlotRow &row : m_rows) {
        if (!std::isfinite(row.mean))
            continue;
        const double x = xOf(row.mean);
        if (x < left - 1.0 ||
            x > right + 1.0) // only where the axis gave up on values beyond the doubles' range
            continue;
        if (row.kind == PlotRow::Kind::Entry) {
            if (std::isfinite(row.low) && std::isfinite(row.high)) {
                const double from = row.lowArrow ? left + kArrowLength : xOf(row.low);
                const double to = row.highArrow ? right - kArrowLength : xOf(row.high);
                painter.setPen(QPen(kInk, 1.3, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(QPointF(from, row.y), QPointF(to, row.y));
                painter.setPen(Qt::NoPen);
                painter.setBrush(kInk);
                if (row.lowArrow)
                    painter.drawPolygon(QPolygonF({QPointF(left, row.y),
                                                   QPointF(left + kArrowLength, row.y - kArrowHalfWidth),
                                                   QPointF(left + kArrowLength, row.y + kArrowHalfWidth)}));
                if (row.highArrow)
                    painter.drawPolygon(QPolygonF({QPointF(right, row.y),
                                                   QPointF(right - kArrowLength, row.y - kArrowHalfWidth),
                                                   QPointF(right - kArrowLength, row.y + kArrowHalfWidth)}));
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(kInk);
            painter.drawRect(
                QRectF(x - row.halfSize, row.y - row.halfSize, 2 * row.halfSize, 2 * row.halfSize));
        } else {
            double from = x - kMarkHalf * 0.6;
            double to = x + kMarkHalf * 0.6;
            if (std::isfinite(row.low) && std::isfinite(row.high)) {
                from = std::min(xOf(row.low), x - kSmallestDiamondHalfWidth);
                to = std::max(xOf(row.high), x + kSmallestDiamondHalfWidth);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(kDiamond);
            painter.drawPolygon(QPolygonF({QPointF(from, row.y), QPointF(x, row.y - row.halfSize),
                                           QPointF(to, row.y), QPointF(x, row.y + row.halfSize)}));
        }
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(left, m_axisY), QPointF(right, m_axisY));
    for (const Tick &tick : m_ticks)
        painter.drawLine(QPointF(tick.x, m_axisY), QPointF(tick.x, m_axisY + kTickLength));

    painter.setPen(kInk);
    for (const TextBox &box : m_texts) {
        const QFont font = Font(box.pixelSize, box.bold);
        painter.setFont(font);
        painter.drawText(QPointF(box.rect.left(), box.rect.top() + QFontMetricsF(font).ascent()), box.text);
    }
    painter.restore();
}

} // namespace plot
