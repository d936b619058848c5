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

// Sizes in units of 1/96 inch at the figure's printed size: 11 units is 8.25 pt, 10 units 7.5 pt, so that
// text stays above 7 pt in a journal's single column.
constexpr double kUnitsPerCm = 96.0 / 2.54;
constexpr double kMargin = 8.0;
constexpr double kGap = 10.0;
constexpr double kTextSize = 11.0;
constexpr double kTickTextSize = 11.0;
constexpr double kNoteSize = 10.0;
constexpr double kTitleSize = 12.0;
constexpr double kSmallestRow = 20.0;
constexpr double kDatasetGap = 8.0;
constexpr double kMarkHalf = 6.5;         // the largest square's half side, and the diamonds' half height
constexpr double kSmallestMarkHalf = 2.5; // a square for a small n stays visible
constexpr double kSmallestDiamondHalfWidth = 2.0;
constexpr double kTickLength = 4.0;
constexpr double kArrowLength = 6.0;
constexpr double kArrowHalfWidth = 3.5;
constexpr int kMostAxisSteps = 7;
// Side by side, labels take at most this share of the width, and the plot at least the next one.
constexpr double kLabelShare = 0.26;
constexpr double kSmallestPlotShare = 0.4;

const QColor kInk(0, 0, 0);
const QColor kDiamond(38, 76, 130);
const QColor kPooledLine(130, 130, 130);
const QColor kPaper(255, 255, 255);

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
const QChar kMinus(0x2212);
const QString kPooled = QStringLiteral(", pooled");

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

QString TrueMinus(QString text)
{
    return text.replace(QLatin1Char('-'), kMinus);
}

QString Superscript(int power)
{
    static const char16_t kDigits[] = u"\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079";
    QString text = power < 0 ? QStringLiteral("\u207b") : QString();
    for (const QChar digit : QString::number(std::abs(power)))
        text += QChar(kDigits[digit.digitValue()]);
    return text;
}

// A value to three significant digits: plain from 0.0001 up to a million, else "1.23×10⁻⁶".
QString ThreeDigits(double value)
{
    const double size = std::fabs(value);
    if (size >= 1e-4 && size < 1e6) {
        const int decimals = std::max(0, 2 - static_cast<int>(std::floor(std::log10(size))));
        return TrueMinus(QString::number(value, 'f', decimals));
    }
    int power = static_cast<int>(std::floor(std::log10(size)));
    double mantissa = value / std::pow(10.0, power);
    if (std::fabs(std::round(mantissa * 100.0)) >= 1000.0) { // 9.995 rounds up to the next power
        ++power;
        mantissa /= 10.0;
    }
    return TrueMinus(QString::number(mantissa, 'f', 2)) + QStringLiteral("\u00d710") + Superscript(power);
}

// A number as the output writes it, unless that hides a value that is not zero ("0.000"): then to three
// significant digits. True minus signs.
QString Shown(const std::string &written, double value)
{
    const QString text = Text(written);
    const bool digitsAllZero =
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    if (digitsAllZero && value != 0.0 && std::isfinite(value))
        return ThreeDigits(value);
    return TrueMinus(text);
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

// The ticks' texts: as many decimals as the step needs, no "-0", true minus signs. Values smaller than a
// thousandth or from a million up are written divided by a power of ten, which `power` returns.
QStringList TickTexts(const std::vector<double> &values, double step, int &power)
{
    double largest = 0.0;
    for (const double value : values)
        largest = std::max(largest, std::fabs(value));
    power = 0;
    if (step < 1e-3 || largest >= 1e6)
        power = static_cast<int>(std::floor(std::log10(largest > 0.0 ? largest : step) + 1e-9));
    const double scale = std::pow(10.0, power);
    const double scaledStep = step / scale;
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(scaledStep) + 1e-9)));
    QStringList texts;
    for (double value : values) {
        if (std::fabs(value) < step * 1e-6)
            value = 0.0;
        texts << TrueMinus(QString::number(value / scale, 'f', std::min(decimals, 17)));
    }
    return texts;
}

