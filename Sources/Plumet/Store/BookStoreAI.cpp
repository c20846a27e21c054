// The store's long jobs: an assistant request, a picture made by ChatGPT,
// new language editions and an export. Each shows what runs in `busy`,
// hands its heavy part to the background and comes back to save, commit,
// refresh and tell the author through the chat or `lastError`.
#include "Store/BookStore.hpp"

#include "Desktop/MessageText.hpp"
#include "Store/Background.hpp"

#include "AI/AIEditor.hpp"
#include "AI/PictureMaking.hpp"
#include "AI/WorkFolder.hpp"
#include "Base/Unicode.hpp"
#include "Export/Exporter.hpp"
#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"
#include "Storage/BookIO.hpp"

#include <memory>

namespace plumet {

namespace fs = std::filesystem;

void BookStore::appendChat(ChatItem item) {
    chat_.push_back(std::move(item));
    announce(Change::chat);
    keepChat();
}

// A conversation that cannot be kept (a state folder the user may not write)
// still goes on in the window.
void BookStore::keepChat() {
    if (!chatOwner_)
        return;
    ChatFile::Conversation kept{chat_, {}};
    for (const auto &[id, job] : work_)
        kept.unfinished.push_back(job.unfinished());
    ChatFile::write(*chatOwner_, kept);
}

// The words of a note that a job ended unfinished: "Talewick ended while "
// and what was under way, what it came to, and what the author may do.
static std::string endedWhile(const std::string &underWay, const std::string &cameTo,
                              const std::string &then) {
    return "Talewick ended while " + underWay + ": " + cameTo + " " + then;
}

void BookStore::takeKeptChat() {
    if (!chatOwner_)
        return;
    std::optional<ChatFile::Conversation> read = ChatFile::read(*chatOwner_, session_.history());
    // One that cannot be told to be the folder's is left as it is kept: the
    // window's own conversation lives in the window only.
    if (!read) {
        chatOwner_.reset();
        return;
    }
    ChatFile::Conversation &kept = *read;
    chat_ = std::move(kept.chat);
    // The application keeps one store per book, that of a closed window
    // too until its results come: jobs still unfinished now were started by
    // a store that is gone, and their results went with it.
    for (std::string &note : kept.unfinished)
        chat_.push_back(ChatItem{.who = ChatItem::Who::app, .text = std::move(note)});
    for (const ChatItem &item : chat_)
        shownOnly_.insert(item.id);
    if (!kept.unfinished.empty())
        keepChat();
}

void BookStore::noteFailure(std::string text) {
    appendChat(ChatItem{.who = ChatItem::Who::app, .text = text});
    emit failureNoted(text);
}

void BookStore::setBusy(std::optional<std::string> line) {
    publish(busy_, std::move(line), Change::busy);
}

std::function<void(const std::string &)> BookStore::busyReporter() {
    QPointer<const QObject> guard(this);
    return [this, guard](const std::string &line) {
        Background::post(guard, [this, line] { setBusy(line); });
    };
}

// ---- Assistant requests ----

static std::vector<std::string> messagesOf(const std::vector<Issue> &issues) {
    std::vector<std::string> messages;
    for (const Issue &issue : issues)
        messages.push_back(issue.message);
    return messages;
}

void BookStore::ask(std::string request) {
    ChangeBatch batch(*this);
    std::string trimmed(Unicode::trimWhitespace(request));
    if (trimmed.empty())
        return;
    commitPendingText();
    appendChat(ChatItem{.who = ChatItem::Who::author, .text = trimmed});

    // The conversation before the request: at most seven items, oldest
    // first, of this window's own; a window's first request sends none.
    AIEditor::Conversation conversation;
    std::size_t first = chat_.size() > 8 ? chat_.size() - 8 : 0;
    for (std::size_t i = first; i + 1 < chat_.size(); ++i) {
        if (shownOnly_.contains(chat_[i].id))
            continue;
        conversation.emplace_back(chat_[i].who == ChatItem::Who::author ? "Author" : "Editor",
                                  chat_[i].text);
    }
    AIPrompts::PageSet focus;
    if (selection_)
        focus.insert(*selection_);
    auto sent = std::make_shared<const Book>(book_);
    AIProvider provider = provider_;
    setBusy(std::string(title(provider)) + " is working…");

    Background::run(
        Background::QoS::userInitiated, this,
        [sent, root = session_.root(), lang = lang_, provider, trimmed, focus, conversation,
         progress = busyReporter()] {
            auto edit = [&] {
                AIEditor editor(provider, root);
                editor.progress = progress;
                return editor.edit(*sent, trimmed, lang, focus, conversation);
            };
            return Background::attempt(edit);
        },
        [this, sent, provider, trimmed, lang = lang_,
         work = Work(*this,
                     std::string(title(provider)) + " is still working on \u201c" +
                         std::string(Unicode::firstGraphemes(trimmed, 70)) + "\u201d",
                     endedWhile(std::string(title(provider)) + " was still working on \u201c" +
                                    std::string(Unicode::firstGraphemes(trimmed, 70)) + "\u201d",
                                "no answer came, and the book was not changed.",
                                "Ask again to make the change."))](
            Background::Attempt<AIEditor::Outcome> result) {
            ChangeBatch batch(*this);
            auto taking = work.takingResult();
            setBusy(std::nullopt);
            if (!result.succeeded()) {
                noteFailure(result.error);
                return;
            }
            // The author typing on a page keeps it: the answer's page is not
            // shown in its place, so that no key goes astray. Typed text still
            // waiting for its pause counts, as it is committed on the way.
            bool typing = typingOnPage_ || pendingText_.has_value();
            AIEditor::Outcome &outcome = *result.value;
            ChatItem answer{.who = ChatItem::Who::ai,
                            .log = outcome.log,
                            .commands = outcome.applied,
                            .remaining = messagesOf(outcome.remaining)};
            for (const std::string &said : outcome.said)
                answer.text += (answer.text.empty() ? "" : "\n\n") + said;
            if (answer.text.empty())
                answer.text = outcome.applied.empty() ? "No changes." : "Done.";
            std::optional<std::string> refusal;
            if (outcome.book != *sent) {
                std::string message = std::string(title(provider)) + ": " +
                                      std::string(Unicode::firstGraphemes(trimmed, 70));
                try {
                    if (std::optional<Book> made = madeInBookNow(*sent, outcome, lang, refusal)) {
                        std::optional<Version> version = session_.commit(*made, message);
                        if (version)
                            answer.version = version->id;
                        refresh();
                        if (!typing)
                            selectFirstTouched(outcome.touched);
                    }
                } catch (...) {
                    fail(std::current_exception());
                }
            }
            appendChat(std::move(answer));
            if (refusal) {
                noteFailure("This answer was not saved. " + *refusal +
                            " Ask again to make the change in the book as it is now.");
            }
        });
}

// The first page an answer touched, in reading order, is shown.
void BookStore::selectFirstTouched(const AIPrompts::PageSet &touched) {
    std::optional<std::size_t> nearest;
    for (const std::string &id : touched) {
        auto number = book_.number(id);
        if (number && (!nearest || *number < *nearest))
            nearest = number;
    }
    if (nearest)
        publish(selection_, book_.order[*nearest - 1], Change::selection);
}

// An AI task works on the book as it was when it started, and the author may
// go on editing meanwhile, in this window, in another or with twik: its
// change is made again on the book as the folder holds it now, with the
// typed text still waiting for its pause in it, so that the author's work is
// kept; when it no longer applies there, nothing is made and `refusal` says
// why. The book read again is shown either way.
std::optional<Book> BookStore::madeInBookNow(const Book &sent, const AIEditor::Outcome &outcome,
                                             const std::string &lang,
                                             std::optional<std::string> &refusal) {
    commitPendingText();
    if (!inItsFolder()) {
        refusal = "The book is no longer in the folder it was opened from; find it at its new "
                  "place first.";
        return std::nullopt;
    }
    session_.reload();
    try {
        return AIEditor::applyOutcome(session_.book(), sent, outcome, lang, session_.root());
    } catch (const CommandError &error) {
        refusal = error.what();
    }
    if (session_.book() != book_)
        refresh();
    return std::nullopt;
}

// ---- Pictures ----

namespace {

// A picture ChatGPT made, in a folder of its own outside the book that lasts
// until the job's command has copied it in.
struct MadePicture {
    std::shared_ptr<const WorkFolder> folder;
    fs::path picture;
};

} // namespace

void BookStore::makePicture(PictureJob job, std::string pageID, bool perLanguage) {
    ChangeBatch batch(*this);
    commitPendingText();
    const Page *found = book_.pages.get(pageID);
    if (!found)
        return;
    auto book = std::make_shared<const Book>(book_);
    Page page = *found;
    setBusy("ChatGPT is drawing page " + std::to_string(book->number(pageID).value_or(0)) +
            "… (about a minute)");
    Background::run(
        Background::QoS::userInitiated, this,
        [book, page, root = session_.root(), lang = lang_, job] {
            // The picture waits outside the book until the `image` command
            // brings it in, with the version that puts it on the page.
            auto make = [&] {
                auto folder = std::make_shared<const WorkFolder>("plumet-picture-");
                fs::path picture =
                    PictureMaking::makeOutside(*book, root, page, lang, job, folder->path());
                return MadePicture{std::move(folder), std::move(picture)};
            };
            return Background::attempt(make);
        },
        [this, book, page, lang = lang_, job, perLanguage,
         work =
             Work(*this,
                  "ChatGPT is still making a picture for page " +
                      std::to_string(book->number(pageID).value_or(0)),
                  endedWhile("ChatGPT was still making a picture for page " +
                                 std::to_string(book->number(pageID).value_or(0)),
                             "no picture came, and the book was not changed.",
                             "Make it again to have it."))](Background::Attempt<MadePicture> made) {
            ChangeBatch batch(*this);
            auto taking = work.takingResult();
            setBusy(std::nullopt);
            if (!made.succeeded()) {
                tell(PictureMaking::failureMessage(*book, page, job, made.error));
                return;
            }
            std::vector<std::string> args{page.id, made.value->picture.string()};
            if (perLanguage)
                args.push_back(lang);
            std::string message = PictureMaking::versionMessage(*book, page, lang, job,
                                                                PictureMaking::Wording::window);
            run({command("image", std::move(args))}, message);
            appendChat(ChatItem{.who = ChatItem::Who::app, .text = message + "."});
        });
}

// ---- New editions ----

void BookStore::makeEditions(std::vector<std::string> langs) {
    ChangeBatch batch(*this);
    commitPendingText();
    // One queue of editions for every request: a language asked for again
    // while it waits or translates (a second click, the sheet opened again)
    // is made once, and an edition asked for while others are made starts
    // from the book they left, never from one that lacks them.
    if (editions_.add(langs, provider_) == 0)
        return;
    setBusy("Making " + std::to_string(editions_.underWay().size()) + " edition(s)…");
    if (!editions_.making()) {
        makeNextEdition();
        return;
    }
    // The note of the edition under way names the ones that joined, and so
    // does what it says of itself.
    keepChat();
    emit workChanged();
}

std::vector<std::string> BookStore::editionsAfter(const EditionQueue::Edition &making) const {
    std::vector<std::string> waiting;
    for (const std::string &lang : editions_.underWay()) {
        if (lang != making.lang)
            waiting.push_back(LanguageNames::name(lang));
    }
    return waiting;
}

// ", with the French and German editions still to come", or nothing.
static std::string stillToCome(const std::vector<std::string> &waiting) {
    if (waiting.empty())
        return {};
    return ", with the " + Desktop::listed(waiting) +
           (waiting.size() == 1 ? " edition" : " editions") + " still to come";
}

// What would be lost with the edition being made: it and those waiting their
// turn after it, whose making it holds up.
std::string BookStore::editionsUnderWay(const EditionQueue::Edition &making,
                                        const std::string &where) const {
    return std::string(title(making.provider)) + " is still making the " +
           LanguageNames::name(making.lang) + " edition" + where +
           stillToCome(editionsAfter(making));
}

// The note an edition being made leaves when the application ends first: it
// and those still to come were not made.
std::string BookStore::unfinishedEditions(const EditionQueue::Edition &making) const {
    std::vector<std::string> waiting = editionsAfter(making);
    std::string underWay = std::string(title(making.provider)) + " was still making the " +
                           LanguageNames::name(making.lang) + " edition";
    if (waiting.empty())
        return endedWhile(underWay, "it was not made.", "Make it again to have it.");
    return endedWhile(underWay + stillToCome(waiting), "none of them was made.",
                      "Make them again to have them.");
}

// One edition in the background, then the next from the book it left.
void BookStore::makeNextEdition() {
    std::optional<EditionQueue::Edition> edition = editions_.start();
    if (!edition) {
        setBusy(std::nullopt);
        return;
    }
    auto sent = std::make_shared<const Book>(book_);
    Background::run(
        Background::QoS::userInitiated, this,
        [sent, root = session_.root(), edition = *edition, progress = busyReporter()] {
            return EditionQueue::make(edition, *sent, root, progress);
        },
        [this, sent,
         work = Work(
             *this,
             [this, making = *edition](const std::string &where) {
                 return editionsUnderWay(making, where);
             },
             [this, making = *edition] { return unfinishedEditions(making); })](
            EditionQueue::Made made) {
            ChangeBatch batch(*this);
            auto taking = work.takingResult();
            const EditionQueue::Edition &edition = made.edition;
            std::string name = LanguageNames::name(edition.lang);
            if (!made.outcome) {
                noteFailure(name + ": " + Background::messageOf(made.error));
            } else {
                keepEdition(*sent, edition, *made.outcome);
            }
            editions_.finish();
            makeNextEdition();
        });
}

// The numbers, in `now`, of the pages whose text in the main language is no
// longer what it was in `sent`: the author changed it while an edition was
// translated from it.
static std::vector<std::size_t> pagesChangedSince(const Book &sent, const Book &now) {
    const std::string main = now.mainLanguage();
    auto mainTexts = [&](const Page &page) {
        std::vector<std::pair<std::string, std::string>> texts;
        for (const TextBlock &block : page.blocks) {
            const std::string *text = block.text.get(main);
            texts.emplace_back(block.id, text ? *text : std::string());
        }
        return texts;
    };
    std::vector<std::size_t> numbers;
    for (std::size_t n = 1; n <= now.order.size(); ++n) {
        const Page *page = now.pages.get(now.order[n - 1]);
        const Page *before = page ? sent.pages.get(page->id) : nullptr;
        if (before && mainTexts(*before) != mainTexts(*page))
            numbers.push_back(n);
    }
    return numbers;
}

// "Page 4", "Pages 2 and 5", "Pages 2, 5 and 7".
static std::string pagesText(const std::vector<std::size_t> &numbers) {
    std::string text = numbers.size() == 1 ? "Page " : "Pages ";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

void BookStore::keepEdition(const Book &sent, const EditionQueue::Edition &edition,
                            const AIEditor::Outcome &outcome) {
    std::string name = LanguageNames::name(edition.lang);
    std::optional<std::string> refusal;
    std::optional<Book> made;
    std::vector<std::size_t> changed;
    try {
        made = madeInBookNow(sent, outcome, edition.lang, refusal);
        changed = pagesChangedSince(sent, session_.book());
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    if (refusal) {
        noteFailure(name + " edition was not saved. " + *refusal +
                    " Make it again to translate the book as it is now.");
        return;
    }
    if (made && !commit(*made, name + " edition by " + std::string(title(edition.provider))))
        return;
    // The edition was translated from the book as it was sent: pages whose
    // text the author changed meanwhile are named.
    std::string text = name + " edition is ready.";
    if (!changed.empty()) {
        text += " " + pagesText(changed) + " changed while it was made and may need " +
                "translating again.";
    }
    ChatItem ready{.who = ChatItem::Who::app,
                   .text = std::move(text),
                   .log = outcome.log,
                   .remaining = messagesOf(outcome.remaining)};
    if (!versions_.empty())
        ready.version = versions_.front().id;
    appendChat(std::move(ready));
}

// ---- Export ----

void BookStore::exportBook(Exporter::Kind kind, std::string lang, fs::path to,
                           const QObject *receiver,
                           std::function<void(std::optional<Exporter::Result>)> done) {
    commitPendingText();
    // Its pictures went with the folder.
    if (!inItsFolder()) {
        tell(awayMessage());
        if (receiver && done)
            done(std::nullopt);
        return;
    }
    QPointer<const QObject> caller(receiver);
    Background::run(
        Background::QoS::userInitiated, this,
        [book = book_, root = session_.root(), lang = std::move(lang), kind, to = std::move(to)] {
            auto write = [&] {
                // The book was read without a file this user cannot read:
                // printed, it would lack what that file holds.
                BookIO::refuseUnreadable(root, BookIO::Refusal::read);
                return Exporter::exportBook(book, root, lang, kind, to, 300);
            };
            return Background::attempt(write);
        },
        [this, caller, done = std::move(done)](Background::Attempt<Exporter::Result> result) {
            if (!result.succeeded())
                tell(result.error);
            if (caller && done)
                done(result.value);
        });
}

} // namespace plumet
