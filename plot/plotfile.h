#pragma once

// Writes the forest plot of the combine command's data to a file, as SVG, PDF or PNG by its extension.

#include "core/numbertext.h"
#include "plot/forestplot.h"
#include "plotdata/plotdata.h"
#include "plotdata/plotrequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QCoreApplication;

namespace plot {

// Up to this many entries the plot shows each of them; beyond, only the datasets' diamonds.
inline constexpr std::int64_t kEntriesShownAtMost = 60;
// A plot of more datasets would be over 12000 units high: its PNG, held in memory and painted at most
// 20000 pixels high, would fall below 1.7 pixels a unit.
inline constexpr std::int64_t kDatasetsAtMost = 600;
inline constexpr double kPngDotsPerInch = 300.0;
// The plot's file in memory; empty when it cannot be painted.
QByteArray PlotFileBytes(FileFormat format, const ForestPlot &plot);

// Writes the plot to `path` with FileWriter (ui/): whole or not at all, never over a pipe, device or
// socket. Returns "" or the reason.
QString WritePlotFile(const QString &path, FileFormat format, const ForestPlot &plot);

// The plot of --plot: drawn in memory, and the file checked, when the combine command has read
// everything; written once the output is out.
class PlotFileWriter final : public cli::PlotWriter
{
public:
    // `inputs`: the files the run reads, which the plot must not replace.
    PlotFileWriter(QString path, FileFormat format, Bars bars, Look look, QStringList inputs);
    std::int64_t entriesShownAtMost() const override { return kEntriesShownAtMost; }
    std::int64_t datasetsAtMost() const override { return kDatasetsAtMost; }
    std::string name() const override;
    std::string draw(const cli::PlotData &data, const core::FigureFormat &figures) override;
    std::string write() override;

private:
    std::string failure(const std::string &reason) const;

    QString m_path;
    FileFormat m_format;
    Bars m_bars;
    Look m_look;
    QStringList m_inputs;
    QByteArray m_bytes;
};

// The application object of a command line that plots: painting text needs QGuiApplication and its
// fonts, and the offscreen platform gives them without a display.
std::unique_ptr<QCoreApplication> MakePlottingApplication(int &argc, char **argv);

} // namespace plot
