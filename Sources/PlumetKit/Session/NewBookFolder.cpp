#include "Session/NewBookFolder.hpp"

#include "Model/CommandError.hpp"
#include "Storage/BookIO.hpp"

#include <string_view>
#include <vector>

namespace plumet::NewBookFolder {

namespace fs = std::filesystem;

namespace {

// An absolute path without "." and ".." steps or a trailing separator: the
// folder named as the author gave it.
fs::path shown(const fs::path &folder) {
    std::error_code error;
    fs::path path = fs::absolute(folder, error).lexically_normal();
    if (path.filename().empty() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

// The folder where the file system will find it, links followed as far as
// it exists: a link may lead from outside into a book.
fs::path realPlace(const fs::path &folder) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(shown(folder), error);
    return error ? shown(folder) : shown(real);
}

// The folders above a real path that hold a book, nearest first.
std::vector<fs::path> booksAbove(const fs::path &real) {
    std::vector<fs::path> books;
    for (fs::path path = real; !path.empty() && path != path.root_path();) {
        path = path.parent_path();
        if (BookIO::isBook(path))
            books.push_back(path);
    }
    return books;
}

// Whether `path` is a folder of its own (a link to one is not) that holds
// nothing.
bool isEmptyFolder(const fs::path &path) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error)))
        return false;
    bool empty = fs::is_empty(path, error);
    return !error && empty;
}

// The entries of the folder that a new book would write over or into.
std::vector<std::string> inTheWay(const fs::path &folder) {
    std::vector<std::string> found;
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder / BookIO::charactersFile, error)))
        found.emplace_back(BookIO::charactersFile);
    for (std::string_view name : {"images", "pages"}) {
        fs::path path = folder / name;
        if (fs::exists(fs::symlink_status(path, error)) && !isEmptyFolder(path))
            found.emplace_back(name);
    }
    return found;
}

// "a", "a" and "b", "a", "b" and "c".
std::string quotedList(const std::vector<std::string> &names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += "\"" + names[i] + "\"";
    }
    return text;
}

} // namespace

std::optional<std::string> refusal(const fs::path &folder) {
    const std::string name = shown(folder).string();
    if (BookIO::isBook(folder))
        return "The folder " + name + " already holds a book.";
    auto books = booksAbove(realPlace(folder));
    if (!books.empty())
        return "The folder " + name + " is inside the book " + books.front().string() +
               ". Choose a folder outside it.";
    auto found = inTheWay(folder);
    if (!found.empty())
        return "The folder " + name + " already holds " + quotedList(found) +
               ", which a new book would write over. Choose an empty folder.";
    return std::nullopt;
}

void refuse(const fs::path &folder) {
    if (auto why = refusal(folder))
        throw CommandError(*why);
}

fs::path outsideBooks(const fs::path &folder) {
    const fs::path real = realPlace(folder);
    auto books = booksAbove(real);
    if (BookIO::isBook(real))
        books.insert(books.begin(), real);
    if (books.empty())
        return folder;
    return books.back().parent_path();
}

} // namespace plumet::NewBookFolder
