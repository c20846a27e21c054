#pragma once

#include "Model/Book.hpp"

#include <functional>

class QObject;

namespace plumet {

class BookStore;

// ChatGPT looks at the pages and writes the art style, the characters and
// what each picture shows. The run renders every page that has a picture
// (its text laid on it, in the main language) into an owner-only folder of
// its own, which goes when the run ends, and asks ChatGPT with the images
// attached, whatever AI the window has chosen. It takes the book as it is
// when it starts and is not tied to the sheet that started it.
namespace LearningRun {

inline constexpr const char *busyLine = "ChatGPT is looking at the pictures…";
inline constexpr const char *versionMessage = "Characters and pictures described by ChatGPT";

// Starts a run in the background. What it learnt becomes one version
// (`versionMessage`), made on top of the book as it is when the run ends;
// a failure sets the store's `lastError`, is kept in its conversation too,
// and changes nothing. After a run that learnt, `done` runs on the GUI
// thread, unless `receiver` is gone by then.
void start(BookStore &store, const QObject *receiver, std::function<void()> done);

} // namespace LearningRun

} // namespace plumet
