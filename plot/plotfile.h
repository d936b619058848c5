#pragma once

// Writes the forest plot of the combine command's data to a file, as SVG, PDF or PNG by its extension.

#include "cli/commands.h"
#include "core/numbertext.h"
#include "plot/forestplot.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QCoreApplication;

namespace plot {

enum class FileFormat { Svg, Pdf, Png };

// Up to this many entries the plot shows each of them; beyond, only the datasets' diamonds.
inline constexpr std::int64_t kEntriesShownAtMost = 60;
// A plot of more datasets would be a PNG over 26000 pixels high; Qt's painting stops near 32767.
inline constexpr std::int64_t kDatasetsAtMost = 600;

// ".svg", ".pdf" or ".png" in any case; nullopt for any other name.
std::optional<FileFormat> FileFormatOf(const QString &path);

// Writes the plot to a new file next to `path` that replaces it only once complete, so that a failed
// write leaves nothing behind and an existing file as it was. Returns "" or the reason.
QString WritePlotFile(const QString &path, FileFormat format, const ForestPlot &plot);

// The plot of --plot: draws and writes it when the combine command has read everything.
class PlotFileWriter final : public cli::PlotWriter
{
public:
    PlotFileWriter(QString path, FileFormat format, Bars bars);
    std::int64_t entriesShownAtMost() const override { return kEntriesShownAtMost; }
    std::int64_t datasetsAtMost() const override { return kDatasetsAtMost; }
    std::string name() const override;
    std::string write(const cli::PlotData &data, const core::FigureFormat &figures) override;

private:
    QString m_path;
    FileFormat m_format;
    Bars m_bars;
};

// The application object of a command line that plots: painting text needs QGuiApplication and its
// fonts, and the offscreen platform gives them without a display.
std::unique_ptr<QCoreApplication> MakePlottingApplication(int &argc, char **argv);

} // namespace plot
