#pragma once

#include <filesystem>
#include <memory>

namespace plumet {

// A folder held open: the folder itself wherever it is moved or renamed
// to, and never another made at the path it was opened by (while it is
// held, the file system gives its number to no other folder). `path` names
// it through this process's open files, so that code written for paths
// works inside it; a file made there after the folder was deleted is
// refused. That path is this process's alone and names the folder only as
// long as the handle lives (afterwards it may name whatever the process
// opens next): it is never kept beyond the handle, nor given to a child
// process. Holding a folder keeps its number from every folder made after
// it, so a folder is held only while work inside it runs.
// Implemented over the system's file calls in Platform/FolderHandle.cpp.
class FolderHandle {
  public:
    // The folder at `folder`, a link followed to its end; null when there is
    // none or it cannot be opened.
    static std::shared_ptr<const FolderHandle> open(const std::filesystem::path &folder);

    // Takes over `descriptor`, open on a folder.
    explicit FolderHandle(int descriptor);
    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    const std::filesystem::path &path() const noexcept { return path_; }

    // Whether `folder` names this folder now.
    bool isAt(const std::filesystem::path &folder) const;

  private:
    int descriptor_;
    std::filesystem::path path_;
};

} // namespace plumet
