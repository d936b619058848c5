// The forest plot as it is drawn: the combine command's reading path gathers the data, the plot writes
// PNG, SVG and PDF files, and the checks read the pictures back. Where a mark should be is worked out from
// the data and from the axis' tick marks as found in the PNG's pixels, not from the plot's own arithmetic.
#include "commands/commands.h"
#include "core/studentt.h"
#include "plot/forestplot.h"
#include "plot/plotfile.h"
#include "tables/textlines.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Keeps what the combine command hands to the plot.
class Captured final : public cli::PlotWriter
{
public:
    std::int64_t entriesShownAtMost() const override { return plot::kEntriesShownAtMost; }
    std::int64_t datasetsAtMost() const override { return plot::kDatasetsAtMost; }
    std::string name() const override { return "captured"; }
    std::string draw(const cli::PlotData &data, const core::FigureFormat &) override
    {
        m_data = data;
        return {};
    }
    std::string write() override { return {}; }
    cli::PlotData m_data;
};

// Reads a fixture file, or `input` as standard input, through the combine command. The file is named
// from the fixtures' folder, as a user would name it from there, some with a folder in front of the name
// that the title must leave out.
std::optional<cli::PlotData> Read(const QString &file, const QByteArray &input)
{
    Captured captured;
    cli::Options options;
    const QString before = QDir::currentPath();
    if (!QDir::setCurrent(QStringLiteral(TARVANE_PLOT_FIXTURES)))
        return std::nullopt;
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    if (!file.isEmpty())
        options.files.push_back(QFile::encodeName(file).toStdString());
    options.plot = &captured;
    const std::string bytes = input.toStdString();
    tables::MemorySource standardInput(bytes);
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    const int status = cli::Run(options, standardInput, out, err);
    std::fclose(out);
    std::fclose(err);
    if (status != 0)
        return std::nullopt;
    return captured.m_data;
}

// n entries per data set, in `datasets` data sets; means spread so that the rows differ.
QByteArray Generated(int datasets, int perDataset)
{
    QByteArray text;
    for (int d = 0; d < datasets; ++d) {
        for (int e = 0; e < perDataset; ++e)
            text += QByteArray::number(10.0 + d * 3.0 + (e % 7) * 0.4, 'f', 2) + ' ' +
                    QByteArray::number(0.5 + (e % 3) * 0.2, 'f', 2) + ' ' + QByteArray::number(4 + e % 11) +
                    '\n';
        text += '\n';
    }
    return text;
}

bool Dark(QRgb colour)
{
    return qGray(colour) < 128;
}

// The runs of dark pixels along image row y from x = from to x = to (inclusive), as [first, last].
std::vector<std::pair<int, int>> DarkRuns(const QImage &image, int y, int from, int to)
{
    std::vector<std::pair<int, int>> runs;
    from = std::max(from, 0);
    to = std::min(to, image.width() - 1);
    for (int x = from; x <= to; ++x) {
        if (!Dark(image.pixel(x, y)))
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

// The middle of a run, in image coordinates where pixel x covers [x, x + 1).
double Middle(const std::pair<int, int> &run)
{
    return (run.first + run.second + 1) / 2.0;
}

// The share of one picture's dark pixels that have no dark pixel near them in the other, either way round:
// a mark or a text drawn in one picture and not in the other, or drawn elsewhere, counts; glyphs placed up
// to 2 pixels (one unit) apart do not: SVG viewers lay out the glyphs of a text with their own rounding.
double UnmatchedShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1.0;
    const int width = a.width();
    const int height = a.height();
    // Dark pixels as a mask, and the mask grown by 2 pixels every way (rows, then columns).
    const auto mask = [&](const QImage &image) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        std::vector<char> dark(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const uchar *line = grey.constScanLine(y);
            for (int x = 0; x < width; ++x)
                dark[static_cast<std::size_t>(y) * width + x] = line[x] < 128;
        }
        return dark;
    };
    const auto grown = [&](const std::vector<char> &dark) {
        std::vector<char> across(dark.size());
        std::vector<char> both(dark.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                char any = 0;
                for (int dx = std::max(0, x - 2); dx <= std::min(width - 1, x + 2); ++dx)
                    any |= dark[static_cast<std::size_t>(y) * width + dx];
                across[static_cast<std::size_t>(y) * width + x] = any;
            }
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                char any = 0;
                for (int dy = std::max(0, y - 2); dy <= std::min(height - 1, y + 2); ++dy)
                    any |= across[static_cast<std::size_t>(dy) * width + x];
                both[static_cast<std::size_t>(y) * width + x] = any;
            }
        }
        return both;
    };
    const std::vector<char> darkA = mask(a);
    const std::vector<char> darkB = mask(b);
    const std::vector<char> nearA = grown(darkA);
    const std::vector<char> nearB = grown(darkB);
    qint64 dark = 0;
    qint64 unmatched = 0;
    for (std::size_t k = 0; k < darkA.size(); ++k) {
        dark += darkA[k] + darkB[k];
        unmatched += (darkA[k] && !nearB[k]) + (darkB[k] && !nearA[k]);
    }
    return dark == 0 ? 1.0 : static_cast<double>(unmatched) / static_cast<double>(dark);
}

// Labelled entries, `perDataset` in each of `datasets` groups, with a header naming the columns.
QByteArray LabelledGenerated(int datasets, int perDataset)
{
    QByteArray text("group\tmean\tsem\tn\n");
    for (int d = 0; d < datasets; ++d) {
        for (int e = 0; e < perDataset; ++e)
            text += "group " + QByteArray::number(d + 1) + '\t' +
                    QByteArray::number(10.0 + d + e * 0.1, 'f', 2) + "\t0.5\t" +
                    QByteArray::number(4 + e % 5) + '\n';
    }
    return text;
}

