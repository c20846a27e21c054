#include "Platform/Vision/VisionLibrary.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace plumet::Vision::VisionLibrary {

namespace fs = std::filesystem;

namespace {

struct ModuleCloser {
    void operator()(void *handle) const { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, ModuleCloser>;

struct Loaded {
    ModuleHandle handle;
    const VisionTable *table = nullptr;
    std::string error;
};

} // namespace

// A program inside the build tree takes the module built beside it, any
// other (an installed one) the installed module only: an installed program
// never loads code from a build folder.
static fs::path modulePath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    fs::path buildDir = fs::weakly_canonical(PLUMET_BUILD_DIR, ec);
    fs::path inside = self.lexically_relative(buildDir);
    bool inBuildTree = !ec && !inside.empty() && *inside.begin() != "..";
    return inBuildTree ? fs::path(PLUMET_VISION_BUILD_PATH) : fs::path(PLUMET_VISION_INSTALL_PATH);
}

static Loaded load() {
    Loaded loaded;
    fs::path path = modulePath();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        loaded.error =
            "The picture analysis module " + path.string() + " is missing. Reinstall the program.";
        return loaded;
    }
    // Local: OpenCV's and Tesseract's symbols stay the module's own.
    ModuleHandle handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char *why = dlerror();
        loaded.error = "The picture analysis module " + path.string() +
                       " could not be loaded: " + (why ? why : "unknown error");
        return loaded;
    }
    using Entry = const VisionTable *(*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle.get(), "plumet_vision_table"));
    const VisionTable *table = entry ? entry() : nullptr;
    if (!table || table->version != VisionTable::currentVersion ||
        table->size != sizeof(VisionTable)) {
        loaded.error = "The picture analysis module " + path.string() +
                       " does not belong to this version of the program.";
        return loaded;
    }
    loaded.handle = std::move(handle);
    loaded.table = table;
    return loaded;
}

const VisionTable &functions() {
    // Kept for the whole process: the module's engines live until exit.
    static Loaded *loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { loaded = new Loaded(load()); });
    if (!loaded->table)
        throw VisionLibraryError(loaded->error);
    return *loaded->table;
}

} // namespace plumet::Vision::VisionLibrary
