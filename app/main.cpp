#include "app/app.h"
#include "cli/commandline.h"
#include "commands/toolkitoptions.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

int main(int argc, char **argv)
{
    // "tarvane combine ..." and the like run without windows, and without a display.
    if (cli::WantsCommandLine(argc, argv))
        return cli::RunCommandLine(argc, argv);

    // Without a display Qt would abort with advice to reinstall; say what is wrong and what works instead.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const std::string missing = cli::MissingDisplayMessage(
        arguments, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
    if (!missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }

    App app(argc, argv);
    app.Start();
    return app.exec();
}
