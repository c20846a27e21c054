/*
 * Loads the vision module once per process and hands out its table of functions, through which the
 * Vision wrappers reach saliency, foreground and text recognition.
 */
#include "Platform/Vision/VisionLibrary.hpp"

#include "Platform/LoadableModule.hpp"

#include <mutex>

namespace plumet::Vision::VisionLibrary {

const VisionTable &functions() {
    static LoadableModule::Loaded loaded;
    static std::once_flag once;
    // call_once makes concurrent first callers wait for one load; a load that returns without a
    // table is kept, so each later call throws the same error instead of trying again.
    std::call_once(once, [] {
        loaded = LoadableModule::load(PLUMET_VISION_BUILD_PATH, PLUMET_VISION_INSTALL_PATH,
                                      "plumet_vision_table", "The picture analysis module",
                                      LoadableModule::openTable<decltype(&plumet_vision_table)>);
    });
    if (!loaded.table)
        throw VisionLibraryError(loaded.error);
    return *static_cast<const VisionTable *>(loaded.table);
}

} // namespace plumet::Vision::VisionLibrary