// An SVG's <text> elements with where they stand: x, the baseline's y, the font's size and weight.
struct SvgText
{
    QString text;
    double x = 0.0;
    double y = 0.0;
    double size = 0.0;
    bool bold = false;
};
std::vector<SvgText> SvgTextBoxes(const QByteArray &svg)
{
    std::vector<SvgText> texts;
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("text"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        SvgText box;
        box.x = attributes.value(QLatin1String("x")).toDouble();
        box.y = attributes.value(QLatin1String("y")).toDouble();
        box.size = attributes.value(QLatin1String("font-size")).toDouble();
        box.bold = attributes.value(QLatin1String("font-weight")).toInt() >= 600;
        box.text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        texts.push_back(box);
    }
    return texts;
}

// The texts of an SVG's <text> elements.
QStringList SvgTexts(const QByteArray &svg)
{
    QStringList texts;
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("text"))
            texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return texts;
}

} // namespace

class TestForestPlot : public QObject
{
    Q_OBJECT

private slots:
    void picture_data();
    void picture();
    void followsTheOutputOptions();
    void svgAtWidth_data();
    void svgAtWidth();
};

void TestForestPlot::picture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("sem");
    QTest::addColumn<QStringList>("labels");  // the left column of each row as shown
    QTest::addColumn<QStringList>("numbers"); // the numbers column of each row; empty: not compared
    QTest::addColumn<QList<int>>("arrows");   // the rows (from 0) whose interval ends in arrows
    QTest::addColumn<QString>("note");        // a part of the notes under the axis

    const QStringList none;
    const QList<int> noArrows;
    const QString kLegend = QStringLiteral("\u25a0 entry (area \u221d n) \u25c6 pooled mean and 95 % CI (t) "
                                           "\u2506 pooled mean");
    const QString kWorked = QStringLiteral("worked.tsv"); // the command line's worked example
    // Limits from t(0.975, 9) = 2.262157 and t(0.975, 19) = 2.093024 (R's qt()).
    QTest::newRow("worked example") << kWorked << QByteArray() << false
                                    << QStringList{"1.1", "1.2", "Data set 1, pooled"}
                                    << QStringList{"10.000 [7.738, 12.262]", "12.000 [7.476, 16.524]",
                                                   "11.000 [8.672, 13.328]"}
                                    << noArrows << kLegend;
    QTest::newRow("worked example, bars of ± SEM")
        << kWorked << QByteArray() << true << QStringList{"1.1", "1.2", "Data set 1, pooled"}
        << QStringList{"10.000 ± 1.000", "12.000 ± 2.000", "11.000 ± 1.112"} << noArrows
        << "\u25a0 entry (area \u221d n) \u25c6 pooled mean \u00b1 SEM \u2506 pooled mean";
    QTest::newRow("three labelled data sets")
        << "three-groups.csv" << QByteArray() << false
        << QStringList{"control",   "control",   "control",   "control",          "control, pooled",
                       "low dose",  "low dose",  "low dose",  "low dose, pooled", "high dose",
                       "high dose", "high dose", "high dose", "high dose, pooled"}
        << QStringList{"5.420 [4.923, 5.917]", "5.610 [5.203, 6.017]", "5.180 [4.537, 5.823]",
                       "5.550 [5.089, 6.011]", "5.469 [5.262, 5.677]", "6.120 [5.386, 6.854]",
                       "6.450 [5.952, 6.948]", "5.980 [5.008, 6.952]", "6.238 [5.911, 6.566]",
                       "7.210 [6.548, 7.872]", "7.650 [6.596, 8.704]", "7.020 [6.602, 7.438]",
                       "7.380 [5.789, 8.971]", "7.245 [6.943, 7.546]"}
        << noArrows << kLegend;
    // Written by R's write.csv (tests/tables/data/exports/MANIFEST): groups far apart on one axis.
    QTest::newRow("R export, two groups far apart")
        << "exports/r-write-csv-groups.csv" << QByteArray() << false
        << QStringList{"A", "A", "A, pooled", "B", "B", "B, pooled"}
        << QStringList{"10.500 [6.522, 14.478]",        "12.250 [10.520, 13.980]",
                       "11.712 [10.276, 13.147]",       "1234.500 [1222.777, 1246.223]",
                       "1100.250 [1091.994, 1108.506]", "1152.640 [1130.733, 1174.548]"}
        << noArrows << kLegend;
    QTest::newRow("a very wide interval ends in arrows; n = 1 has none")
        << "wide.tsv" << QByteArray() << false << QStringList{"1.1", "1.2", "1.3",
                                                              "1.4", "1.5", "Data set 1, pooled",
                                                              "2.1", "2.2", "Data set 2, pooled"}
        << QStringList{"20.500 [18.739, 22.261]",       "22.100 [19.563, 24.637]", "19.800 [17.870, 21.730]",
                       "24.000 [\u221226.825, 74.825]", "21.200 no interval",      "20.797 [19.713, 21.882]",
                       "30.200 [27.485, 32.915]",       "29.500 [27.340, 31.660]", "29.792 [28.230, 31.353]"}
        << QList<int>{3} << "square area \u221d n; smallest squares enlarged";
    // Long labels alike at the start, a narrow interval under its square, a pilot whose diamond is wider
    // than the axis, a data set of one entry.
    QTest::newRow("labels, narrow and wide intervals, N = 1")
        << "marks.csv" << QByteArray() << false
        << QStringList{"Hippocampal CA1 pyramidal\nneurons, 32 \u00b0C",
                       "Hippocampal CA1\n\u2026rons, 32 \u00b0C, pooled",
                       "Hippocampal CA1 pyramidal\nneurons, 22 \u00b0C",
                       "Hippocampal CA1\n\u2026rons, 22 \u00b0C, pooled",
                       "Control",
                       "Control",
                       "Control",
                       "Control, pooled",
                       "Pilot",
                       "Pilot, pooled",
                       "Single",
                       "Single, pooled"}
        << QStringList{"10.200 [8.219, 12.181]",
                       "10.200 [8.219, 12.181]",
                       "11.500 [9.916, 13.084]",
                       "11.500 [9.916, 13.084]",
                       "9.000 [8.900, 9.100]",
                       "9.400 [\u22120.765, 19.565]",
                       "9.100 [3.937, 14.263]",
                       "9.020 [8.871, 9.169]",
                       "14.000 [\u221224.119, 52.119]",
                       "14.000 [\u221224.119, 52.119]",
                       "8.500 no interval",
                       "8.500 N = 1, no interval"}
        << QList<int>{5, 8, 9} << kLegend;
    // Where three decimals would write 0.000: three significant digits; the axis in millionths.
    QTest::newRow("values in millionths")
        << "small.tsv" << QByteArray() << false << QStringList{"1.1", "1.2", "1.3", "Data set 1, pooled"}
        << QStringList{"1.20\u00d710\u207b\u2076 [6.45\u00d710\u207b\u2077, 1.76\u00d710\u207b\u2076]",
                       "1.80\u00d710\u207b\u2076 [1.09\u00d710\u207b\u2076, 2.51\u00d710\u207b\u2076]",
                       "\u22124.00\u00d710\u207b\u2077 [\u22128.30\u00d710\u207b\u2077, "
                       "3.03\u00d710\u207b\u2078]",
                       "1.20\u00d710\u207b\u2076 [6.42\u00d710\u207b\u2077, 1.76\u00d710\u207b\u2076]"}
        << noArrows << kLegend;

    QStringList sixty;
    for (int d = 1; d <= 3; ++d) {
        for (int e = 1; e <= 20; ++e)
            sixty << QStringLiteral("%1.%2").arg(d).arg(e);
        sixty << QStringLiteral("Data set %1, pooled").arg(d);
    }
    QTest::newRow("60 entries, every one drawn")
        << QString() << Generated(3, 20) << false << sixty << none << noArrows << kLegend;
    QTest::newRow("61 entries: the data sets only")
        << QString() << Generated(1, 61) << false << QStringList{"Data set 1, pooled"} << none << noArrows
        << "\u25c6 pooled mean and 95 % CI (t) their 61 entries are too many to draw; pooled means only";
    QStringList five;
    for (int d = 1; d <= 5; ++d)
        five << QStringLiteral("Data set %1, pooled").arg(d);
    QTest::newRow("500 entries in 5 data sets") << QString() << Generated(5, 100) << false << five << none
                                                << noArrows << "their 500 entries are too many to draw";
    QStringList fiveHundred;
    for (int d = 1; d <= 500; ++d)
        fiveHundred << QStringLiteral("Data set %1, pooled").arg(d);
    QTest::newRow("500 entries, each its own data set")
        << QString() << Generated(500, 1) << true << fiveHundred << none << noArrows
        << "\u25c6 pooled mean \u00b1 SEM their 500 entries are too many to draw";
}

