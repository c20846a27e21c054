/*
 * Builds each kind of BookIOError through the private constructor, which keeps the kind, the path,
 * the detail and the whole sentence that what() returns. badFile, beyondAnyBook and changed all
 * join the file and the message as "file: message". notABook instead names the folder by its own
 * last name and leaves the detail empty.
 */
#include "Storage/BookIOError.hpp"

namespace plumet {

BookIOError BookIOError::notABook(const std::filesystem::path &folder) {
    // "Fox Story.twik/" names the same folder as "Fox Story.twik".
    std::filesystem::path name =
        folder.has_filename() ? folder.filename() : folder.parent_path().filename();
    // The detail is empty because a notABook message has no file part; the full sentence goes only
    // to the description.
    return BookIOError(Kind::notABook, folder.string(), "",
                       name.string() + " is not a book folder (book.yaml is missing).");
}

BookIOError BookIOError::badFile(std::string file, std::string message) {
    // The description is joined before `file` and `message` are moved into the error, since a
    // moved-from string may be left empty.
    std::string description = file + ": " + message;
    return BookIOError(Kind::badFile, std::move(file), std::move(message), description);
}

BookIOError BookIOError::beyondAnyBook(std::string file, std::string message) {
    std::string description = file + ": " + message;
    return BookIOError(Kind::beyondAnyBook, std::move(file), std::move(message), description);
}

BookIOError BookIOError::changed(std::string file) {
    std::string message = "changed by another program while the book was being saved";
    std::string description = file + ": " + message;
    return BookIOError(Kind::changed, std::move(file), std::move(message), description);
}

} // namespace plumet
