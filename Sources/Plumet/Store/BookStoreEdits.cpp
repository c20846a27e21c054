// The store's edits: scripts and commands run through the session, whole
// books committed, undo, redo and going back, and the two live edits shown
// before they are committed (a dragged text place, typed text).
#include "Store/BookStore.hpp"

#include "Desktop/Beeper.hpp"
#include "Desktop/QtText.hpp"
#include "Store/Background.hpp"

#include "Base/Unicode.hpp"
#include "Check/UnusablePicture.hpp"
#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"

#include <algorithm>
#include <filesystem>

namespace plumet {

namespace fs = std::filesystem;

// The words another writer (twik, the author's git, an editor) put in a
// text while the author typed over it: the text in the book now, when it is
// neither the one the author began from (when that is known) nor what the
// author typed. None when nothing of another writer's would be saved over.
static std::optional<std::string> replacedWords(const std::optional<std::string> &startedFrom,
                                                const std::string &now, const std::string &typed) {
    if (!startedFrom || now == *startedFrom || now == typed)
        return std::nullopt;
    return now;
}

// Tells the author that their words went over another writer's, which the
// version before theirs keeps: `what` names the text ("Page 4's English
// text").
static std::string overWordsNotice(const std::string &what, const std::string &other) {
    if (other.empty())
        return what + " was emptied elsewhere while you typed. Your words were saved in its " +
               "place; Undo empties it again.";
    std::string quoted(Unicode::firstGraphemes(other, 80));
    if (quoted.size() < other.size())
        quoted += "\u2026";
    std::replace(quoted.begin(), quoted.end(), '\n', ' ');
    return what + " was changed elsewhere while you typed. Your words were saved over the " +
           "other words, \u201c" + quoted + "\u201d; Undo brings them back.";
}

// An operation refused because another writer (twik in a terminal) changed
// the book's files, or one that failed after the session read them again,
// leaves the session on the book as the folder holds it now: the store takes
// that book too, as a change that succeeded does, so that the views show it
// and the next whole-book save is made from it rather than from the book
// before, which would put the other writer's change back.
void BookStore::fail(std::exception_ptr error) {
    ChangeBatch batch(*this);
    tell(Background::messageOf(error));
    // A step may fail because the history can no longer be read: the list
    // read before would stand for it still. It is read again, whole or with
    // why it cannot be.
    if (session_.book() == book_) {
        publish(versions_, readVersions(), Change::versions);
        return;
    }
    refresh();
    fixSelection();
}

// ---- Scripts and commands ----

template <class Operation>
bool BookStore::runInSession(const Operation &operation, const std::optional<std::string> &lang) {
    ChangeBatch batch(*this);
    commitPendingText();
    // A book that left its folder is not written to: the draft, with the
    // words typed into it, stays for the book to be found.
    if (!inItsFolder()) {
        tell(awayMessage());
        return false;
    }
    try {
        operation(lang.value_or(lang_));
    } catch (...) {
        fail(std::current_exception());
        publish(draft_, std::nullopt, Change::draft);
        return false;
    }
    publish(draft_, std::nullopt, Change::draft);
    refresh();
    if (selection_ && !book_.pages.get(*selection_))
        publish(selection_, book_.order.empty() ? std::nullopt : std::optional(book_.order.front()),
                Change::selection);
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
                    const std::optional<std::string> &lang,
                    const BookSession::RunCondition &condition) {
    std::vector<ParsedCommand> numbered = commands;
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        if (numbered[i].line == 0)
            numbered[i].line = static_cast<int>(i + 1);
    }
    return runInSession(
        [&](const std::string &edition) {
            session_.run(numbered, edition, message, CommandOrigin::author, condition);
        },
        lang);
}

bool BookStore::runEdit(const AuthorEdit &edit, const std::optional<std::string> &lang) {
    return run(edit.commands, edit.message, lang);
}

// ---- Author actions ----

bool BookStore::insertPageAfter(const std::string &pageID, std::optional<Template> kind) {
    return runEdit(AuthorEdits::insertPageAfter(shown(), pageID, kind));
}

bool BookStore::splitPage(const std::string &pageID) {
    return runEdit(AuthorEdits::splitPage(shown(), pageID));
}

bool BookStore::deletePage(const std::string &pageID) {
    // The page the author looks at goes: words typed for it that the store
    // does not hold (its picture's description) are asked about first, as
    // when the author leaves it for another page. Cancel keeps the page.
    if (pageID == selection_ && !mayLeave())
        return false;
    return runEdit(AuthorEdits::deletePage(shown(), pageID));
}

bool BookStore::movePage(const std::string &pageID, std::size_t to) {
    return runEdit(AuthorEdits::movePage(shown(), pageID, to));
}

bool BookStore::movePageUp(const std::string &pageID) {
    return runEdit(AuthorEdits::movePageUp(shown(), pageID));
}

bool BookStore::movePageDown(const std::string &pageID) {
    return runEdit(AuthorEdits::movePageDown(shown(), pageID));
}

bool BookStore::setTemplate(const std::string &pageID, Template kind) {
    return runEdit(AuthorEdits::setTemplate(shown(), pageID, kind));
}

