// The plot module's one entry: what the command line loads for --plot (see plotdata/plotrequest.h).
#include "plot/plotfile.h"
#include "plotdata/plotrequest.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace {

// Holds the plotting application object, so it lives exactly as long as this module object does.
class Module final : public plot::PlotModule
{
public:
    void startApplication(int &argc, char **argv) override
    {
        // Kept in m_application so that it outlives every writer this module makes; argc and argv
        // are passed on by reference because the application object takes them that way.
        m_application = plot::MakePlottingApplication(argc, argv);
    }

    std::unique_ptr<cli::PlotWriter> writer(const plot::PlotRequest &request) override
    {
        // Fields the request leaves unset keep Look's own defaults.
        plot::Look look;
        if (request.widthCm)
            look.widthCm = *request.widthCm;
        if (request.title)
            look.title = QString::fromStdString(*request.title);
        QStringList inputs;
        for (const std::string &input : request.inputs)
            inputs << QString::fromStdString(input);
        return std::make_unique<plot::PlotFileWriter>(QString::fromStdString(request.path), request.format,
                                                      request.bars, std::move(look), std::move(inputs));
    }

private:
    std::unique_ptr<QCoreApplication> m_application;
};

} // namespace

// C linkage keeps this name unmangled, so the loader can find it by kModuleEntry.
extern "C" Q_DECL_EXPORT plot::PlotModule *tarvane_plot_module()
{
    return new Module;
}
