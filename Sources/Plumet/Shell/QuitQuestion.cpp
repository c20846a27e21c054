#include "Shell/QuitQuestion.hpp"

#include "Desktop/QtText.hpp"
#include "Shell/PlumetApp.hpp"
#include "Store/BookStore.hpp"

namespace plumet {

// A kept store that goes has ended its work first; but a window may open
// while the question is up (a second launch hands a book over), and its
// store's jobs are as much to lose as the others'.
QuitQuestion::QuitQuestion(const PlumetApp &app) : app_(app) {
    followStores();
    connect(&app_, &PlumetApp::storesChanged, this, [this] {
        followStores();
        emit changed();
    });
}

void QuitQuestion::followStores() {
    for (const BookStore *store : app_.stores())
        connect(store, &BookStore::workChanged, this, &Question::changed, Qt::UniqueConnection);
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
