#pragma once

#include <filesystem>
#include <string_view>

namespace plumet {

// A fresh owner-only folder "<prefix><UUID>" in the system's temporary
// folder, removed with everything in it when the object goes, however the
// work in it ends. Throws std::system_error when it cannot be made.
class WorkFolder {
  public:
    explicit WorkFolder(std::string_view prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace plumet
