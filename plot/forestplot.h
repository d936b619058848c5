#pragma once

// The forest plot of the combine command's data: one row per entry (a square at its mean, area
// proportional to n, and its interval), after each dataset a diamond for its pooled mean and interval,
// the numbers at the right as the output writes them, and an axis of round values below. The layout is
// worked out once, in units of 1/96 inch, and kept, so that one painting routine draws it on any device
// (SVG, PDF, PNG) and tests can read where everything went.

#include "cli/commands.h"
#include "core/numbertext.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

namespace plot {

enum class Bars {
    Confidence, // mean ± t(1 - (1 - level) / 2, n - 1) · SEM, at the data's level (95 % by default)
    Sem,        // mean ± SEM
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
    QString label;   // left column; empty for a pooled row
    QString numbers; // right column
};

class ForestPlot
{
public:
    // Only the datasets' diamonds are drawn when the entries were not kept.
    ForestPlot(const cli::PlotData &data, Bars bars, const core::FigureFormat &figures);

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

    static QFont Font(double pixelSize, bool bold = false);

private:
    double xOf(double value) const;
    void layOutAxis();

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
    QSizeF m_size;
};

} // namespace plot