void TestForestPlot::picture()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, input);
    QFETCH(bool, sem);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, numbers);
    QFETCH(QList<int>, arrows);
    QFETCH(QString, note);

    const std::optional<cli::PlotData> data = Read(file, input);
    QVERIFY(data.has_value());
    const plot::ForestPlot plot(*data, sem ? plot::Bars::Sem : plot::Bars::Confidence,
                                core::FigureFormat(core::RealFormat::Decimals(3), std::nullopt));
    // The title is the input's name without its folder, whatever folder it was named from.
    QCOMPARE(plot.title(), file.isEmpty() ? QStringLiteral("standard input") : QFileInfo(file).fileName());
    QVERIFY2(plot.notes().join(QLatin1Char(' ')).contains(note), qPrintable(plot.notes().join('\n')));
    const bool entriesShown = data->entries <= plot::kEntriesShownAtMost;
    QCOMPARE(plot.entriesShown(), entriesShown);
    // Beyond what is shown, the entries are not kept: memory grows with the datasets only.
    QCOMPARE(data->entriesKept, entriesShown);

    // The value, mean and interval each row stands for, from the data as read.
    struct Expected
    {
        double mean;
        double halfWidth; // not a number: no interval
        std::int64_t n;
        bool pooled;
    };
    std::vector<Expected> expected;
    const auto half = [sem](double semValue, std::int64_t n) {
        return sem ? semValue : core::StudentTQuantile(0.975, static_cast<double>(n - 1)) * semValue;
    };
    for (const cli::PlottedDataset &dataset : data->datasets) {
        for (const cli::PlottedEntry &entry : dataset.entries) {
            if (entriesShown)
                expected.push_back({entry.mean, half(entry.sem, entry.n), entry.n, false});
        }
        expected.push_back(
            {dataset.pooled.mean, half(dataset.pooled.sem, dataset.pooled.n), dataset.pooled.n, true});
    }
    const std::vector<plot::PlotRow> &rows = plot.rows();
    QCOMPARE(rows.size(), expected.size());
    QCOMPARE(static_cast<qsizetype>(rows.size()), labels.size());

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString png = folder.filePath(QStringLiteral("plot.png"));
    const QString svg = folder.filePath(QStringLiteral("plot.svg"));
    const QString pdf = folder.filePath(QStringLiteral("plot.pdf"));
    QCOMPARE(plot::WritePlotFile(png, plot::FileFormat::Png, plot), QString());
    QCOMPARE(plot::WritePlotFile(svg, plot::FileFormat::Svg, plot), QString());
    QCOMPARE(plot::WritePlotFile(pdf, plot::FileFormat::Pdf, plot), QString());

    QImageReader::setAllocationLimit(512); // megabytes: a 500-row PNG is larger than Qt's 128 by default
    QImage image(png);
    QVERIFY(!image.isNull());
    image = image.convertToFormat(QImage::Format_RGB32);
    // 300 dots per inch, lower only where a plot of hundreds of rows would be too many pixels high.
    const double kDensity = image.dotsPerMeterX() * 0.0254 / 96.0;
    QVERIFY2(std::fabs(kDensity - 300.0 / 96.0) < 1e-3 || plot.rows().size() > 100,
             qPrintable(QString::number(kDensity)));
    QCOMPARE(image.width(), static_cast<int>(std::ceil(plot.size().width() * kDensity)));

    // The axis as drawn: a tick mark at each tick, found in the pixels just under the axis line.
    const QRectF area = plot.plotArea();
    const int left = static_cast<int>(std::floor(area.left() * kDensity));
    const int right = static_cast<int>(std::ceil(area.right() * kDensity));
    const std::vector<plot::Tick> &ticks = plot.ticks();
    QVERIFY(ticks.size() >= 2);
    const auto marks =
        DarkRuns(image, static_cast<int>((plot.axisY() + 3.0) * kDensity), left - 4, right + 4);
    QCOMPARE(marks.size(), ticks.size());
    for (std::size_t k = 0; k < ticks.size(); ++k)
        QVERIFY2(std::fabs(Middle(marks[k]) - ticks[k].x * kDensity) <= 1.0, qPrintable(ticks[k].text));
    // Round values, evenly spaced: 1, 2 or 5 times a power of ten.
    const double step = ticks[1].value - ticks[0].value;
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    QVERIFY2(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                 std::fabs(mantissa - 5) < 1e-6,
             qPrintable(QString::number(step)));
    for (std::size_t k = 1; k < ticks.size(); ++k) {
        QVERIFY(std::fabs(ticks[k].value - ticks[k - 1].value - step) <= step * 1e-9);
        QString text = ticks[k].text;
        QVERIFY2(!text.contains(QLatin1Char('-')), qPrintable(text)); // true minus signs
        QCOMPARE(text.replace(QChar(0x2212), QLatin1Char('-')).toDouble() * std::pow(10.0, plot.axisPower()),
                 ticks[k].value);
    }
    const double v0 = ticks.front().value;
    const double v1 = ticks.back().value;
    const double x0 = Middle(marks.front());
    const double x1 = Middle(marks.back());
    const auto drawnX = [&](double value) { return x0 + (value - v0) / (v1 - v0) * (x1 - x0); };

    double previousY = -1.0;
    double previousSquare = 0.0;
    std::int64_t previousN = 0;
    std::optional<std::pair<double, std::int64_t>> reference; // a square drawn proportional to its n
    double smallest = 0.0;                                    // the enlarged squares' side
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const plot::PlotRow &row = rows[k];
        const Expected &want = expected[k];
        const QString where = QStringLiteral("row %1 (%2)").arg(k + 1).arg(labels[k]);
        QCOMPARE(row.label, labels[k]);
        if (!numbers.isEmpty())
            QCOMPARE(row.numbers, numbers[k]);
        QCOMPARE(row.n, QString::number(want.n));
        QVERIFY2(row.y > previousY, qPrintable(where)); // top to bottom in the order read
        previousY = row.y;
        QCOMPARE(row.kind == plot::PlotRow::Kind::Pooled, want.pooled);

        const double low = want.mean - want.halfWidth;
        const double high = want.mean + want.halfWidth;
        const bool interval = std::isfinite(want.halfWidth);
        if (!want.pooled)
            QCOMPARE(interval, want.n > 1 || sem); // n = 1: no t interval
        const bool arrowed = arrows.contains(static_cast<int>(k));
        QCOMPARE(row.lowArrow || row.highArrow, arrowed);
        if (interval && !arrowed) {
            // The axis covers the interval.
            QVERIFY2(low >= v0 - 1e-9 * step && high <= v1 + 1e-9 * step, qPrintable(where));
        }
        if (arrowed)
            QVERIFY2(low < v0 || high > v1, qPrintable(where));

        const int centreRow = static_cast<int>(std::floor(row.y * kDensity));
        if (want.pooled && !interval) {
            // No diamond: a ring about the mean, hollow.
            QVERIFY2(row.numbers.endsWith(QStringLiteral("N = 1, no interval")), qPrintable(where));
            const auto runs = DarkRuns(image, centreRow, left, right);
            QVERIFY2(runs.size() == 2, qPrintable(where));
            QVERIFY2(std::fabs((Middle(runs[0]) + Middle(runs[1])) / 2.0 - drawnX(want.mean)) <= 1.0,
                     qPrintable(where));
            QVERIFY2(runs[1].first - runs[0].second > 3, qPrintable(where));
            continue;
        }
        if (want.pooled) {
            // The diamond is widest on its centre line, from one end of the interval to the other, or to
            // the arrows at the axis' ends.
            const auto runs = DarkRuns(image, centreRow, left, right);
            QVERIFY2(runs.size() == 1, qPrintable(where));
            // A diamond keeps a width of 2 units either side; its thin tips fade over the pixel row by as
            // much as its sides run across in one.
            const double least = 2.0 * kDensity;
            const double from = row.lowArrow ? left : std::min(drawnX(low), drawnX(want.mean) - least);
            const double to = row.highArrow ? right : std::max(drawnX(high), drawnX(want.mean) + least);
            const double tolerance = 2.0 + (to - from) / 2.0 / (row.halfSize * kDensity);
            QVERIFY2(std::fabs(runs[0].first - from) <= tolerance &&
                         std::fabs(runs[0].second + 1 - to) <= tolerance,
                     qPrintable(where + QStringLiteral(": diamond %1..%2, interval %3..%4")
                                            .arg(runs[0].first)
                                            .arg(runs[0].second + 1)
                                            .arg(from)
                                            .arg(to)));
            if (arrowed)
                continue;
            QVERIFY2(std::fabs(Middle(runs[0]) - drawnX(want.mean)) <= 1.0,
                     qPrintable(where + QStringLiteral(": diamond at %1, mean at %2")
                                            .arg(Middle(runs[0]))
                                            .arg(drawnX(want.mean))));
            continue;
        }
        // The square, above its interval line.
        const int above = static_cast<int>(std::floor((row.y - 0.6 * row.halfSize) * kDensity));
        auto runs = DarkRuns(image, above, left, right);
        std::erase_if(runs, [&](const std::pair<int, int> &run) { // arrow heads
            return (row.lowArrow && run.second <= left + 7 * kDensity) ||
                   (row.highArrow && run.first >= right - 7 * kDensity);
        });
        QVERIFY2(runs.size() == 1, qPrintable(where));
        QVERIFY2(
            std::fabs(Middle(runs[0]) - drawnX(want.mean)) <= 1.5,
            qPrintable(
                where +
                QStringLiteral(": square at %1, mean at %2").arg(Middle(runs[0])).arg(drawnX(want.mean))));
        const double square = runs[0].second - runs[0].first + 1;
        // Square areas grow with n.
        if (previousN > 0 && want.n > previousN)
            QVERIFY2(square >= previousSquare - 1, qPrintable(where));
        if (previousN > 0 && want.n < previousN)
            QVERIFY2(square <= previousSquare + 1, qPrintable(where));
        previousSquare = square;
        previousN = want.n;
        // Areas proportional to n, but for the smallest squares, which are enlarged to one size and said
        // to be so in the notes.
        if (!row.enlarged && !reference) {
            reference = {square, want.n};
        } else if (!row.enlarged) {
            // Each side measured to a pixel or so, the reference's error scaled with it.
            const double ratio =
                std::sqrt(static_cast<double>(want.n) / static_cast<double>(reference->second));
            const double proportional = reference->first * ratio;
            QVERIFY2(std::fabs(square - proportional) <= 1.5 * (1.0 + ratio),
                     qPrintable(where +
                                QStringLiteral(": side %1, proportional %2").arg(square).arg(proportional)));
        }
        if (row.enlarged) {
            QVERIFY2(plot.notes().contains(QStringLiteral("square area \u221d n; smallest squares enlarged")),
                     qPrintable(where));
            if (smallest > 0.0)
                QVERIFY2(std::fabs(square - smallest) <= 1.0, qPrintable(where));
            smallest = square;
        }

        // Along the centre line: the interval, or the square alone. An interval narrower than its square
        // crosses it in white, so that it does not read as the square alone.
        const auto line = DarkRuns(image, centreRow, left, right);
        const bool narrow = interval && drawnX(high) - drawnX(low) < square;
        QCOMPARE(row.overMark, narrow);
        if (narrow) {
            QVERIFY2(line.size() == 2, qPrintable(where));
            const int middle = static_cast<int>(std::floor(drawnX(want.mean)));
            QVERIFY2(!Dark(image.pixel(middle, centreRow)), qPrintable(where));
            continue;
        }
        QVERIFY2(line.size() == 1, qPrintable(where));
        if (!interval) {
            QVERIFY2(std::fabs((line[0].second - line[0].first + 1) - square) <= 2, qPrintable(where));
            continue;
        }
        const double from = row.lowArrow ? left : drawnX(low);
        const double to = row.highArrow ? right : drawnX(high);
        QVERIFY2(std::fabs(line[0].first - from) <= 2.0 && std::fabs(line[0].second + 1 - to) <= 2.0,
                 qPrintable(where + QStringLiteral(": line %1..%2, interval %3..%4")
                                        .arg(line[0].first)
                                        .arg(line[0].second + 1)
                                        .arg(from)
                                        .arg(to)));
    }

    // Texts: 7 pt at least at the printed size, inside the picture, clear of the plot and of each other,
    // and drawn.
    const QRectF picture(QPointF(0, 0), plot.size());
    const std::vector<plot::TextBox> &texts = plot.texts();
    QVERIFY(!texts.empty());
    for (std::size_t a = 0; a < texts.size(); ++a) {
        const plot::TextBox &box = texts[a];
        QVERIFY2(box.pixelSize * 72.0 / 96.0 >= 7.0, qPrintable(box.text));
        QVERIFY2(picture.contains(box.rect), qPrintable(box.text));
        QVERIFY2(!box.rect.intersects(area), qPrintable(box.text));
        for (std::size_t b = a + 1; b < texts.size(); ++b)
            QVERIFY2(!box.rect.intersects(texts[b].rect),
                     qPrintable(box.text + QStringLiteral(" / ") + texts[b].text));
        const QRect pixels =
            QRectF(box.rect.topLeft() * kDensity, box.rect.size() * kDensity).toAlignedRect();
        bool inked = false;
        for (int y = pixels.top(); y <= pixels.bottom() && !inked; ++y) {
            for (int x = pixels.left(); x <= pixels.right() && !inked; ++x)
                inked = Dark(image.pixel(x, y));
        }
        QVERIFY2(inked, qPrintable(box.text));
    }
    if (plot.rows().size() > 1)
        QVERIFY(plot.rows()[1].y - plot.rows()[0].y >= 20.0); // rows at least 20 units apart

    // The SVG: Qt loads it, its texts are real text, and it shows what the PNG shows.
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgBytes = svgFile.readAll();
    QSvgRenderer renderer(svgBytes);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBoxF(), picture);
    QStringList svgTexts = SvgTexts(svgBytes);
    for (const plot::TextBox &box : texts)
        QVERIFY2(svgTexts.removeOne(box.text), qPrintable(box.text));
    QVERIFY(svgBytes.contains(R"(font-family="DejaVu Sans, sans-serif")"));
    QVERIFY(!svgBytes.contains(R"(font-family="DejaVu Sans")"));
    QImage fromSvg(image.size(), QImage::Format_RGB32);
    fromSvg.fill(Qt::white);
    {
        QPainter painter(&fromSvg);
        renderer.render(&painter);
    }
    const double svgDifference = UnmatchedShare(image, fromSvg);
    QVERIFY2(svgDifference < 0.01, qPrintable(QString::number(svgDifference)));

    // The PDF: one page of the plot's size, with its text as text, showing what the PNG shows.
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(96 * kDensity), QStringLiteral("-png"),
                    QStringLiteral("-singlefile"), pdf, folder.filePath(QStringLiteral("pdf"))});
    QVERIFY2(pdftoppm.waitForFinished(60000) && pdftoppm.exitCode() == 0, "pdftoppm (poppler-utils) failed");
    QImage fromPdf(folder.filePath(QStringLiteral("pdf.png")));
    QCOMPARE(fromPdf.size(), image.size());
    const double pdfDifference = UnmatchedShare(image, fromPdf.convertToFormat(QImage::Format_RGB32));
    QVERIFY2(pdfDifference < 0.01, qPrintable(QString::number(pdfDifference)));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(60000) && pdftotext.exitCode() == 0);
    const QString pdfText = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const plot::PlotRow &row : rows) {
        for (const QString &word : row.numbers.split(QLatin1Char(' ')))
            QVERIFY2(pdfText.contains(word), qPrintable(row.numbers));
    }
}

