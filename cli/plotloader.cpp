/*
 * Finds the program's folder through /proc/self/exe and opens the plot module from the first of
 * two places that works: the module folder under it, then beside the executable. A library must
 * export plot::kModuleEntry, whose call makes the PlotModule handed back. problem keeps the
 * loader's first message, unless a later library lacks the entry.
 */
#include "cli/plotloader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace cli {

LoadedPlotModule LoadPlotModule()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute())
        return {nullptr, "the program's own folder cannot be found: " + error.message()};
    const std::filesystem::path folder = program.parent_path();
    const std::filesystem::path name(TARVANE_PLOT_MODULE_NAME);
    std::string problem;
    for (const std::filesystem::path &path :
         {(folder / TARVANE_PLOT_MODULE_DIR / name).lexically_normal(), folder / name}) {
        // An absolute path: the dynamic loader opens that file and searches nowhere else.
        void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char *why = ::dlerror();
            if (problem.empty())
                problem = why != nullptr ? why : path.string() + ": cannot be loaded";
            continue;
        }
        void *entry = ::dlsym(module, plot::kModuleEntry);
        if (entry == nullptr) {
            problem = path.string() + ": not the plot module";
            continue;
        }
        plot::ModuleEntry make = nullptr;
        static_assert(sizeof make == sizeof entry);
        // memcpy turns the symbol's object pointer into a function pointer, a conversion a cast
        // does not portably make.
        std::memcpy(&make, &entry, sizeof make);
        // The library is left open, since the module's code lives in it.
        return {std::unique_ptr<plot::PlotModule>(make()), {}};
    }
    return {nullptr, problem};
}

} // namespace cli
