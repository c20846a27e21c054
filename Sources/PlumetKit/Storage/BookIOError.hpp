#pragma once

#include "Base/MessageError.hpp"

#include <filesystem>
#include <string>

namespace plumet {

// The error of reading a book folder. `what()` is the message shown to the
// author:
// - notABook: "<folder name> is not a book folder (book.yaml is missing)."
// - badFile: "<file relative to the book folder>: <message>", where the
//   message is "missing", "not a map", "not UTF-8" or the YAML loader's
//   description of a parse error.
// - changed: "<file relative to the book folder>: changed by another program
//   while the book was being saved", when a writer finds that a file it is
//   about to replace or remove no longer holds what it read.
// - beyondAnyBook: "<file relative to the book folder>: <message>", a folder
//   holding more pages or text than any picture book (BookIO::mostPages).
class BookIOError : public MessageError {
  public:
    enum class Kind { notABook, badFile, changed, beyondAnyBook };

    static BookIOError notABook(const std::filesystem::path &folder);
    static BookIOError badFile(std::string file, std::string message);
    static BookIOError changed(std::string file);
    static BookIOError beyondAnyBook(std::string file, std::string message);

    Kind kind() const noexcept { return kind_; }
    // notABook: the folder's path; the others: the file name relative to
    // the book folder.
    const std::string &path() const noexcept { return path_; }
    // The message after the file name; empty for notABook.
    const std::string &detail() const noexcept { return detail_; }

  private:
    BookIOError(Kind kind, std::string path, std::string detail, std::string description)
        : MessageError(std::move(description)), kind_(kind), path_(std::move(path)),
          detail_(std::move(detail)) {}

    Kind kind_;
    std::string path_;
    std::string detail_;
};

} // namespace plumet
