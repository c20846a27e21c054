#pragma once

#include "Desktop/Question.hpp"

namespace plumet {

class PlumetApp;

// What Quit asks while long jobs have results still to commit: each job
// named with its book, an edition with those waiting their turn after it,
// and whether to wait or to quit anyway and lose them. It follows the jobs
// of every book while the author reads it, those of a book window opened
// meanwhile too: a job that ends leaves it, and once none is left it has
// nothing to ask. GUI thread.
class QuitQuestion final : public Question {
    Q_OBJECT

  public:
    explicit QuitQuestion(const PlumetApp &app);

    std::optional<QString> message() const override;

  private:
    // Follows the work of each store the application has now.
    void followStores();

    const PlumetApp &app_;
};

} // namespace plumet
