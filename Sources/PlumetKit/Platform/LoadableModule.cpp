/*
 * Chooses the module path by where the running program lives, opens it with dlopen, looks up its
 * entry symbol and lets the caller's `open` check the table that entry returns. Every failure
 * leaves `table` null with a sentence naming the module and its path; on success the module stays
 * open for the rest of the process.
 */
#include "Platform/LoadableModule.hpp"

#include <dlfcn.h>

#include <memory>
#include <system_error>

namespace plumet::LoadableModule {

namespace fs = std::filesystem;

namespace {
struct ModuleCloser {
    void operator()(void *handle) const { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, ModuleCloser>;
} // namespace

// True only when the executable's path, read from /proc/self/exe, lies under the build directory,
// so that relative to it the path does not start with "..". An empty relative path counts as
// outside too.
static bool inBuildTree() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    fs::path buildDir = fs::weakly_canonical(PLUMET_BUILD_DIR, ec);
    fs::path inside = self.lexically_relative(buildDir);
    return !ec && !inside.empty() && *inside.begin() != "..";
}

Loaded load(const fs::path &builtAt, const fs::path &installedAt, const char *entry,
            const std::string &what, const std::function<const void *(void *entryAddress)> &open) {
    Loaded loaded;
    fs::path path = inBuildTree() ? builtAt : installedAt;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        loaded.error = what + " " + path.string() + " is missing. Reinstall the program.";
        return loaded;
    }
    // Local: the module's libraries' symbols stay the module's own.
    ModuleHandle handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char *why = dlerror();
        loaded.error =
            what + " " + path.string() + " could not be loaded: " + (why ? why : "unknown error");
        return loaded;
    }
    void *address = dlsym(handle.get(), entry);
    // The entry is called only through `open`, which knows its real type; a missing symbol and a
    // table that does not fit both end in the same message.
    const void *table = address ? open(address) : nullptr;
    if (!table) {
        loaded.error =
            what + " " + path.string() + " does not belong to this version of the program.";
        return loaded;
    }
    // Kept for the whole process: what the module made lives until exit.
    handle.release();
    loaded.table = table;
    return loaded;
}

} // namespace plumet::LoadableModule
