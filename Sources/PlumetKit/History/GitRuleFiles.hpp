#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// Reading git's ignore, attributes and settings files without git, to tell
// whether any of them may change what git sees of a book's files. Those in
// the book folder and its repository came with the book, so none is read
// whole whatever its size: a file longer than any real one counts as one
// that may change what git sees.
namespace GitRuleFiles {

// The longest such file that is read, in bytes: a hundred times a long one.
inline constexpr std::size_t largestRuleFile = std::size_t(1) << 20;

// The text of a regular file no longer than `largestRuleFile`; absent for
// anything else (missing, a link, a FIFO, longer).
std::optional<std::string> read(const std::filesystem::path &file);

// Whether a text of patterns (an ignore or attributes file) holds one: a
// line that is neither blank nor a comment.
bool hasPatterns(std::string_view text);

// Whether a settings text mentions one of the (lower-case) words in any
// letter case: a setting of that name may be there, in any of git's ways
// of writing one.
bool mentions(std::string_view settings, std::initializer_list<std::string_view> words);

} // namespace GitRuleFiles

} // namespace plumet