// A label on at most two lines of `width`: words on the first line as long as they fit, the rest on the
// second, shortened as `elide` says (Qt::ElideNone: kept whole).
QString Wrapped(const QString &label, const QFontMetricsF &metrics, double width, Qt::TextElideMode elide)
{
    if (metrics.horizontalAdvance(label) <= width)
        return label;
    const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    qsizetype used = 0;
    while (used < words.size()) {
        const QString longer = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (metrics.horizontalAdvance(longer) > width)
            break;
        first = longer;
        ++used;
    }
    if (first.isEmpty()) // one word longer than the line
        return elide == Qt::ElideNone ? label : metrics.elidedText(label, elide, width);
    const QString rest = words.mid(used).join(QLatin1Char(' '));
    if (elide == Qt::ElideNone || metrics.horizontalAdvance(rest) <= width)
        return first + QLatin1Char('\n') + rest;
    return first + QLatin1Char('\n') + metrics.elidedText(rest, elide, width);
}

// Where a number's decimal point is: after its digits when it has none ("12", "[12,").
qsizetype PointOf(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        return point;
    qsizetype last = -1;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k].isDigit())
            last = k;
        else if (last >= 0)
            break;
    }
    return last >= 0 ? last + 1 : text.size();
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

ForestPlot::ForestPlot(const cli::PlotData &data, Bars bars, const core::FigureFormat &figures,
                       const Look &look)
{
    m_entriesShown = data.entriesKept;
    const auto interval = [bars, level = data.ciLevel / 100.0](double mean, double sem, std::int64_t n) {
        const double half =
            bars == Bars::Sem ? sem : core::TwoSidedTFactor(level, static_cast<double>(n - 1)) * sem;
        if (!std::isfinite(half))
            return std::pair{kNotANumber, kNotANumber};
        return std::pair{mean - std::fabs(half), mean + std::fabs(half)};
    };
    const QString percent = QString::fromStdString(core::RealText(data.ciLevel));
    const QString ci = QStringLiteral("%1 % CI (t)").arg(percent);

    // The numbers column's pieces of each row, each aligned on its decimal point: mean, "[low," and
    // "high]", or mean and "± SEM"; a row with no interval says so in place of the rest.
    struct Pieces
    {
        QStringList numbers;
        QString remark;
        QString sign; // † SEM from an SD, ‡ from confidence limits
    };
    std::vector<Pieces> pieces;
    const auto numbersOf = [&](double mean, double sem, double low, double high) {
        Pieces row;
        row.numbers << Shown(figures.value(mean, sem), mean);
        if (!std::isfinite(low) || !std::isfinite(high))
            return row;
        if (bars == Bars::Sem) {
            row.numbers << QStringLiteral("± ") + Shown(figures.spread(sem), sem);
        } else {
            const auto [lowText, highText] =
                figures.interval(mean, sem, core::RootSum(low), core::RootSum(high));
            row.numbers << QLatin1Char('[') + Shown(lowText, low) + QLatin1Char(',')
                        << Shown(highText, high) + QLatin1Char(']');
        }
        return row;
    };

    // The rows, without their places yet.
    std::int64_t largestN = 1;
    for (const cli::PlottedDataset &dataset : data.datasets) {
        for (const cli::PlottedEntry &entry : dataset.entries)
            largestN = std::max(largestN, entry.n);
    }
    bool anyEnlarged = false;
    bool fromSd = false;
    bool fromLimits = false;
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
            // Area proportional to n, down to the smallest square that stays visible.
            const double proportional =
                kMarkHalf * std::sqrt(static_cast<double>(entry.n) / static_cast<double>(largestN));
            row.halfSize = std::max(kSmallestMarkHalf, proportional);
            row.enlarged = proportional < kSmallestMarkHalf;
            anyEnlarged = anyEnlarged || row.enlarged;
            row.label = entry.label.empty()
                            ? Text(core::IntegerText(number) + "." + core::IntegerText(entryNumber))
                            : Text(entry.label);
            row.n = Text(core::IntegerText(entry.n));
            Pieces shown = numbersOf(entry.mean, entry.sem, row.low, row.high);
            if (shown.numbers.size() == 1)
                shown.remark = QStringLiteral("no interval");
            if (entry.from == cli::PlottedSem::FromSd)
                shown.sign = QStringLiteral("\u2020");
            else if (entry.from == cli::PlottedSem::FromLimits)
                shown.sign = QStringLiteral("\u2021");
            pieces.push_back(shown);
            m_rows.push_back(row);
        }
        fromSd = fromSd || dataset.semFromSd;
        fromLimits = fromLimits || dataset.semFromLimits;
        PlotRow row;
        row.kind = PlotRow::Kind::Pooled;
        row.mean = dataset.pooled.mean;
        std::tie(row.low, row.high) = interval(dataset.pooled.mean, dataset.pooled.sem, dataset.pooled.n);
        row.halfSize = kMarkHalf;
        row.label =
            (dataset.label.empty() ? QStringLiteral("Data set %1").arg(number) : Text(dataset.label)) +
            QStringLiteral(", pooled");
        row.n = Text(core::IntegerText(dataset.pooled.n));
        Pieces shown = numbersOf(dataset.pooled.mean, dataset.pooled.sem, row.low, row.high);
        if (shown.numbers.size() == 1)
            shown.remark = QStringLiteral("N = %1, no interval").arg(dataset.pooled.n);
        if (!m_entriesShown)
            shown.sign = dataset.semFromSd       ? QStringLiteral("\u2020")
                         : dataset.semFromLimits ? QStringLiteral("\u2021")
                                                 : QString();
        pieces.push_back(shown);
        m_rows.push_back(row);
    }
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        m_rows[k].numbers = pieces[k].numbers.join(QLatin1Char(' '));
        if (!pieces[k].remark.isEmpty())
            m_rows[k].numbers += QLatin1Char(' ') + pieces[k].remark;
    }

    if (look.title)
        m_title = *look.title;
    else
        m_title = Text(data.source);

    // What the marks are, under the axis.
    const QString diamond = bars == Bars::Sem ? QStringLiteral("\u25c6 pooled mean \u00b1 SEM")
                                              : QStringLiteral("\u25c6 pooled mean and ") + ci;
    QStringList legend;
    if (m_entriesShown)
        legend << QStringLiteral("\u25a0 entry (area \u221d n)") << diamond
               << QStringLiteral("\u2506 pooled mean");
    else
        legend
            << diamond
            << QStringLiteral("their %1 entries are too many to draw; pooled means only").arg(data.entries);
    QStringList notes{legend.join(QLatin1Char(' '))};
    if (anyEnlarged)
        notes << QStringLiteral("square area \u221d n; smallest squares enlarged");
    if (fromSd)
        notes << QStringLiteral("\u2020 SEM from SD and n");
    if (fromLimits)
        notes << QStringLiteral("\u2021 SEM from confidence limits");

    // Columns: labels, the plot, the numbers (aligned on their decimal points), n, the footnote signs;
    // or, stacked, the labels with the numbers under them, and the plot.
    const double width = std::floor(look.widthCm * kUnitsPerCm / 4.0) * 4.0;
    const QFont text = Font(kTextSize);
    const QFont bold = Font(kTextSize, true);
    const QFontMetricsF textMetrics(text);
    const QFontMetricsF boldMetrics(bold);
    const auto metricsOf = [&](const PlotRow &row) -> const QFontMetricsF & {
        return row.kind == PlotRow::Kind::Pooled ? boldMetrics : textMetrics;
    };
    const QString heading = bars == Bars::Sem ? QStringLiteral("Mean \u00b1 SEM")
                                              : QStringLiteral("Mean [") + ci + QLatin1Char(']');
    const QString nHeading = m_entriesShown ? QStringLiteral("n") : QStringLiteral("N");
    const double space = textMetrics.horizontalAdvance(QLatin1Char(' '));
    std::size_t columns = 0;
    for (const Pieces &row : pieces)
        columns = std::max<std::size_t>(columns, static_cast<std::size_t>(row.numbers.size()));
    std::vector<double> leads(columns, 0.0);  // widest part before the point
    std::vector<double> trails(columns, 0.0); // and from it
    double remarks = 0.0;
    // The numbers in one weight, so that their decimal points line up with no gaps between the pieces.
    const QFontMetricsF &metrics = textMetrics;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        for (qsizetype c = 0; c < pieces[k].numbers.size(); ++c) {
            const QString &piece = pieces[k].numbers[c];
            const double lead = metrics.horizontalAdvance(piece.left(PointOf(piece)));
            leads[c] = std::max(leads[c], lead);
            trails[c] = std::max(trails[c], metrics.horizontalAdvance(piece) - lead);
        }
    }
    std::vector<double> points(columns, 0.0); // each column's decimal point, from the numbers' left
    double numbersWidth = 0.0;
    for (std::size_t c = 0; c < columns; ++c) {
        points[c] = numbersWidth + leads[c];
        numbersWidth = points[c] + trails[c] + space;
    }
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        if (!pieces[k].remark.isEmpty())
            remarks = std::max(remarks,
                               points[0] + trails[0] + space + metrics.horizontalAdvance(pieces[k].remark));
    }
    numbersWidth = std::max({numbersWidth - space, remarks, boldMetrics.horizontalAdvance(heading)});
    double nWidth = boldMetrics.horizontalAdvance(nHeading);
    double signWidth = 0.0;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        nWidth = std::max(nWidth, metrics.horizontalAdvance(m_rows[k].n));
        if (!pieces[k].sign.isEmpty())
            signWidth = std::max(signWidth, textMetrics.horizontalAdvance(pieces[k].sign));
    }
    const double numbersBlock = numbersWidth + kGap + nWidth + signWidth;
    double widestLabel = 0.0;
    for (const PlotRow &row : m_rows)
        widestLabel = std::max(widestLabel, metricsOf(row).horizontalAdvance(row.label));
    const double inside = width - 2 * kMargin;
    double labelWidth = std::min(widestLabel, kLabelShare * width);
    m_stacked = inside - labelWidth - numbersBlock - 2 * kGap < kSmallestPlotShare * width;
    if (m_stacked)
        labelWidth = std::max(numbersBlock, std::min(widestLabel, 0.5 * width));

    // Labels on two lines at most, shortened in the middle, where labels that share a beginning still
    // differ. Two different labels are never shown alike.
    std::vector<QString> full;
    for (PlotRow &row : m_rows) {
        full.push_back(row.label);
        row.label = Wrapped(row.label, metricsOf(row), labelWidth, Qt::ElideMiddle);
    }
    const auto alike = [&](std::size_t k, const QString &shown) {
        for (std::size_t other = 0; other < m_rows.size(); ++other) {
            if (other != k && full[other] != full[k] && m_rows[other].label == shown)
                return true;
        }
        return false;
    };
    std::vector<std::size_t> clashing;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        if (alike(k, m_rows[k].label))
            clashing.push_back(k);
    }
    // Each shows, after its first line, the place where it first differs from those it was alike; should
    // that still not tell them apart, its end or its beginning.
    std::vector<QString> before;
    for (const PlotRow &row : m_rows)
        before.push_back(row.label);
    for (const std::size_t k : clashing) {
        qsizetype differs = full[k].size();
        for (const std::size_t other : clashing) {
            if (full[other] == full[k] || before[other] != before[k])
                continue;
            qsizetype at = 0;
            while (at < full[k].size() && at < full[other].size() && full[k][at] == full[other][at])
                ++at;
            differs = std::min(differs, at);
        }
        // A pooled row keeps saying so.
        const QFontMetricsF &metrics = metricsOf(m_rows[k]);
        const QString suffix = m_rows[k].kind == PlotRow::Kind::Pooled ? kPooled : QString();
        const QString first = before[k].section(QLatin1Char('\n'), 0, 0);
        const QString from =
            QChar(0x2026) + full[k].chopped(suffix.size()).mid(std::max<qsizetype>(0, differs - 6));
        m_rows[k].label =
            first + QLatin1Char('\n') +
            metrics.elidedText(from, Qt::ElideRight, labelWidth - metrics.horizontalAdvance(suffix)) + suffix;
    }
    for (const std::size_t k : clashing) {
        for (const Qt::TextElideMode elide : {Qt::ElideLeft}) {
            if (!alike(k, m_rows[k].label))
                break;
            m_rows[k].label = Wrapped(full[k], metricsOf(m_rows[k]), labelWidth, elide);
        }
    }
    double shownLabels = 0.0;
    for (const PlotRow &row : m_rows) {
        for (const QString &line : row.label.split(QLatin1Char('\n')))
            shownLabels = std::max(shownLabels, metricsOf(row).horizontalAdvance(line));
    }
    labelWidth = m_stacked ? std::max(numbersBlock, shownLabels) : shownLabels;

    const double plotLeft = kMargin + labelWidth + kGap;
    const QFontMetricsF tickMetrics(Font(kTickTextSize));
    double plotWidth = m_stacked ? width - kMargin - plotLeft : inside - labelWidth - numbersBlock - 2 * kGap;
    layOutAxis(plotWidth);
    if (m_stacked) { // the last tick's text stands half out of the plot's end, and must stay on the page
        plotWidth -= tickMetrics.horizontalAdvance(m_ticks.back().text) / 2.0;
        layOutAxis(plotWidth);
    }
    const double numbersLeft = plotLeft + plotWidth + kGap;

    // From the top: the title, the heading, the rows in datasets, the axis, its title, the notes.
    const QFont titleFont = Font(kTitleSize, true);
    const QFontMetricsF titleMetrics(titleFont);
    m_title = titleMetrics.elidedText(m_title, Qt::ElideMiddle, inside);
    const auto addText = [this](const QString &content, double left, double top, const QFont &font) {
        const QFontMetricsF metrics(font);
        m_texts.push_back({QRectF(left, top, metrics.horizontalAdvance(content), metrics.height()), content,
                           static_cast<double>(font.pixelSize()), font.bold()});
    };
    double y = kMargin;
    if (!m_title.isEmpty()) {
        addText(m_title, kMargin, y, titleFont);
        y += titleMetrics.height() + 6.0;
    }
    const double line = textMetrics.height();
    const double columnLeft = m_stacked ? kMargin : numbersLeft;
    const double nRight = columnLeft + numbersWidth + kGap + nWidth;
    addText(heading, columnLeft, y, bold);
    addText(nHeading, nRight - boldMetrics.horizontalAdvance(nHeading), y, bold);
    y += line + 4.0;

    const double rowsTop = y;
    double datasetTop = y;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        PlotRow &row = m_rows[k];
        const QFont &font = row.kind == PlotRow::Kind::Pooled ? bold : text;
        const QStringList labelLines = row.label.split(QLatin1Char('\n'));
        const auto lines = static_cast<double>(labelLines.size() + (m_stacked ? 1 : 0));
        const double height = std::max(kSmallestRow, lines * line + 4.0);
        row.y = y + height / 2.0;
        double top = row.y - lines * line / 2.0;
        for (const QString &labelLine : labelLines) {
            addText(labelLine, kMargin, top, font);
            top += line;
        }
        const double numbersTop = m_stacked ? top : row.y - line / 2.0;
        for (qsizetype c = 0; c < pieces[k].numbers.size(); ++c) {
            const QString &piece = pieces[k].numbers[c];
            addText(piece,
                    columnLeft + points[static_cast<std::size_t>(c)] -
                        metrics.horizontalAdvance(piece.left(PointOf(piece))),
                    numbersTop, text);
        }
        if (!pieces[k].remark.isEmpty())
            addText(pieces[k].remark, columnLeft + points[0] + trails[0] + space, numbersTop, text);
        addText(row.n, nRight - metrics.horizontalAdvance(row.n), numbersTop, text);
        if (!pieces[k].sign.isEmpty())
            addText(pieces[k].sign, nRight, numbersTop, text);
        y += height;
        // Alone, the diamonds need no gap between them nor a line to show where their entries' pool.
        if (row.kind == PlotRow::Kind::Pooled && m_entriesShown) {
            m_pooledLines.push_back({row.mean, datasetTop, y});
            if (k + 1 < m_rows.size())
                y += kDatasetGap;
            datasetTop = y;
        }
    }

    m_axisY = y + 4.0;
    m_plotArea = QRectF(plotLeft, rowsTop, plotWidth, m_axisY - rowsTop);
    for (Tick &tick : m_ticks)
        tick.x = xOf(tick.value);
    for (PooledLine &pooled : m_pooledLines)
        pooled.x = xOf(pooled.x);
    for (PlotRow &row : m_rows) {
        // A small tolerance: an end that rounds onto the axis end needs no arrow.
        const double tolerance = (m_axisHigh - m_axisLow) * 1e-9;
        row.lowArrow = std::isfinite(row.low) && row.low < m_axisLow - tolerance;
        row.highArrow = std::isfinite(row.high) && row.high > m_axisHigh + tolerance;
        row.overMark = row.kind == PlotRow::Kind::Entry && std::isfinite(row.low) && !row.lowArrow &&
                       !row.highArrow && xOf(row.high) - xOf(row.low) < 2 * row.halfSize + 2.0;
    }

    const QFont tickFont = Font(kTickTextSize);
    const double tickTop = m_axisY + kTickLength + 2.0;
    for (const Tick &tick : m_ticks)
        addText(tick.text, tick.x - tickMetrics.horizontalAdvance(tick.text) / 2.0, tickTop, tickFont);
    QString axisTitle =
        bars == Bars::Sem ? QStringLiteral("Mean \u00b1 SEM") : QStringLiteral("Mean and ") + ci;
    if (m_axisPower != 0)
        axisTitle += QStringLiteral(" (\u00d710") + Superscript(m_axisPower) + QLatin1Char(')');
    y = tickTop + tickMetrics.height() + 3.0;
    const double axisTitleWidth = textMetrics.horizontalAdvance(axisTitle);
    addText(
        axisTitle,
        std::clamp(plotLeft + (plotWidth - axisTitleWidth) / 2.0, kMargin, width - kMargin - axisTitleWidth),
        y, text);
    y += line + 6.0;

    // The notes, broken between their parts where the width asks for it.
    const QFont noteFont = Font(kNoteSize);
    const QFontMetricsF noteMetrics(noteFont);
    for (const QString &note : notes) {
        const QStringList parts = note == notes.front() ? legend : QStringList{note};
        QString current;
        for (const QString &part : parts) {
            const QString longer = current.isEmpty() ? part : current + QLatin1Char(' ') + part;
            if (!current.isEmpty() && noteMetrics.horizontalAdvance(longer) > inside) {
                m_notes << current;
                current = part;
            } else {
                current = longer;
            }
        }
        m_notes << current;
    }
    for (const QString &note : std::as_const(m_notes)) {
        addText(note, kMargin, y, noteFont);
        y += noteMetrics.height();
    }
    // Whole multiples of 4 units, which are whole points (3) in the PDF: a page size in fractions of a
    // point would be rounded there, and the PDF would not match the PNG.
    m_size = QSizeF(width, std::ceil((y + kMargin) / 4.0) * 4.0);
}

