#pragma once

#include "Base/FileStamp.hpp"
#include "History/Git/Received/GitSettings.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace plumet {

// A file of the book folder that the next version holds, as a walk found it.
struct ScannedFile {
    FileStamp stamp;
    bool executable = false; // its owner may run it

    bool operator==(const ScannedFile &) const = default;
};

// Which files of the book folder a version holds, found by Talewick itself:
// every regular file at a book path (VersionFiles::isBookPath, names of
// UTF-8) that git's ignore rules (IgnoreRules, from the folder's
// ".gitignore" files, the repository's "info/exclude" and the author's
// excludes file) do not leave out. The book's own files (`forced`) are held
// whatever the rules say. A folder that holds a ".git" is a repository of its
// own, as git takes it: nothing in it is held, and nothing in it is looked
// at. Links, FIFOs, devices and sockets are never opened and never held; nor
// is a file larger than any of its kind (VersionFiles::isRecordable), which no
// version could give back. A folder that cannot be read, or lies deeper than
// any walk goes, is passed over, as git passes over one it cannot open: what
// it holds is unseen, not gone (VersionFiles::shownGone).
namespace FolderScan {

// Throws CommandError naming the file for ignore rules larger than any book
// has (IgnoreRules::mostPatterns, GitSettings::largestFile).
std::map<std::string, ScannedFile> scan(const std::filesystem::path &root,
                                        const GitSettings &settings,
                                        const std::vector<std::string> &forced);

} // namespace FolderScan

} // namespace plumet