// The numbers as --significant writes them and the intervals at --ci's level, as in the table beside it.
void TestForestPlot::followsTheOutputOptions()
{
    std::optional<cli::PlotData> data = Read(QStringLiteral("worked.tsv"), QByteArray());
    QVERIFY(data.has_value());
    QCOMPARE(data->ciLevel, 95.0);
    data->ciLevel = 99;
    const plot::ForestPlot plot(*data, plot::Bars::Confidence,
                                core::FigureFormat(core::RealFormat::Decimals(3), 2));
    QVERIFY2(plot.notes().join(' ').contains(QStringLiteral("\u25c6 pooled mean and 99 % CI (t)")),
             qPrintable(plot.notes().join(' ')));
    const std::vector<plot::PlotRow> &rows = plot.rows();
    QCOMPARE(rows.size(), std::size_t{3});
    // The limits as --significant writes the table's: the written mean ± the written half-width.
    QCOMPARE(rows[1].numbers, QStringLiteral("12.0 [5.5, 18.5]"));
    QCOMPARE(rows[2].numbers, QStringLiteral("11.0 [7.8, 14.2]"));
    // 12 ± t(0.995, 9) · 2, t = 3.249835541 (table value carried to ten digits).
    QVERIFY(std::fabs(rows[1].high - (12.0 + 3.249835541 * 2.0)) < 1e-8);
    QVERIFY(std::fabs(rows[1].low - (12.0 - 3.249835541 * 2.0)) < 1e-8);
}