bool BookStore::addBlock(const std::string &pageID) {
    return runEdit(AuthorEdits::addBlock(shown(), pageID));
}

bool BookStore::setFit(const std::string &pageID, const std::string &blockID, Fit fit) {
    return runEdit(AuthorEdits::setFit(shown(), pageID, blockID, fit));
}

bool BookStore::placeOnLightArea(const std::string &pageID, const std::string &blockID) {
    return runEdit(AuthorEdits::placeOnLightArea(shown(), pageID, blockID));
}

bool BookStore::describePicture(const std::string &pageID, const std::string &description,
                                const std::optional<std::string> &startedFrom) {
    AuthorEdit edit = AuthorEdits::describePicture(shown(), pageID, description);
    std::optional<std::string> other;
    bool saved = run(edit.commands, edit.message, std::nullopt, [&](const Book &book) {
        const Page *page = book.pages.get(pageID);
        other = page ? replacedWords(startedFrom, page->picture, description) : std::nullopt;
    });
    if (saved && other)
        setNotice(overWordsNotice(
            "The description of page " + std::to_string(numberOf(pageID)) + "'s picture", *other));
    return saved;
}

bool BookStore::setSpread(const std::string &pageID, bool on) {
    return runEdit(AuthorEdits::setSpread(pageID, on));
}

bool BookStore::answerSpreadOffer(const std::string &pageID, bool take) {
    return runEdit(AuthorEdits::answerSpreadOffer(shown(), pageID, take));
}

bool BookStore::keepSeparate(const std::string &pageID) {
    return runEdit(AuthorEdits::keepSeparate(pageID));
}

bool BookStore::fixAll(const std::string &lang) {
    return runEdit(AuthorEdits::fixAll(book_, lang));
}

bool BookStore::applyFix(std::string fix, std::optional<std::string> lang) {
    if (fix.find_first_of("\r\n") != std::string::npos) {
        tell("This fix holds a line break, so it was not run: an id in the book may hold one.");
        return false;
    }
    return run(fix, fix, lang);
}

std::size_t BookStore::numberOf(const std::string &pageID) const {
    return book_.number(pageID).value_or(0);
}

std::size_t BookStore::pageNumber() const {
    return selection_ ? shown().number(*selection_).value_or(0) : 0;
}

// ---- Whole books and history moves ----

bool BookStore::commit(const Book &given, const std::string &message) {
    ChangeBatch batch(*this);
    if (!inItsFolder()) {
        commitPendingText();
        tell(awayMessage());
        return false;
    }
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
        return false;
    }
    publish(draft_, std::nullopt, Change::draft);
    refresh();
    return true;
}

// Undo and redo share one procedure: the history moves (a new version), the
// book is reloaded also when there was nothing to move, and that beeps.
void BookStore::moveInHistory(std::optional<Version> (BookSession::*move)()) {
    ChangeBatch batch(*this);
    commitPendingText();
    if (!inItsFolder()) {
        tell(awayMessage());
        return;
    }
    std::optional<Version> version;
    try {
        version = (session_.*move)();
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    if (!version)
        Desktop::service<Beeper>().beep();
    publish(draft_, std::nullopt, Change::draft);
    refresh();
    fixSelection();
}

void BookStore::undo() { moveInHistory(&BookSession::undo); }

void BookStore::redo() { moveInHistory(&BookSession::redo); }

void BookStore::restore(Version version) {
    ChangeBatch batch(*this);
    commitPendingText();
    if (!inItsFolder()) {
        tell(awayMessage());
        return;
    }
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
        publish(draft_, book_, Change::draft);
}

void BookStore::draftZone(const std::string &pageID, const std::string &blockID,
                          const NRect &zone) {
    if (!draft_)
        draft_ = book_;
    if (Page *page = draft_->pages.get(pageID)) {
        if (TextBlock *block = page->block(blockID))
            block->zone = zone.clamped();
    }
    announce(Change::draft);
}

void BookStore::commitZone(std::string pageID, std::string blockID) {
    ChangeBatch batch(*this);
    const Page *page = draft_ ? draft_->pages.get(pageID) : nullptr;
    const TextBlock *block = page ? page->block(blockID) : nullptr;
    if (!block) {
        publish(draft_, std::nullopt, Change::draft);
        return;
    }
    // Away from its folder, the place goes back where the book has it; the
    // draft stays for the words typed into it.
    if (!inItsFolder()) {
        const Page *committedPage = book_.pages.get(pageID);
        const TextBlock *committed = committedPage ? committedPage->block(blockID) : nullptr;
        if (committed)
            draft_->pages.get(pageID)->block(blockID)->zone = committed->zone;
        announce(Change::draft);
        tell(awayMessage());
        return;
    }
    runEdit(AuthorEdits::moveTextPlace(book_, pageID, blockID, block->zone));
}

void BookStore::draftText(std::string pageID, std::string blockID, std::string text) {
    ChangeBatch batch(*this);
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
        if (!pendingText_) {
            // What the author begins typing over: a save that finds other
            // words in the book than these says so.
            const Page *committedPage = book_.pages.get(pageID);
            const TextBlock *committed = committedPage ? committedPage->block(blockID) : nullptr;
            const std::string *before = committed ? committed->text.get(lang_) : nullptr;
            pendingText_ = PendingText{pageID, blockID, lang_, before ? *before : std::string()};
        }
        block->text.insert_or_assign(lang_, std::move(text));
        textTimer_.start();
    }
    announce(Change::draft);
}

