#include "Shell/QuitQuestion.hpp"

#include "Desktop/QtText.hpp"
#include "Shell/PlumetApp.hpp"
#include "Store/BookStore.hpp"

namespace plumet {

// The stores are those of the books open or kept when the question is put:
// the question is modal, so no window opens or closes while it is up, and a
// kept store that goes has ended its work first.
QuitQuestion::QuitQuestion(const PlumetApp &app) : app_(app) {
    for (const BookStore *store : app_.stores())
        connect(store, &BookStore::workChanged, this, &Question::changed);
}

// The author is asked before a job's result is lost: quitting would end the
// AI tools and drop what they give.
std::optional<QString> QuitQuestion::message() const {
    std::vector<std::string> jobs = app_.workUnderWay();
    if (jobs.empty())
        return std::nullopt;
    std::string text;
    for (const std::string &job : jobs)
        text += job + "\n";
    text += app_.resultsUnderWay() == 1
                ? "\nQuit anyway and lose it? If you wait, the windows close and Talewick quits "
                  "once it is saved."
                : "\nQuit anyway and lose them? If you wait, the windows close and Talewick "
                  "quits once they are saved.";
    return Desktop::toQString(text);
}

} // namespace plumet
