// The store's edits: scripts and commands run through the session, whole
// books committed, undo, redo and going back, and the two live edits shown
// before they are committed (a dragged text place, typed text).
#include "Store/BookStore.hpp"

#include "Desktop/Beeper.hpp"
#include "Desktop/QtText.hpp"
#include "Store/Background.hpp"

#include "Base/Numbers.hpp"
#include "Model/LanguageNames.hpp"

#include <filesystem>

namespace plumet {

namespace fs = std::filesystem;

std::string BookStore::pageName(const std::string &pageID) const {
    return "Page " + std::to_string(book_.number(pageID).value_or(0));
}

void BookStore::fail(std::exception_ptr error) {
    publish(lastError_, Background::messageOf(error), &BookStore::lastErrorChanged);
}

ParsedCommand BookStore::command(std::string verb, std::vector<std::string> args,
                                 std::optional<std::string> body) {
    ParsedCommand made{.verb = std::move(verb), .args = std::move(args), .body = std::move(body)};
    made.source = made.verb;
    for (const std::string &arg : made.args)
        made.source += " " + arg;
    return made;
}

// ---- Scripts and commands ----

template <class Operation>
bool BookStore::runInSession(const Operation &operation, const std::optional<std::string> &lang) {
    commitPendingText();
    try {
        operation(lang.value_or(lang_));
    } catch (...) {
        fail(std::current_exception());
        publish(draft_, std::nullopt, &BookStore::draftChanged);
        return false;
    }
    publish(draft_, std::nullopt, &BookStore::draftChanged);
    refresh();
    if (selection_ && !book_.pages.get(*selection_))
        publish(selection_, book_.order.empty() ? std::nullopt : std::optional(book_.order.front()),
                &BookStore::selectionChanged);
    return true;
}

bool BookStore::run(std::string_view script, const std::optional<std::string> &message,
                    const std::optional<std::string> &lang) {
    return runInSession(
        [&](const std::string &edition) {
            session_.run(script, edition, message, CommandOrigin::author);
        },
        lang);
}

bool BookStore::run(const std::vector<ParsedCommand> &commands,
                    const std::optional<std::string> &message,
                    const std::optional<std::string> &lang) {
    std::vector<ParsedCommand> numbered = commands;
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        if (numbered[i].line == 0)
            numbered[i].line = static_cast<int>(i + 1);
    }
    return runInSession(
        [&](const std::string &edition) {
            session_.run(numbered, edition, message, CommandOrigin::author);
        },
        lang);
}

// ---- Whole books and history moves ----

