#pragma once

#include "AI/AIEditor.hpp"
#include "AI/AIProvider.hpp"
#include "Model/Book.hpp"

#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plumet {

// The language editions asked for, made by the AI one after another. Each
// edition starts from the book the one before left, so that an edition asked
// for while others are made never starts from a book that lacks them, and a
// failed edition does not stop the ones after it. A language that waits or
// is being made is asked for once: asking for it again passes it over, so
// that it is translated and kept once.
//
// The queue is driven in three steps, so that a program whose main thread
// must not wait can make each edition elsewhere: `start` takes the next
// edition, `make` makes it (blocking, on any thread), and `finish` frees the
// queue for the next once the program has kept what was made. The queue
// belongs to one thread; `make` touches no queue.
class EditionQueue {
  public:
    // An edition to make, by the AI chosen when it was asked for.
    struct Edition {
        std::string lang;
        AIProvider provider = AIProvider::claude;

        bool operator==(const Edition &) const = default;
    };

    // What became of an edition: the editor's outcome, or the error that
    // stopped it (exactly one of the two).
    struct Made {
        Edition edition;
        std::optional<AIEditor::Outcome> outcome;
        std::exception_ptr error;
    };

    // Queues the languages that neither wait nor are being made, in order,
    // each to be made by `provider`. Returns how many joined.
    std::size_t add(const std::vector<std::string> &langs, AIProvider provider);

    // The next edition, now being made; none while one is being made already
    // and when none waits.
    std::optional<Edition> start();

    // Makes `edition` from `book` (the book the edition before left) with an
    // editor of its provider over the book folder `root`, which tells
    // `progress` what it does (`AIEditor::translate`). Never throws: the
    // error that stops the edition is kept in the result.
    static Made make(const Edition &edition, const Book &book, const std::filesystem::path &root,
                     const std::function<void(const std::string &)> &progress);

    // The edition being made is over, made or failed: its language may be
    // asked for again, and `start` gives the next.
    void finish();

    // Whether an edition is being made.
    bool making() const { return making_.has_value(); }
    // The languages that wait or are being made.
    const std::set<std::string> &underWay() const { return underWay_; }

  private:
    std::deque<Edition> waiting_;
    std::optional<Edition> making_;
    std::set<std::string> underWay_;
};

} // namespace plumet
