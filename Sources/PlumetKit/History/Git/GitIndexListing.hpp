#pragma once

#include "History/Git/GitIndexFile.hpp"
#include "Model/CommandError.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace plumet {

class GitProgram;

// git's index of the book folder as git itself lists it ("ls-files --stage
// --debug --sparse -z"): every entry with the state and marks git keeps for
// it. Talewick reads the index itself (GitIndexFile); git is asked only for
// an index that reader does not read while git may (one larger than any book
// needs, or holding a path no version may hold), so that which files a
// sparse checkout leaves out of the folder, and what the author staged, are
// what the author's git reads, never taken for none. The listing reads the
// index alone: no file of the folder is looked at.
namespace GitIndexListing {

// The entries of a listing, in git's order, by SHA-1 or SHA-256 ids;
// absent for one that does not read, or whose entries are not in git's
// order, each once (git's listing of an index it misread). An entry at a
// path git itself never writes into an index (one climbing out of the
// folder, absolute, or into a repository) is left out: a received index may
// hold one, and nothing follows it.
std::optional<std::vector<GitIndexFile::Entry>> parse(std::string_view listing, bool sha256);

// The index of the book folder as `program`'s git lists it. Throws
// CommandError naming the index, with git's own words, when git cannot read
// it either, or lists more than any index holds: what it is, and for a
// damaged one how git makes it again. The sparse checkout is spoken of only
// where one is on.
GitIndexFile::Index list(const GitProgram &program, bool sha256);

// The CommandError of the index of `program`'s repository that this user
// may not read, and so neither may the author's git (`why`: the system's
// words, "Permission denied").
CommandError notReadable(const GitProgram &program, const std::string &why);

} // namespace GitIndexListing

} // namespace plumet
