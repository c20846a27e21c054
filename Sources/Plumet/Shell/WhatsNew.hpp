#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace plumet {

// The release notes: a small window that tells the author what this version
// brings, shown once after each new version at launch and at any time from
// "What's New in Talewick". At most one at a time. GUI thread.
namespace WhatsNew {

struct Item {
    const char *symbol; // a freedesktop icon name
    QString title;
    QString text;

    bool operator==(const Item &) const = default;
};

// The five entries, in their order, made anew on every call.
std::vector<Item> items();

// The running version (the application's version); empty when it has none.
QString currentVersion();

// Opens the window, or brings the open one to the front.
void show();

// Records the running version under "plumet.lastSeenVersion" and shows the
// window when it differs from the version recorded before (a first launch
// included). False when nothing was shown.
bool showIfUpdated();

// The open window, if any.
QWidget *window();

} // namespace WhatsNew

} // namespace plumet
