#pragma once

#include <QStringList>

#include <filesystem>
#include <optional>

namespace plumet {

// The window snapshot mode: a launch of the application that drives its own
// windows over a copy of a book, writes numbered window images and a report
// into a folder, and quits.
namespace SnapshotMode {

// The output folder named by the launch arguments (the program's path
// first): the argument after the first "--snapshot-windows", made absolute;
// none when there is no "--snapshot-windows" or nothing follows it.
std::optional<std::filesystem::path> folder(const QStringList &arguments);

// Starts the run into the folder and returns at once; the run quits the
// application when it is done.
void run(const std::filesystem::path &folder);

} // namespace SnapshotMode

} // namespace plumet
