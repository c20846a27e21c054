/*
 * Runs one learning pass in the background. It takes a snapshot of the book and shows a busy line
 * in the store. On the worker it renders the pages and asks ChatGPT. On completion it clears the
 * busy line, records a failure, or commits the learnt result as one version; `done` then runs only
 * if its receiver still exists.
 */
#include "Sheets/LearningRun.hpp"

#include "Store/Background.hpp"
#include "Store/BookStore.hpp"

#include "AI/AIEditor.hpp"
#include "AI/LearnRenders.hpp"

#include <QPointer>

namespace plumet {

void LearningRun::start(BookStore &store, const QObject *receiver, std::function<void()> done) {
    // The snapshot is shared by the worker and the completion, because the store's book may change
    // while the run goes on.
    auto before = std::make_shared<const Book>(store.book());
    store.setBusy(std::string(busyLine));
    // Becomes null when the receiver is destroyed, which the check before `done` relies on.
    QPointer<const QObject> caller(receiver);
    Background::run(
        Background::QoS::userInitiated, &store,
        [before, root = store.session().root()] {
            auto learn = [&] {
                // The images and their folder go with `renders`, whatever the
                // answer.
                LearnRenders renders(*before, root);
                AIEditor editor(AIProvider::chatgpt, root);
                return editor.learnFromPictures(*before, renders.pages(), renders.renders());
            };
            return Background::attempt(learn);
        },
        [&store, before, caller, done = std::move(done),
         work = BookStore::Work(store, "ChatGPT is still learning from the pictures",
                                "Talewick ended while ChatGPT was still learning from the "
                                "pictures: nothing was learnt, and the book was not changed. "
                                "Start it again to have it.")](
            Background::Attempt<AIEditor::Outcome> result) {
            auto taking = work.takingResult();
            store.setBusy(std::nullopt);
            if (!result.succeeded()) {
                store.setLastError(result.error);
                return;
            }
            // Merges what was learnt into the store's book as it is now, using the snapshot the
            // run looked at, and commits it under `versionMessage`.
            store.commit(AIEditor::applyLearnt(store.book(), *before, result.value->book),
                         versionMessage);
            if (caller && done)
                done();
        });
}

} // namespace plumet
