// The store's book folder: a book that leaves it while its window is open
// (moved, renamed, deleted in a file manager or a terminal), the words typed
// meanwhile held in the window, and the book found again at its new place.
#include "Store/BookStore.hpp"

#include "Desktop/QtText.hpp"
#include "Store/Background.hpp"

#include "Model/LanguageNames.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/BookIOError.hpp"

#include <algorithm>

namespace plumet {

namespace fs = std::filesystem;

// Every road that writes asks first: a book whose folder went would be
// written to a folder made anew at its old path, or into another book put
// there, and the author's words would go where nobody looks for them.
bool BookStore::inItsFolder() {
    if (session_.isInItsFolder()) {
        if (away_) {
            // Moved back: what was typed meanwhile goes in now.
            ChangeBatch batch(*this);
            publish(away_, std::nullopt, Change::away);
            saveHeldTexts();
        }
        return true;
    }
    if (!away_)
        publish(away_, session_.root(), Change::away);
    return false;
}

std::string BookStore::awayFrom(const fs::path &folder) {
    return "This book is no longer in \u201c" + folder.filename().string() + "\u201d, in " +
           folder.parent_path().string() +
           ", where it was opened: it was moved, renamed or deleted.";
}

std::string BookStore::awayMessage() const {
    return awayFrom(session_.root()) +
           " Nothing was changed. Find the book at its new place to go on.";
}

void BookStore::holdText(const PendingText &pending) {
    auto same = [&](const PendingText &held) {
        return held.pageID == pending.pageID && held.blockID == pending.blockID &&
               held.lang == pending.lang;
    };
    // The first hold knows what the author began typing over.
    if (std::none_of(held_.begin(), held_.end(), same))
        held_.push_back(pending);
}

// Each text typed while the book was away becomes its version, on the book
// as its folder holds it now.
void BookStore::saveHeldTexts() {
    ChangeBatch batch(*this);
    // Each save ends the draft: the text being typed goes with the others.
    if (pendingText_) {
        holdText(*pendingText_);
        pendingText_.reset();
        textTimer_.stop();
    }
    std::vector<std::pair<PendingText, std::string>> texts;
    for (const PendingText &held : std::exchange(held_, {})) {
        const Page *page = draft_ ? draft_->pages.get(held.pageID) : nullptr;
        const TextBlock *block = page ? page->block(held.blockID) : nullptr;
        const std::string *text = block ? block->text.get(held.lang) : nullptr;
        if (text)
            texts.emplace_back(held, *text);
    }
    for (const auto &[held, text] : texts)
        saveText(held, text);
}

std::vector<std::string> BookStore::textsHeld() const {
    std::vector<PendingText> texts = held_;
    if (pendingText_ && away_)
        texts.push_back(*pendingText_);
    std::vector<std::string> names;
    for (const PendingText &text : texts) {
        std::string name = "page " + std::to_string(shown().number(text.pageID).value_or(0)) +
                           "'s " + LanguageNames::name(text.lang) + " text";
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    return names;
}

bool BookStore::findBook(const fs::path &folder) {
    ChangeBatch batch(*this);
    // Typed text waits for the book with the rest.
    commitPendingText();
    if (inItsFolder())
        return true;
    std::string named = "\u201c" + folder.filename().string() + "\u201d";
    if (!BookIO::isBook(folder)) {
        tell(BookIOError::notABook(folder).what());
        return false;
    }
    if (!mark_) {
        tell("This book's history has no first version to know it by, so no folder can be taken "
             "for it. Close this window and open the book from its new place.");
        return false;
    }
    // A history that cannot be read may well be this book's: it is not
    // taken for another's.
    std::optional<BookMark> there;
    try {
        there = BookMark::in(folder);
    } catch (...) {
        tell("The history in " + named +
             " cannot be read, so it cannot be told whether this book is there. " +
             Background::messageOf(std::current_exception()));
        return false;
    }
    if (there != mark_) {
        tell(named + " holds another book, not this one: its history does not begin where this "
                     "book's does. Choose the folder this book was moved to.");
        return false;
    }
    try {
        BookSession found(folder);
        session_ = std::move(found);
    } catch (...) {
        tell(Background::messageOf(std::current_exception()));
        return false;
    }
    // The book goes on at its new place: its conversation and view mode are
    // kept for that folder, and the views show the book as it holds it.
    publish(away_, std::nullopt, Change::away);
    chatOwner_ = ChatFile::owner(session_.root(), mark_);
    keepChat();
    setViewMode(viewMode_);
    refresh();
    fixSelection();
    saveHeldTexts();
    if (draft_ && !pendingText_)
        publish(draft_, std::nullopt, Change::draft);
    return true;
}

} // namespace plumet
