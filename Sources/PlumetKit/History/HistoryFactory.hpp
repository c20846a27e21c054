#pragma once

#include "History/BookHistory.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// The one place that decides which history keeps a book folder's versions.
namespace HistoryFactory {

// Where git is looked for, in order: Debian's place first, then the usual
// places of other systems. The program search path is not consulted.
const std::vector<std::string> &gitCandidates();

// The first candidate that is an executable file; absent when none is.
std::optional<std::string> gitPath(const std::vector<std::string> &candidates = gitCandidates());

// A folder with a ".plumet-history" entry keeps its snapshots. Otherwise git
// is used when it is wished for, found, and its repository can be made; in
// every other case the snapshot store is. Fails only for a history that
// would run programs, lead out of the book or be split in two: a
// ".plumet-history" that is a link to a place outside it throws BookIOError,
// and a git repository that `ReceivedRepository::judge` refuses throws its
// CommandError.
std::unique_ptr<BookHistory> open(const std::filesystem::path &root, bool preferGit,
                                  const std::vector<std::string> &candidates = gitCandidates());

// What the author's git has under way in the folder's repository, when the
// folder keeps its versions there (GitHistory::workUnderWay); absent when
// nothing is, when the folder keeps snapshots, or when the repository cannot
// be read. Runs nothing, and makes no repository.
std::optional<std::string> workUnderWay(const std::filesystem::path &root);

} // namespace HistoryFactory

} // namespace plumet
