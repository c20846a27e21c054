#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace plumet::LoadableModule {

// A module's table of functions, or why there is none.
struct Loaded {
    const void *table = nullptr;
    std::string error;
};

// Loads one of the program's modules: for a program inside the build tree the
// module built there (`builtAt`), for any other (an installed one) only the
// installed one (`installedAt`), so that an installed program never loads code
// from a build folder. The module's symbols stay its own; its one exported
// function `entry` hands over its table, which `fits` checks against this
// library. `what` names the module in the messages ("The picture analysis
// module"). A loaded module stays for the life of the process.
Loaded load(const std::filesystem::path &builtAt, const std::filesystem::path &installedAt,
            const char *entry, const std::string &what,
            const std::function<bool(const void *table)> &fits);

} // namespace plumet::LoadableModule