void BookStore::commit(const Book &given, const std::string &message) {
    // A book made from the store's book before the author's last typing
    // would take that typing back: the typed text goes into it too.
    Book book = given;
    if (pendingText_ && draft_) {
        const PendingText &pending = *pendingText_;
        const Page *typedPage = draft_->pages.get(pending.pageID);
        const TextBlock *typedBlock = typedPage ? typedPage->block(pending.blockID) : nullptr;
        const std::string *typed = typedBlock ? typedBlock->text.get(pending.lang) : nullptr;
        Page *page = book.pages.get(pending.pageID);
        TextBlock *block = page ? page->block(pending.blockID) : nullptr;
        if (typed && block)
            block->text.insert_or_assign(pending.lang, *typed);
    }
    commitPendingText();
    try {
        session_.commit(book, message);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    publish(draft_, std::nullopt, &BookStore::draftChanged);
    refresh();
}

// Undo and redo share one procedure: the history moves (a new version), the
// book is reloaded also when there was nothing to move, and that beeps.
void BookStore::moveInHistory(std::optional<Version> (BookSession::*move)()) {
    commitPendingText();
    std::optional<Version> version;
    try {
        version = (session_.*move)();
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    if (!version)
        Desktop::service<Beeper>().beep();
    publish(draft_, std::nullopt, &BookStore::draftChanged);
    refresh();
    fixSelection();
}

void BookStore::undo() { moveInHistory(&BookSession::undo); }

void BookStore::redo() { moveInHistory(&BookSession::redo); }

void BookStore::restore(Version version) {
    commitPendingText();
    try {
        session_.restore(version.id, "Back to: " + version.message);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    refresh();
    fixSelection();
}

// ---- Live edits ----

void BookStore::beginDraft() {
    if (!draft_)
        publish(draft_, book_, &BookStore::draftChanged);
}

void BookStore::draftZone(const std::string &pageID, const std::string &blockID,
                          const NRect &zone) {
    if (!draft_)
        draft_ = book_;
    if (Page *page = draft_->pages.get(pageID)) {
        if (TextBlock *block = page->block(blockID))
            block->zone = zone.clamped();
    }
    emit draftChanged();
}

void BookStore::commitZone(std::string pageID, std::string blockID) {
    const Page *page = draft_ ? draft_->pages.get(pageID) : nullptr;
    const TextBlock *block = page ? page->block(blockID) : nullptr;
    if (!block) {
        publish(draft_, std::nullopt, &BookStore::draftChanged);
        return;
    }
    // The place as the command writes it: four decimals.
    const NRect &zone = block->zone;
    ParsedCommand move =
        command("zone", {pageID, blockID, Numbers::fixed(zone.x, 4), Numbers::fixed(zone.y, 4),
                         Numbers::fixed(zone.w, 4), Numbers::fixed(zone.h, 4)});
    run({move}, pageName(pageID) + ": moved the text place");
}

void BookStore::draftText(std::string pageID, std::string blockID, std::string text) {
    // Text typed into another block or edition waits for no pause: it goes
    // into the book before this one starts its own.
    if (pendingText_ && (pendingText_->pageID != pageID || pendingText_->blockID != blockID ||
                         pendingText_->lang != lang_))
        commitPendingText();
    if (!draft_)
        draft_ = book_;
    Page *page = draft_->pages.get(pageID);
    TextBlock *block = page ? page->block(blockID) : nullptr;
    if (block) {
        block->text.insert_or_assign(lang_, std::move(text));
        pendingText_ = PendingText{pageID, blockID, lang_};
        textTimer_.start();
    }
    emit draftChanged();
}

void BookStore::commitText(std::string pageID, std::string blockID) {
    if (pendingText_ && (pendingText_->pageID != pageID || pendingText_->blockID != blockID))
        commitPendingText();
    std::string lang = pendingText_ ? pendingText_->lang : lang_;
    pendingText_.reset();
    textTimer_.stop();
    commitTextIn(pageID, blockID, lang);
}

void BookStore::commitPendingText() {
    textTimer_.stop();
    if (!pendingText_)
        return;
    PendingText pending = std::move(*pendingText_);
    pendingText_.reset();
    commitTextIn(pending.pageID, pending.blockID, pending.lang);
}

void BookStore::commitTextIn(const std::string &pageID, const std::string &blockID,
                             const std::string &lang) {
    if (!draft_)
        return;
    const Page *page = draft_->pages.get(pageID);
    const TextBlock *block = page ? page->block(blockID) : nullptr;
    const std::string *text = block ? block->text.get(lang) : nullptr;
    if (!text)
        return;
    const Page *committedPage = book_.pages.get(pageID);
    const TextBlock *committedBlock = committedPage ? committedPage->block(blockID) : nullptr;
    const std::string *committed = committedBlock ? committedBlock->text.get(lang) : nullptr;
    if (committed && *committed == *text) {
        publish(draft_, std::nullopt, &BookStore::draftChanged);
        return;
    }
    // The edition goes to the run, not into the command: there a code that is
    // neither one of the book's editions nor a common one would be read as a
    // block's name.
    ParsedCommand edit = command("text", {pageID, blockID}, *text);
    run({edit}, pageName(pageID) + ": edited the " + LanguageNames::name(lang) + " text", lang);
}

// ---- Pictures ----

void BookStore::dropImage(QUrl file, std::string pageID, bool perLanguage) {
    commitPendingText();
    // Only a regular file on this computer is brought into the book: not an
    // address on the network, a folder, a device or a pipe.
    fs::path path = file.isLocalFile() ? Desktop::toPath(file.toLocalFile()) : fs::path();
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(fs::status(path, error))) {
        std::string shown =
            Desktop::toUTF8(file.isLocalFile() ? file.toLocalFile() : file.toDisplayString());
        publish(lastError_,
                "Only a picture file on this computer can go on a page; \"" + shown +
                    "\" is not one.",
                &BookStore::lastErrorChanged);
        return;
    }
    std::vector<std::string> args{pageID, path.string()};
    std::string message = pageName(pageID) + ": new picture";
    if (perLanguage) {
        args.push_back(lang_);
        message += " (" + lang_ + ")";
    }
    run({command("image", std::move(args))}, message);
}

} // namespace plumet
