#pragma once

#include "Desktop/DesktopService.hpp"

#include <filesystem>

namespace plumet {

// The desktop's file manager.
class FileManager {
  public:
    virtual ~FileManager() = default;
    // Opens a file manager window with the item selected; when no file
    // manager can be started, the author is told in an alert what to install.
    virtual void showItem(const std::filesystem::path &item) = 0;
};

template <> FileManager &Desktop::systemService<FileManager>();

} // namespace plumet