void BookStore::commitText(std::string pageID, std::string blockID) {
    ChangeBatch batch(*this);
    if (pendingText_ && (pendingText_->pageID != pageID || pendingText_->blockID != blockID))
        commitPendingText();
    PendingText pending = pendingText_.value_or(PendingText{pageID, blockID, lang_, std::nullopt});
    pendingText_.reset();
    textTimer_.stop();
    commitTextIn(pending);
}

void BookStore::commitPendingText() {
    ChangeBatch batch(*this);
    textTimer_.stop();
    if (!pendingText_)
        return;
    PendingText pending = std::move(*pendingText_);
    pendingText_.reset();
    commitTextIn(pending);
}

// Told to the author under a text that could not be committed: the editor
// goes back to the committed text.
static constexpr std::string_view textNotSaved = "The text you typed was not saved.";

void BookStore::commitTextIn(const PendingText &pending) {
    if (!draft_)
        return;
    const Page *page = draft_->pages.get(pending.pageID);
    const TextBlock *block = page ? page->block(pending.blockID) : nullptr;
    const std::string *text = block ? block->text.get(pending.lang) : nullptr;
    if (!text)
        return;
    saveText(pending, std::string(*text));
}

void BookStore::saveText(const PendingText &pending, const std::string &text) {
    const std::string &pageID = pending.pageID;
    const std::string &blockID = pending.blockID;
    const std::string &lang = pending.lang;
    // A book back in its folder takes the texts held meanwhile first.
    if (!inItsFolder()) {
        holdText(pending);
        return;
    }
    const Page *committedPage = book_.pages.get(pageID);
    const TextBlock *committedBlock = committedPage ? committedPage->block(blockID) : nullptr;
    const std::string *committed = committedBlock ? committedBlock->text.get(lang) : nullptr;
    if (committed && *committed == text) {
        publish(draft_, std::nullopt, Change::draft);
        return;
    }
    // The edition goes to the run, not into the command: there a code that is
    // neither one of the book's editions nor a common one would be read as a
    // block's name. The text command makes a new edition of a language the
    // book lacks, one the author never added: typed text goes only into an
    // edition the book has as the folder holds it when the text is saved,
    // never bringing back one that left meanwhile (with an undo, or taken out
    // by another program). Otherwise the store takes the book as it is, which
    // shows its main edition. Words another program wrote into the text since
    // the author began typing are in the version before, and the author is
    // told.
    AuthorEdit edit = AuthorEdits::editText(book_, pageID, blockID, lang, text);
    std::optional<std::string> other;
    bool saved = run(edit.commands, edit.message, lang, [&](const Book &book) {
        if (!isEdition(book, lang))
            throw CommandError("The " + LanguageNames::name(lang) +
                               " edition is no longer in the book.");
        const Page *now = book.pages.get(pageID);
        const TextBlock *block = now ? now->block(blockID) : nullptr;
        const std::string *words = block ? block->text.get(lang) : nullptr;
        other = block ? replacedWords(pending.startedFrom, words ? *words : std::string(), text)
                      : std::nullopt;
    });
    if (saved) {
        if (other)
            setNotice(overWordsNotice("Page " + std::to_string(numberOf(pageID)) + "'s " +
                                          LanguageNames::name(lang) + " text",
                                      *other));
        return;
    }
    // An edition the book never had is not shown either.
    if (!isEdition(book_, lang_))
        publish(lang_, book_.mainLanguage(), Change::lang);
    // The run dropped the draft, and the editor shows the committed text
    // again: the author is told that the words typed are gone.
    tell(lastError_.value_or(std::string()) + "\n" + std::string(textNotSaved));
}

// ---- Pictures ----

void BookStore::dropImage(QUrl file, std::string pageID, bool perLanguage) {
    ChangeBatch batch(*this);
    commitPendingText();
    // Only a regular file on this computer is brought into the book: not an
    // address on the network, a folder, a device or a pipe.
    fs::path path = file.isLocalFile() ? Desktop::toPath(file.toLocalFile()) : fs::path();
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(fs::status(path, error))) {
        std::string shown =
            Desktop::toUTF8(file.isLocalFile() ? file.toLocalFile() : file.toDisplayString());
        tell("Only a picture file on this computer can go on a page; \"" + shown +
             "\" is not one.");
        return;
    }
    // A file that gives no picture would leave the page white: refused with
    // the reason before anything is copied or saved.
    if (std::optional<std::string> why = UnusablePicture::find(path)) {
        tell(UnusablePicture::sentence(Desktop::toUTF8(file.toLocalFile()), *why));
        return;
    }
    runEdit(AuthorEdits::putPicture(book_, pageID, path.string(),
                                    perLanguage ? std::optional(lang_) : std::nullopt));
}

} // namespace plumet