// The axis covers every mean, and each interval, a diamond's too, unless it reaches far beyond the rest (a
// small n's t interval can be many times wider than the others): such an end is cut at 1.5 times the
// spread of the means or the median interval width, whichever is larger, and drawn as an arrow.
void ForestPlot::layOutAxis(double plotWidth)
{
    std::vector<double> held;
    std::vector<double> widths;
    for (const PlotRow &row : m_rows) {
        if (!std::isfinite(row.mean))
            continue;
        held.push_back(row.mean);
        if (std::isfinite(row.low) && std::isfinite(row.high))
            widths.push_back(row.high - row.low);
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
            if (!std::isfinite(row.low) || !std::isfinite(row.high))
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
            std::vector<double> values;
            for (double k = first; k <= last; k += 1.0)
                values.push_back(k * step);
            int axisPower = 0;
            const QStringList texts = TickTexts(values, step, axisPower);
            double widest = 0.0;
            for (const QString &tickText : texts)
                widest = std::max(widest, metrics.horizontalAdvance(tickText));
            if (widest + 8.0 > plotWidth / std::max(1.0, steps) && steps > 1)
                continue;
            m_axisLow = first * step;
            m_axisHigh = last * step;
            m_axisPower = axisPower;
            m_ticks.clear();
            for (std::size_t k = 0; k < values.size(); ++k)
                m_ticks.push_back({values[k], 0.0, texts[static_cast<qsizetype>(k)]});
            return;
        }
    }
    // Unreachable with finite ends (one or two steps always fit); keep an axis rather than none.
    m_axisLow = low;
    m_axisHigh = high;
    m_axisPower = 0;
    m_ticks = {{low, 0.0, TrueMinus(QString::number(low, 'g', 6))},
               {high, 0.0, TrueMinus(QString::number(high, 'g', 6))}};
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
    const auto arrows = [&](const PlotRow &row, const QColor &colour) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        if (row.lowArrow)
            painter.drawPolygon(
                QPolygonF({QPointF(left, row.y), QPointF(left + kArrowLength, row.y - kArrowHalfWidth),
                           QPointF(left + kArrowLength, row.y + kArrowHalfWidth)}));
        if (row.highArrow)
            painter.drawPolygon(
                QPolygonF({QPointF(right, row.y), QPointF(right - kArrowLength, row.y - kArrowHalfWidth),
                           QPointF(right - kArrowLength, row.y + kArrowHalfWidth)}));
    };
    for (const PlotRow &row : m_rows) {
        if (!std::isfinite(row.mean))
            continue;
        const double x = xOf(row.mean);
        if (x < left - 1.0 ||
            x > right + 1.0) // only where the axis gave up on values beyond the doubles' range
            continue;
        const bool interval = std::isfinite(row.low) && std::isfinite(row.high);
        const double from = !interval ? x : row.lowArrow ? left + kArrowLength : xOf(row.low);
        const double to = !interval ? x : row.highArrow ? right - kArrowLength : xOf(row.high);
        if (row.kind == PlotRow::Kind::Entry) {
            const QRectF square(x - row.halfSize, row.y - row.halfSize, 2 * row.halfSize, 2 * row.halfSize);
            if (interval && !row.overMark) {
                painter.setPen(QPen(kInk, 1.3, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(QPointF(from, row.y), QPointF(to, row.y));
                arrows(row, kInk);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(kInk);
            painter.drawRect(square);
            if (row.overMark) {
                // Narrower than its square: across it in white, so that it does not read as no interval.
                painter.setPen(QPen(kPaper, 1.3, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(QPointF(std::max(from, square.left() + 1.0), row.y),
                                 QPointF(std::min(to, square.right() - 1.0), row.y));
                painter.setPen(QPen(kInk, 1.3, Qt::SolidLine, Qt::FlatCap));
                if (from < square.left())
                    painter.drawLine(QPointF(from, row.y), QPointF(square.left(), row.y));
                if (to > square.right())
                    painter.drawLine(QPointF(square.right(), row.y), QPointF(to, row.y));
            }
        } else if (!interval) {
            // No interval, no diamond: a diamond's width would read as a precise estimate.
            painter.setPen(QPen(kDiamond, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(x, row.y), row.halfSize * 0.7, row.halfSize * 0.7);
        } else {
            // Cut where the axis ends, as wide as it is there, and an arrow beyond.
            const double far = 4 * m_size.width();
            const double tipLeft = std::clamp(xOf(row.low), -far, x - kSmallestDiamondHalfWidth);
            const double tipRight = std::clamp(xOf(row.high), x + kSmallestDiamondHalfWidth, far);
            QPolygonF shape({QPointF(tipLeft, row.y), QPointF(x, row.y - row.halfSize),
                             QPointF(tipRight, row.y), QPointF(x, row.y + row.halfSize)});
            if (row.lowArrow || row.highArrow) // cut into the shape itself (SVG viewers differ in clipping),
                                               // a unit into the arrows
                shape = shape.intersected(QPolygonF(QRectF(QPointF(from - 1.0, row.y - row.halfSize),
                                                           QPointF(to + 1.0, row.y + row.halfSize))));
            painter.setPen(Qt::NoPen);
            painter.setBrush(kDiamond);
            painter.drawPolygon(shape);
            arrows(row, kDiamond);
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
