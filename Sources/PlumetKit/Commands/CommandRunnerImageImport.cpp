// How a picture file named in a command reaches the book's "images" folder.
#include "Commands/CommandRunner.hpp"

#include "Base/HomeFolder.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileCopy.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <string>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

// Where the file named in a command is: the path as written when it is
// absolute or starts at home, else inside the book folder; failing that, in
// the current directory. Only a regular file counts as found.
static std::optional<fs::path> locate(const std::string &path, const fs::path &root) {
    bool fromTop = path.starts_with('/') || path.starts_with('~');
    fs::path candidate = fromTop ? fs::path(HomeFolder::expandTilde(path)) : root / path;
    if (FileCopy::isRegularFile(candidate))
        return candidate;
    if (path.starts_with('/'))
        return std::nullopt;
    std::error_code error;
    fs::path here = fs::current_path(error);
    if (error)
        return std::nullopt;
    candidate = (here / path).lexically_normal();
    if (FileCopy::isRegularFile(candidate))
        return candidate;
    return std::nullopt;
}

static fs::path standardized(const fs::path &path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

static std::string withHyphens(std::string name) {
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

// The n-th name tried for a copy of `fileName`: its name itself first, then
// its stem, "-", n and its extension.
static std::string copyName(const fs::path &fileName, int n) {
    if (n == 1)
        return withHyphens(fileName.string());
    return withHyphens(fileName.stem().string()) + "-" + std::to_string(n) +
           fileName.extension().string();
}

// Copies the picture to its new name in "images"; a copy that fails says
// which picture it was and why, in the book's words: the file system's own
// text puts its reason before the source's path, which reads as if the
// picture's disk were full rather than the book's.
static FileCopy::Outcome copyIn(const fs::path &file, const fs::path &root, const std::string &name,
                                const std::optional<fs::path> &temporaries) {
    try {
        return FileCopy::copyNew(file, root / "images" / name, temporaries);
    } catch (const fs::filesystem_error &error) {
        throw CommandError("Cannot copy the picture " + file.string() + " to images/" + name +
                           " in the book: " + error.code().message() + ".");
    }
}

std::string CommandRunner::importImage(std::string_view written) const {
    std::string path(written);
    auto noFile = [&] { return CommandError("No picture file " + path + "."); };

    std::optional<fs::path> found = locate(path, root);
    // What an AI reply names is read from its real place, once that is known
    // to be inside the book.
    std::optional<fs::path> file = found;
    if (found && origin == CommandOrigin::ai)
        file = BookPaths::realPlaceInside(root, *found);
    if (!file)
        throw noFile();

    fs::path images = root / "images";
    fs::path fileName = found->filename();
    auto placed = [&](std::string place) {
        if (resolved)
            resolved(written, place);
        return place;
    };
    if (standardized(found->parent_path()) == standardized(images))
        return placed("images/" + fileName.string());

    BookPaths::refuseLinkOut(root, "images");
    fs::create_directories(images);
    for (int n = 1;; ++n) {
        std::string name = copyName(fileName, n);
        // Only a name that nothing has is offered to the holder: what it
        // notes as a copy must never be a file that was there before.
        std::error_code error;
        if (fs::exists(fs::symlink_status(images / name, error)))
            continue;
        if (beforeCopyingIn)
            beforeCopyingIn("images/" + name, *file);
        switch (copyIn(*file, root, name, copyTemporaries)) {
        case FileCopy::Outcome::copied:
            return placed("images/" + name);
        case FileCopy::Outcome::targetTaken:
            continue;
        case FileCopy::Outcome::notRegular:
            throw noFile();
        }
    }
}

} // namespace plumet
