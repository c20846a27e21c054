#pragma once

#include "Model/CommandError.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

// A step of the book that failed for lack of room on the disk is told as
// that, with the book named: the file the failed write was making (one of
// the history's own, a temporary file of git's) means nothing to the author.
namespace plumet::FullDisk {

// Why the error is one of a disk with no room left, in the system's words
// ("No space left on device", "Disk quota exceeded"): a write of this
// process that failed so, or git's that did, as git tells it. Absent for any
// other error.
std::optional<std::string> reason(const std::exception &error);

// "The disk that holds the book <root> is full (<why>). Make room on it, then
// try again."
CommandError told(const std::filesystem::path &root, const std::string &why);

// Within a handler of a step of the book in `root`: throws the error being
// handled as `told` when it is one of a full disk, else throws it again as
// it is.
[[noreturn]] void rethrow(const std::filesystem::path &root);

} // namespace plumet::FullDisk
