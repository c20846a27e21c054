#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// A book's git repository may come from someone else, inside the book's zip:
// what it holds is data, never instructions. These are the judgements of such
// a repository made before git runs in it.
namespace ReceivedRepository {

// Throws CommandError "This book's git repository cannot keep its history:
// <why> ..." with the advice that goes with it.
[[noreturn]] void refuse(const std::string &why);

// Why a repository's own settings may not hold the setting `name`, as git
// lists it (section and key in lower case): the end of a sentence that begins
// "its setting <name> (in <file>) ". Absent for the settings a book's
// repository needs: those "git init" writes on any system, the remote an
// author keeps the book on, the author's name and line endings, and the
// format's declaration ("extensions.*", which git's own format check judges),
// but never a partial clone's, which makes git fetch what it lacks.
std::optional<std::string> settingRefusal(std::string_view name);

// Refuses, with `refuse`, what git would be led astray by in the book folder
// `root`, whose ".git" is a folder: a ".git" that holds no repository (git
// would look for one around the book); in ".git" a link (git would read or
// write through it), a FIFO or a device node (git would wait on it for ever
// or read a device) but in `privateFolder`, whose files git never reads, or
// a folder that cannot be looked through; elsewhere in the book a repository
// of its own, whose settings git would follow when it looks at that folder.
// Walks the folders from their listings, without a look at each file.
void refuseMisleadingEntries(const std::filesystem::path &root,
                             const std::filesystem::path &privateFolder);

} // namespace ReceivedRepository

} // namespace plumet
