#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plumet {

// Read-only access to the files of one version of a book folder: the folder
// itself (`FolderSource`) or a past version kept by a history back end.
// Paths are relative to the book folder and use "/" as separator.
class BookSource {
  public:
    virtual ~BookSource() = default;

    // The bytes of the file, or absent when this version has no such file or
    // it cannot be read. A past version's source throws CommandError for a
    // version its history refuses to read (VersionRefused).
    virtual std::optional<std::string> data(const std::string &path) const = 0;

    // The bare names of the entries directly inside the folder, in any order;
    // empty when the folder is missing or cannot be read. Never fails.
    virtual std::vector<std::string> list(const std::string &path) const = 0;
};

} // namespace plumet
