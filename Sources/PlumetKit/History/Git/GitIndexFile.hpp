#pragma once

#include "Base/FileStamp.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// The repository's index, written from a version this history made, so that
// the author's own git finds the folder clean without reading its files
// again: an entry for each file of the version with the stamp it had when
// its bytes were read. git trusts a stamp only while the file still has it,
// and reads again a file whose stamp is missing (all zeros) or was taken too
// close to the index's own time; so an entry never makes git take a changed
// file for an unchanged one. Written in version 2 of git's format, the one
// git itself writes unless told otherwise, without extensions.
namespace GitIndexFile {

struct Entry {
    std::string path;   // "/" between names
    std::string mode;   // "100644" or "100755"
    std::string object; // its blob's id
    // The file's stamp when its bytes were read; absent when it cannot be
    // vouched for.
    std::optional<FileStamp> stamp;
};

// The index holding the entries, sorted by path as git sorts them (byte by
// byte), its checksum by SHA-1 or, for a repository of SHA-256 names,
// SHA-256.
std::string encode(std::vector<Entry> entries, bool sha256);

// Puts the index in place in the repository folder `dotGit` as git does:
// written to "index.lock", made only while no other program holds it, then
// renamed over "index". False when another program holds the lock or the
// index cannot be written; the old index then stays.
bool write(const std::filesystem::path &dotGit, const std::string &index);

} // namespace GitIndexFile

} // namespace plumet
