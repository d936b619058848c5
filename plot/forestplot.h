#pragma once

// The forest plot of the combine command's data: one row per entry (a square at its mean, area
// proportional to n above a smallest size, and its interval), after each dataset a diamond for its pooled
// mean and interval on a row named after the dataset, the numbers that are drawn (mean and limits, or mean
// ± SEM) with n in a column of its own, an axis of round values, and a note saying what the marks are. The
// layout is worked out once for the width asked for, in units of 1/96 inch, and kept, so that one painting
// routine draws it on any device (SVG, PDF, PNG) and tests can read where everything went. Where the
// columns side by side would leave the plot too little room, each row's numbers go under its label.

#include "core/numbertext.h"
#include "plotdata/plotdata.h"
#include "plotdata/plotrequest.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace plot {

// What the plot looks like apart from the data.
struct Look
{
    double widthCm = 17.5; // a double column; 8.5 is a single one
    // Nothing: the inputs' names; "": no title line.
    std::optional<QString> title;
};

struct Tick
{
    double value = 0.0;
    double x = 0.0;
    QString text;
};

struct TextBox
{
    QRectF rect; // the box the text is drawn in: its advance by the font's ascent plus descent
    QString text;
    double pixelSize = 0.0;
    bool bold = false;
};

struct PlotRow
{
    enum class Kind { Entry, Pooled };
    Kind kind = Kind::Entry;
    double y = 0.0; // the row's centre line
    double mean = 0.0;
    double low = 0.0; // the interval's ends; not a number when there is none (n = 1, or N = 1)
    double high = 0.0;
    double halfSize = 0.0; // half the square's side, or half the diamond's height
    bool lowArrow = false; // the interval reaches past the axis on that side
    bool highArrow = false;
    bool enlarged = false; // the square is drawn at the smallest size, larger than its n asks
    bool overMark = false; // the interval is narrower than the square: drawn across it in white
    QString label;   // as shown, its lines joined by "\n": the entry's, or its dataset's with ", pooled"
    QString numbers; // mean [low, high] or mean ± SEM, as shown in the numbers column
    QString n;       // n, or N on a pooled row
};

class ForestPlot
{
public:
    // Only the datasets' diamonds are drawn when the entries were not kept.
    ForestPlot(const cli::PlotData &data, Bars bars, const core::FigureFormat &figures,
               const Look &look = {});

    // Whole units of 1/96 inch.
    QSizeF size() const { return m_size; }
    void paint(QPainter &painter) const;

    QString title() const { return m_title; }
    bool entriesShown() const { return m_entriesShown; }
    const std::vector<PlotRow> &rows() const { return m_rows; }
    const std::vector<Tick> &ticks() const { return m_ticks; }
    const std::vector<TextBox> &texts() const { return m_texts; }
    QRectF plotArea() const { return m_plotArea; } // left and right ends of the axis; rows' top to axis
    double axisY() const { return m_axisY; }
    // The ticks' texts are the values divided by ten to this power (the axis title says "×10⁻⁶").
    int axisPower() const { return m_axisPower; }
    // Each row's numbers under its label rather than in columns of their own.
    bool stacked() const { return m_stacked; }
    QStringList notes() const { return m_notes; }

    static QFont Font(double pixelSize, bool bold = false);

private:
    double xOf(double value) const;
    void layOutAxis(double plotWidth);

    QString m_title;
    bool m_entriesShown = true;
    std::vector<PlotRow> m_rows;
    std::vector<Tick> m_ticks;
    std::vector<TextBox> m_texts;
    struct PooledLine
    {
        double x; // a value until the layout is done, then a place
        double top;
        double bottom;
    };
    std::vector<PooledLine> m_pooledLines; // at each dataset's pooled mean, across its rows
    QRectF m_plotArea;
    double m_axisY = 0.0;
    double m_axisLow = 0.0;
    double m_axisHigh = 1.0;
    int m_axisPower = 0;
    bool m_stacked = false;
    QStringList m_notes;
    QSizeF m_size;
};

} // namespace plot
