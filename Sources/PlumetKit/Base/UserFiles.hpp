#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small files a program keeps for the user between runs, in the user's own
// settings and state folders (HomeFolder), never in a book: what it
// remembers for the author. Another program of the user's, or a mistake,
// may have put anything in their place, so they are read with care and
// written whole. Declared here so that the programs keep them alike;
// implemented over the system's file calls in Platform/UserFiles.cpp.
namespace plumet::UserFiles {

// The bytes of the regular file at `path`, at most `limit` of them; none for
// a file that is missing, larger, unreadable or no regular file. A link is
// not followed, and a pipe standing there is never waited on.
std::optional<std::string> read(const std::filesystem::path &path, std::size_t limit);

// Puts `bytes` at `path` in one step, in place of whatever file stands
// there (a link, a pipe: what a link leads to is never written, nor is a
// pipe opened), readable and writable by the user only; the folders missing
// on the way are made owner-only. False when it cannot be written (a folder
// stands there, a folder cannot be made, the disk is full): what was there
// stays.
bool write(const std::filesystem::path &path, std::string_view bytes);

} // namespace plumet::UserFiles
