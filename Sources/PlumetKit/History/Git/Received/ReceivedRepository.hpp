#pragma once

#include "History/Git/Received/GitSettings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// A book's git repository may come from someone else, inside the book's zip:
// what it holds is data, never instructions. git only ever reads and writes
// its objects, refs and index (GitProgram), so this is all that is judged of
// it, once, when its history is opened, before git runs in it: what could
// still make git run a program, reach another place, read without end, wait
// for ever or keep the book's versions somewhere else. Everything else an
// author's repository carries is let through.
namespace ReceivedRepository {

// Throws CommandError "This book's git repository cannot keep its history:
// <why>" with what the author can do about it (never the removal of ".git",
// which would throw the history away), for:
// - a ".git" that is no folder of the book's own (a file naming a repository
//   elsewhere, as a linked worktree has, or a link), or holds no repository;
// - in ".git" a link, a FIFO or a device (but where git never opens
//   anything while Talewick runs it, as in "hooks", and a FIFO or a device
//   in `privateFolder`, whose files git never reads), a folder that cannot
//   be looked through (one removed meanwhile is gone, not refused), a file
//   git reads whole (HEAD, the refs, the packed refs, the shallow list, the
//   grafts) longer than any git writes for a book, or a pointer to another
//   repository's objects or settings ("objects/info/alternates",
//   "commondir");
// - settings git could not read to their end (GitSettings::Problem), or one
//   that makes git fetch what it lacks from another place (a partial
//   clone's), named with the one git command that removes it;
// - a format this git cannot read (git's own reason).
// Does nothing for a folder without ".git"; `git` is git's full path.
void judge(const std::filesystem::path &root, const std::filesystem::path &privateFolder,
           const std::string &git);

// Why a setting of the repository's own may not stay, as the end of a
// sentence that begins "its setting <name> (in <file>) "; absent for one
// that may.
std::optional<std::string> settingRefusal(const GitSetting &setting);

// The command that removes a setting from the file it is in, run in the
// book folder; the name quoted for a shell where it needs to be.
std::string removal(const GitSettings::Entry &entry);

} // namespace ReceivedRepository

} // namespace plumet
