#pragma once

#include "Storage/BookIO.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace plumet {

// What a failed import takes away: what it made, and only that. Made under
// the folder's writer lock before the import writes anything, once the
// folder is known to hold none of a book's files, it notes which of the
// book's folders are missing; the import then tells it the pictures it
// created and the files its save writes. A file that another program put
// beside the book's files meanwhile, even where the import would have
// written, is never removed: the pictures are created only where nothing
// stood, and a saved file goes only while it holds what the save wrote.
// Only a history the import started and the analyses' cache are the
// import's as a whole. A history that was there is kept whole, whatever the
// import added to it: part of a version taken out of it would leave it
// damaged.
class ImportCleanup {
  public:
    explicit ImportCleanup(const std::filesystem::path &folder);
    ~ImportCleanup();
    ImportCleanup(const ImportCleanup &) = delete;
    ImportCleanup &operator=(const ImportCleanup &) = delete;

    // The picture files the import created, book-relative.
    std::vector<std::string> pictures;
    // What the import's save writes, as `BookIO::changes` found it.
    std::vector<BookIO::FileChange> saved;

    // Removes the pictures, the files the save made, what was added to the
    // analyses' cache, a history the import started, and then each of the
    // book's folders that it made and that is empty. What cannot be removed
    // stays. Never throws.
    void takeAway() const noexcept;

  private:
    std::filesystem::path folder_;
    // Of the book's folders ("images", "pages", ".cache" and the two
    // histories' folders), those that were missing.
    std::vector<std::string> missing_;
    // The folders the import adds to as a whole, each by its name with what
    // it held: ".cache" when it was a folder of its own or missing (the
    // analyses of the import's pictures are all the import adds there), and
    // each history's folder that was missing (it held nothing).
    struct AddedTo;
    std::vector<AddedTo> addedTo_;
};

} // namespace plumet
