#pragma once

#include "Shell/UpdateFeed.hpp"

#include <QDialog>

namespace plumet {

// Tells the author that a newer version is out: its number beside the
// running one, its notes, and a button that opens its download page in the
// browser. At most one at a time, never modal; deleted when it is closed.
class UpdateWindow : public QDialog {
    Q_OBJECT

  public:
    // Shows the window for the release, or the open one updated and in front.
    static void show(const UpdateRelease &release);
    // The open window, if any.
    static UpdateWindow *window();

    const UpdateRelease &release() const { return release_; }

  private:
    explicit UpdateWindow(const UpdateRelease &release);

    UpdateRelease release_;
};

} // namespace plumet
