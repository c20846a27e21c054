#pragma once

#include "History/Git/GitProgram.hpp"

#include <string>
#include <vector>

namespace plumet {

struct ProcessStreams;

// A run of git fast-import that leaves nothing of its own behind when it
// fails. git, dying of an error, writes a crash report into the repository
// (".git/fast_import_crash_" and its process id); on a full disk it makes
// the file and can write nothing into it, and the empty file would stay for
// ever. Such a report, of this run's own git (named after its process id,
// and not there before the run), goes when it is empty; one that says
// something stays for the author to read, and so does every other report.
// So do the pack files it left half made in ".git/objects/pack" (its
// temporary pack and index, its keep file): what came into being during
// the failed run, and no process has open, goes. What was there before is
// listed before each run (one small folder), and looked at again only when
// the run fails.
namespace GitImportRun {

// Runs git with `arguments` (fast-import and its options) on the stream,
// as GitProgram::run does.
GitProgram::Result run(const GitProgram &program, const std::vector<std::string> &arguments,
                       const ProcessStreams &streams);

} // namespace GitImportRun

} // namespace plumet
