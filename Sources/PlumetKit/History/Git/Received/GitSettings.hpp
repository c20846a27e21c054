#pragma once

#include "Base/ReceivedLimits.hpp"
#include "History/Git/Received/GitConfig.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// The settings git reads for a book's repository, from every file it reads
// them from, read as git reads them and without git: the system's and the
// author's own files, then the repository's ".git/config" and
// ".git/config.worktree", each with the files it includes in their place
// ("include.path", and "includeIf.<condition>.path" whatever the
// condition). The repository's files came with the book: each is read only
// when it is a regular file no larger than `largestFile`, and no more than
// `largestTotal` of them together.
struct GitSettings {
    static constexpr std::size_t largestFile = ReceivedLimits::largestSettingsFile;
    static constexpr std::size_t largestTotal = ReceivedLimits::largestSettings;
    // How deep git follows files that include others.
    static constexpr int deepestInclude = ReceivedLimits::deepestSettingsInclude;

    struct Entry {
        GitSetting setting;
        // The file it is written in, as the author finds it: from the book
        // folder (".git/config") when it lies in it, else its whole path.
        std::string file;

        bool operator==(const Entry &) const = default;
    };

    // Why the repository's settings cannot be read as git would read them,
    // or not without end: git itself would stop, wait or read without end.
    struct Problem {
        std::string file;                     // as in `Entry::file`
        std::optional<GitSetting> includedBy; // the setting that names the file
        std::string includedFrom;             // the file that setting is in
        std::string what;                     // the end of a sentence about the file
        bool operator==(const Problem &) const = default;
    };

    std::vector<GitSetting> user;   // the system's and the author's own, in order
    std::vector<Entry> repository;  // the repository's own, in order
    std::optional<Problem> problem; // the first; the repository's settings end there

    // Reads them for the book folder `root`. Never throws: a file of the
    // author's own that cannot be read is passed over, one of the
    // repository's is the `problem`.
    static GitSettings read(const std::filesystem::path &root);

    // The value git uses for `name` (in lower case but for a subsection): the
    // last one written anywhere. Absent when none is; an absent value of a
    // present name (written alone) is "true".
    std::optional<std::optional<std::string>> value(std::string_view name) const;
    // The same read as a yes or no; `otherwise` when absent or unreadable.
    bool flag(std::string_view name, bool otherwise) const;

    // The file git reads the author's ignore rules from ("core.excludesFile",
    // else its default place); absent when there is none.
    std::optional<std::filesystem::path> excludesFile() const;
    // Whether the repository keeps its objects by SHA-256 rather than SHA-1.
    bool sha256() const;
};

} // namespace plumet
