#include "Sheets/LearningRun.hpp"

#include "Store/Background.hpp"
#include "Store/BookStore.hpp"

#include "AI/AIEditor.hpp"
#include "AI/LearnRenders.hpp"

#include <QPointer>

#include <algorithm>

namespace plumet {

Book LearningRun::applyLearnt(Book current, const Book &before, const Book &learnt) {
    if (learnt.artStyle != before.artStyle)
        current.artStyle = learnt.artStyle;

    auto byID = [](std::vector<CharacterSpec> &list, const std::string &id) {
        return std::find_if(list.begin(), list.end(),
                            [&](const CharacterSpec &spec) { return spec.id == id; });
    };
    std::vector<CharacterSpec> started = before.characters;
    for (const CharacterSpec &character : learnt.characters) {
        auto old = byID(started, character.id);
        if (old != started.end() && *old == character)
            continue;
        auto now = byID(current.characters, character.id);
        if (now != current.characters.end())
            *now = character;
        else
            current.characters.push_back(character);
    }

    for (const auto &[id, page] : learnt.pages) {
        const Page *old = before.pages.get(id);
        Page *now = current.pages.get(id);
        if (now && (!old || old->picture != page.picture))
            now->picture = page.picture;
    }
    return current;
}

void LearningRun::start(BookStore &store, const QObject *receiver, std::function<void()> done) {
    auto before = std::make_shared<const Book>(store.book());
    store.setBusy(std::string(busyLine));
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
        [&store, before, caller,
         done = std::move(done)](Background::Attempt<AIEditor::Outcome> result) {
            store.setBusy(std::nullopt);
            if (!result.succeeded()) {
                store.setLastError(result.error);
                return;
            }
            store.commit(applyLearnt(store.book(), *before, result.value->book), versionMessage);
            if (caller && done)
                done();
        });
}

} // namespace plumet