// The SVG as a journal would print it at a single (8.5 cm) and a double (17.5 cm) column: its width, text
// of 7 pt and lines of 0.5 pt at least, every label there and no two labels alike, the numbers column
// with true minus signs, its decimal points and its n aligned, and the notes.
void TestForestPlot::svgAtWidth_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<double>("widthCm");
    QTest::addColumn<bool>("stacked"); // numbers under the labels
    QTest::addColumn<QStringList>("notes");

    const QString kLegend = QStringLiteral("\u25a0 entry (area \u221d n) \u25c6 pooled mean and 95 % CI (t) "
                                           "\u2506 pooled mean");
    for (const double width : {17.5, 8.5}) {
        const QByteArray cm = QByteArray::number(width);
        const bool stacked = width < 10;
        QTest::addRow("three labelled data sets, %s cm", cm.constData())
            << "three-groups.csv" << QByteArray() << width << stacked << QStringList{kLegend};
        QTest::addRow("labels, narrow and wide intervals, N = 1, %s cm", cm.constData())
            << "marks.csv" << QByteArray() << width << stacked
            << QStringList{kLegend, "square area \u221d n; smallest squares enlarged"};
        // Long labels alike at both ends: what tells them apart is shown.
        QTest::addRow("labels alike but in the middle, %s cm", cm.constData())
            << QString()
            << QByteArray(
                   "label,mean,sem,n\n"
                   "\"Hippocampal CA1 pyramidal neurons in acute slices, line A, recorded at 32 \xc2\xb0"
                   "C, batch of March\",10.2,0.9,12\n"
                   "\"Hippocampal CA1 pyramidal neurons in acute slices, line A, recorded at 32 \xc2\xb0"
                   "C, batch of March\",10.4,0.9,12\n"
                   "\"Hippocampal CA1 pyramidal neurons in acute slices, line B, recorded at 32 \xc2\xb0"
                   "C, batch of March\",11.5,0.7,10\n")
            << width << stacked << QStringList{kLegend};
        QTest::addRow("R export, negative limits, %s cm", cm.constData())
            << "wide.tsv" << QByteArray() << width << stacked
            << QStringList{kLegend, "square area \u221d n; smallest squares enlarged"};
        QTest::addRow("SEMs from SDs, %s cm", cm.constData())
            << QString() << QByteArray("group,mean,sd,n\nA,10.5,2.5,4\nA,12.25,2.25,9\nB,-3.5,1.5,6\n")
            << width << stacked << QStringList{kLegend, "\u2020 SEM from SD and n"};
        QTest::addRow("SEMs from confidence limits, %s cm", cm.constData())
            << QString()
            << QByteArray("Group,Mean,\"Lower 95% CI\",\"Upper 95% "
                          "CI\",N\nA,10.5,6.52,14.48,4\nA,12.25,10.52,13.98,9\n")
            << width << stacked << QStringList{kLegend, "\u2021 SEM from confidence limits"};
        QTest::addRow("values in millionths, %s cm", cm.constData())
            << "small.tsv" << QByteArray() << width << stacked << QStringList{kLegend};
        QTest::addRow("70 labelled entries: the groups' diamonds, %s cm", cm.constData())
            << QString() << LabelledGenerated(7, 10) << width << stacked
            << QStringList{"\u25c6 pooled mean and 95 % CI (t) their 70 entries are too many to draw; pooled "
                           "means only"};
    }
}

