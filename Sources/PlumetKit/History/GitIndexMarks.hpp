#pragma once

#include <cstddef>
#include <string_view>

namespace plumet {

// The marks git's index may carry on a tracked file that make git pass over
// its changes: "assume unchanged" (git never looks at the file) and "skip
// worktree" (git leaves the file out of what it compares and records).
namespace GitIndexMarks {

// An index larger than any book's (a received one may claim gigabytes) is
// not read whole; git is asked about it instead.
constexpr std::size_t largestIndex = std::size_t(64) << 20;

// Whether git, reading the index file `index` whose object names are
// `hashSize` bytes long (20 for SHA-1, 32 for SHA-256), may pass over a
// change: an entry carries one of the marks, or git may read the index
// otherwise than it is walked here (split in two files, with folders in
// place of their files, read in parts by an offset table, or with a part not
// known here), or it cannot be walked at all. False only when every entry is
// read as git reads it and none is marked.
bool mayHide(std::string_view index, std::size_t hashSize);

} // namespace GitIndexMarks

} // namespace plumet
