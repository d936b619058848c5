#include "app/app.h"
#include "cli/commandline.h"

int main(int argc, char **argv)
{
    // "tarvane combine ..." and the like run without windows, and without a display.
    if (cli::WantsCommandLine(argc, argv))
        return cli::RunCommandLine(argc, argv);

    App app(argc, argv);
    app.Start();
    return app.exec();
}
