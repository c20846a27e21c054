#pragma once

#include "History/Git/FolderRecord.hpp"
#include "History/Git/GitIndexFile.hpp"

#include <map>
#include <string>
#include <vector>

namespace plumet {

// git's index brought up to a version whose index was never put in place: a
// step killed after it moved the branch, and before it wrote the index,
// leaves the index of the version before, whose entries the author's next
// commit would record again over the new version's files.
namespace GitIndexCatchUp {

// The entries of a version's tree, by path.
using Files = std::map<std::string, FolderRecord::File>;

// Brings each entry of a file that `version` changed against `parent` to
// what `version` holds there, when the entry still holds what `parent` held
// (the same mode and blob, or no entry where `parent` had no file): that is
// the killed step's stale entry. An entry that holds anything else was staged
// by the author since, and stays; so does a side of a conflict, and a file a
// sparse checkout leaves out of the folder, which no step writes. A brought
// up entry vouches for no file's state: git looks at the file again. The
// entries stay sorted as git sorts them. True when any entry changed.
bool bringUp(std::vector<GitIndexFile::Entry> &entries, const Files &parent, const Files &version);

} // namespace GitIndexCatchUp

} // namespace plumet
