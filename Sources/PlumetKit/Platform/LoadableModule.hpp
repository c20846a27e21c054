#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>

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
// function `entry` hands over its table. `open` gets that function's address,
// calls it as the function type it is (a call through any other type is
// undefined), and gives back the table when it fits this library, null
// otherwise. `what` names the module in the messages ("The picture analysis
// module"). A loaded module stays for the life of the process.
Loaded load(const std::filesystem::path &builtAt, const std::filesystem::path &installedAt,
            const char *entry, const std::string &what,
            const std::function<const void *(void *entryAddress)> &open);

// The `open` of a module whose entry is declared as `Entry`
// (`decltype(&plumet_pdf_table)`) and hands over a table that carries its
// `version` and `size`: the table when both are this library's.
template <class Entry> const void *openTable(void *entryAddress) {
    const auto *table = reinterpret_cast<Entry>(entryAddress)();
    using Table = std::remove_cvref_t<decltype(*table)>;
    bool fits = table && table->version == Table::currentVersion && table->size == sizeof(Table);
    return fits ? table : nullptr;
}

} // namespace plumet::LoadableModule
