#pragma once

#include "Model/CommandError.hpp"

#include <string>
#include <string_view>

namespace plumet {

// A version of the book that is not used, for a reason the history found in
// what it read of it: a path that is no file of a book. The message is a sentence for the author;
// `reason` says the same as a clause, for a message of its own ("... cannot be trusted: <reason>").
class VersionRefused : public CommandError {
  public:
    explicit VersionRefused(const std::string &reason)
        : CommandError("The book's " + reason + ": Talewick does not use that version."),
          reason_(reason) {}

    const std::string &reason() const noexcept { return reason_; }

  private:
    std::string reason_;
};

// What a version of a book may hold, as every reader of a history judges it:
// the histories when they list or read a version, and a writer's recovery
// when it weighs a note against them. A history came with the book, so the
// paths and sizes it reports are the sender's.
namespace VersionFiles {

// Whether `path` (relative to the book folder, "/" between names) is one a
// version may hold: plain names only (none empty, ".", ".." or holding a
// NUL, so never absolute), and none of them a history's own store in any
// letter case, as a folder that ignores case would read it.
bool isBookPath(std::string_view path);

// The path as a message quotes it: at most its first 200 characters, then
// "…". A path of megabytes would make a message no window can lay out.
std::string quoted(std::string_view path);

// The refusal, naming the version by its first characters.
VersionRefused notABookPath(std::string_view versionID, std::string_view path);

} // namespace VersionFiles

} // namespace plumet
