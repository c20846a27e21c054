#pragma once

#include "Snapshot/SnapshotTask.hpp"

#include <QImage>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace plumet {

class BookStore;
class PlumetApp;

// The window snapshot mode: a launch of the application that drives its own
// windows over a copy of a book, images every window, panel and sheet, tries
// the main edits end to end, writes numbered window images and "report.txt"
// into a folder, and quits. It acts on the windows only as a person would:
// through the book store's fields and operations, the router, the release
// notes and the updater. Everything here runs on the GUI thread, in the one
// task that `run` starts; its state only grows and is never reset.
namespace SnapshotMode {

// ---- Start, arguments and report ----

// The output folder named by the launch arguments (the program's path
// first): the argument after the first "--snapshot-windows", made absolute;
// none when there is no "--snapshot-windows" or nothing follows it.
std::optional<std::filesystem::path> folder(const QStringList &arguments);

// The book the mode drives a copy of: the argument after the first "--book"
// among the process's arguments, made absolute; none without one.
std::optional<std::filesystem::path> bookArgument();

// Starts the mode into the folder and returns at once: the tour runs from
// the event loop, then the report is written and the application quits.
// The application's own window rules (the welcome window coming back, the
// quit when no window is left) are held meanwhile: the tour closes windows.
void run(const std::filesystem::path &folder, PlumetApp &app);

// The first step of `run`: keeps the folder for the images and the report
// and creates it with any missing parents (an error is ignored: images and
// the report are then missing).
void useFolder(const std::filesystem::path &folder);

// Appends a line to the report and writes it to standard error after
// "Plumet snapshot: ".
void note(const std::string &line);
// Counts a check and notes "PASS" or "FAIL", two blanks and the label, then
// " — " and the detail when there is one.
void check(const std::string &label, bool passed, const std::string &detail = {});

// What the run has so far: the folder, the lines noted, the counts.
const std::optional<std::filesystem::path> &outputFolder();
const std::vector<std::string> &report();
int passed();
int failed();

// ---- Window imaging ----

// Suspends the task for that many milliseconds while the event loop runs.
inline Pause settle(int milliseconds) { return Pause{milliseconds}; }

// The window's picture as it draws itself, in device pixels (points times
// the screen's pixel ratio); none for no window, one never shown or hidden,
// or one that cannot draw.
std::optional<QImage> windowImage(QWidget *window);

// Writes the window's picture to "<name>.png" in the output folder,
// replacing an older one, and notes "<name>: <width>×<height>" in pixels.
// Without a picture it notes "<name>: no image"; when the file cannot be
// written, "<name>: not written — " and the reason, so that the report never
// lists an image that is not there.
void save(const std::string &name, QWidget *window);

// ---- The tour and the end-to-end run ----

// The whole tour over a working copy of the book of `bookArgument`, with
// the end-to-end run; returns when it is over and its temporary folders are
// gone.
SnapshotTask runAll(PlumetApp &app);

// The scripted edits, exports and comparison on the tour's store, each
// followed by its check, and the AI tools' notes.
SnapshotTask endToEnd(BookStore &store);

// The test picture: 1200 × 1200 pixels, sky above, grass below, an orange
// ellipse in the middle; opaque, sRGB.
QImage makeTestPicture();

} // namespace SnapshotMode

} // namespace plumet