void TestForestPlot::svgAtWidth()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, input);
    QFETCH(double, widthCm);
    QFETCH(bool, stacked);
    QFETCH(QStringList, notes);

    const std::optional<cli::PlotData> data = Read(file, input);
    QVERIFY(data.has_value());
    plot::Look look;
    look.widthCm = widthCm;
    const plot::ForestPlot plot(*data, plot::Bars::Confidence,
                                core::FigureFormat(core::RealFormat::Decimals(3), std::nullopt), look);
    QCOMPARE(plot.stacked(), stacked);
    const QByteArray svg = plot::PlotFileBytes(plot::FileFormat::Svg, plot);
    QVERIFY(!svg.isEmpty());

    // The printed width, to within half a millimetre and never wider; the text and the lines at that size.
    QXmlStreamReader reader(svg);
    while (reader.readNext() != QXmlStreamReader::StartElement) {
    }
    QCOMPARE(reader.name(), QLatin1String("svg"));
    QString widthText = reader.attributes().value(QLatin1String("width")).toString();
    QVERIFY(widthText.endsWith(QLatin1String("mm")));
    const double widthMm = widthText.chopped(2).toDouble();
    QVERIFY2(widthMm <= widthCm * 10.0 + 1e-6 && widthMm >= widthCm * 10.0 - 0.5, qPrintable(widthText));
    const double pointsPerUnit = widthMm / 25.4 * 72.0 / plot.size().width();
    const std::vector<SvgText> texts = SvgTextBoxes(svg);
    QVERIFY(!texts.empty());
    for (const SvgText &text : texts)
        QVERIFY2(text.size * pointsPerUnit >= 7.0, qPrintable(text.text + " " + QString::number(text.size)));
    const QRegularExpression strokeWidth(
        QStringLiteral(R"re(stroke="#[0-9a-f]{6}"[^>]*stroke-width="([0-9.]+)")re"));
    int strokes = 0;
    for (auto match = strokeWidth.globalMatch(QString::fromUtf8(svg)); match.hasNext(); ++strokes) {
        const double lineWidth = match.next().captured(1).toDouble();
        QVERIFY2(lineWidth * pointsPerUnit >= 0.5, qPrintable(QString::number(lineWidth)));
    }
    QVERIFY(strokes > 0);

    // Every row's label as shown, each line a text; different labels never shown alike; a dataset's
    // diamond row named after it.
    std::vector<QString> full;
    std::int64_t number = 0;
    for (const cli::PlottedDataset &dataset : data->datasets) {
        ++number;
        std::int64_t entry = 0;
        for (const cli::PlottedEntry &kept : dataset.entries) {
            ++entry;
            full.push_back(kept.label.empty() ? QStringLiteral("%1.%2").arg(number).arg(entry)
                                              : QString::fromStdString(kept.label));
        }
        full.push_back((dataset.label.empty() ? QStringLiteral("Data set %1").arg(number)
                                              : QString::fromStdString(dataset.label)) +
                       QStringLiteral(", pooled"));
    }
    const std::vector<plot::PlotRow> &rows = plot.rows();
    QCOMPARE(rows.size(), full.size());
    QStringList shown;
    for (const SvgText &text : texts)
        shown << text.text;
    for (std::size_t a = 0; a < rows.size(); ++a) {
        for (const QString &line : rows[a].label.split(QLatin1Char('\n')))
            QVERIFY2(shown.contains(line), qPrintable(line));
        if (!rows[a].label.contains(QChar(0x2026))) // not shortened: the whole label
            QCOMPARE(QString(rows[a].label).replace(QLatin1Char('\n'), QLatin1Char(' ')), full[a]);
        if (rows[a].kind == plot::PlotRow::Kind::Pooled)
            QVERIFY2(rows[a].label.endsWith(QLatin1String(", pooled")), qPrintable(rows[a].label));
        for (std::size_t b = a + 1; b < rows.size(); ++b) {
            if (full[a] != full[b])
                QVERIFY2(rows[a].label != rows[b].label, qPrintable(full[a] + " / " + full[b]));
        }
        if (full[a].contains(QLatin1String(", line A,")))
            QVERIFY2(rows[a].label.contains(QLatin1String("line A")), qPrintable(rows[a].label));
    }

    // The numbers column: on each row's line, the mean, "[low," and "high]" (or a remark), then n. Their
    // decimal points line up down the column (after the digits where there is none), as does n's right end.
    const auto point = [](const SvgText &text) {
        qsizetype at = text.text.indexOf(QLatin1Char('.'));
        if (at < 0) {
            at = 0;
            while (at < text.text.size() && !text.text[at].isDigit())
                ++at;
            while (at < text.text.size() && text.text[at].isDigit())
                ++at;
        }
        return text.x + QFontMetricsF(plot::ForestPlot::Font(text.size, text.bold))
                            .horizontalAdvance(text.text.left(at));
    };
    const auto rightEnd = [](const SvgText &text) {
        return text.x +
               QFontMetricsF(plot::ForestPlot::Font(text.size, text.bold)).horizontalAdvance(text.text);
    };
    std::array<std::vector<double>, 3> points; // mean, low, high
    std::vector<double> nEnds;
    int numberLines = 0;
    for (const SvgText &low : texts) {
        const bool interval = low.text.startsWith(QLatin1Char('[')) && low.text.endsWith(QLatin1Char(','));
        const bool remark = low.text.endsWith(QLatin1String("no interval"));
        if (!interval && !remark)
            continue;
        ++numberLines;
        std::vector<const SvgText *> line;
        for (const SvgText &text : texts) {
            if (std::fabs(text.y - low.y) < 0.01)
                line.push_back(&text);
        }
        std::sort(line.begin(), line.end(), [](const SvgText *a, const SvgText *b) { return a->x < b->x; });
        const auto at = std::find(line.begin(), line.end(), &low) - line.begin();
        QVERIFY2(at >= 1 && at + 2 <= static_cast<qsizetype>(line.size()), qPrintable(low.text));
        const SvgText &mean = *line[static_cast<std::size_t>(at - 1)];
        const bool footnote =
            line.back()->text == QStringLiteral("\u2020") || line.back()->text == QStringLiteral("\u2021");
        const SvgText &n = *line[line.size() - (footnote ? 2 : 1)];
        points[0].push_back(point(mean));
        if (interval) {
            const SvgText &high = *line[static_cast<std::size_t>(at + 1)];
            QVERIFY2(high.text.endsWith(QLatin1Char(']')), qPrintable(high.text));
            points[1].push_back(point(low));
            points[2].push_back(point(high));
        }
        nEnds.push_back(rightEnd(n));
        for (const SvgText *piece : line) {
            // True minus signs: no hyphen before a digit.
            QVERIFY2(!QRegularExpression(QStringLiteral("-\\d")).match(piece->text).hasMatch(),
                     qPrintable(piece->text));
            QVERIFY2(piece->text != QLatin1String("0.000"), qPrintable(piece->text));
        }
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+$")).match(n.text).hasMatch(), qPrintable(n.text));
    }
    QCOMPARE(numberLines, static_cast<int>(rows.size()));
    for (const std::vector<double> &column : points) {
        for (const double x : column)
            QVERIFY2(std::fabs(x - column.front()) < 0.01,
                     qPrintable(QStringLiteral("decimal point at %1, not %2").arg(x).arg(column.front())));
    }
    for (const double x : nEnds)
        QVERIFY2(std::fabs(x - nEnds.front()) < 0.01, qPrintable(QStringLiteral("n ends at %1").arg(x)));
    // The heading says what the numbers are.
    QVERIFY(shown.contains(QStringLiteral("Mean [95 % CI (t)]")));

    // The notes, in as many lines as the width needs.
    const QString noteText = plot.notes().join(QLatin1Char(' '));
    for (const QString &note : notes)
        QVERIFY2(noteText.contains(note), qPrintable(noteText));
    for (const QString &line : plot.notes())
        QVERIFY2(shown.contains(line), qPrintable(line));
    // A footnote sign on each entry whose SEM was worked out from an SD (†) or from confidence limits (‡).
    int fromSd = 0;
    int fromLimits = 0;
    for (const cli::PlottedDataset &dataset : data->datasets) {
        for (const cli::PlottedEntry &entry : dataset.entries) {
            fromSd += entry.from == cli::PlottedSem::FromSd;
            fromLimits += entry.from == cli::PlottedSem::FromLimits;
        }
    }
    QCOMPARE(static_cast<int>(shown.count(QStringLiteral("\u2020"))), fromSd);
    QCOMPARE(static_cast<int>(shown.count(QStringLiteral("\u2021"))), fromLimits);
    QCOMPARE(noteText.contains(QStringLiteral("\u2020 SEM from SD and n")), fromSd > 0);
    QCOMPARE(noteText.contains(QStringLiteral("\u2021 SEM from confidence limits")), fromLimits > 0);
}

QTEST_MAIN(TestForestPlot)
#include "tst_forestplot.moc"
