#pragma once

#include "History/Git/GitProgram.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// git's own upkeep of a book's repository ("gc --auto"), run after a version
// now and then: it merges the packs that every version adds and packs loose
// objects. The repository may have come with the book, and git's upkeep
// reads its settings: a sender's delta window of fifty thousand, or an upkeep
// asked for after every second pack, would make the next step wait for
// minutes. So the upkeep runs with settings of its own for everything git's
// gc and repack read that decides how much they do, how long they take or
// what else they touch, given after the repository's and so read last, and
// with none of the book's.
namespace GitUpkeep {

struct Setting {
    std::string_view name; // as git's documentation spells it
    std::string value;

    bool operator==(const Setting &) const = default;
};

// The settings every upkeep run is given.
const std::vector<Setting> &settings();

// Settings under "gc.", "pack." and "repack." that git's upkeep may read but
// that no value given here can replace (names with a part of the author's
// choosing, lists that a further value only adds to), with why none of them
// can make a step wait or reach anything else.
struct LeftAlone {
    std::string_view name;
    std::string_view why;
};
const std::vector<LeftAlone> &leftAlone();

// Whether git's upkeep may find anything to do by our settings: loose
// objects or packs past their limits. Counted without git, for a version
// rarely leaves any.
bool mayBeDue(const std::filesystem::path &root);

// Runs git's upkeep with `settings()` when it may be due. Never throws: a
// repository that is not kept up only grows a little slower to read.
void runIfDue(const GitProgram &git);

} // namespace GitUpkeep

} // namespace plumet
