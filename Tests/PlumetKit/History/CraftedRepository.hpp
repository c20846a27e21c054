#pragma once

#include "History/Git/GitHistory.hpp"

#include "Support/TemporaryFolder.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plumet::testing {

// What a sender can make of a book's repository with git's own plumbing:
// trees that git writes without judging their names ("mktree" takes "..",
// ".git" and an empty name), commits of them, and an index written by hand.

// git run by hand on the history's repository, as GitProgram starts it:
// its output; a failure throws CommandError.
inline std::string gitOn(const GitHistory &history, const std::vector<std::string> &arguments,
                         const std::optional<std::string> &input = std::nullopt) {
    return GitProgram(history.git(), history.root()).output(arguments, input);
}

inline std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> found;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        found.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

// The version made of the newest version's files and one more file, holding
// `text`, at the path of `names` as tree entries (each one a name, ".." and
// one holding slashes, an absolute path, too), with the message; HEAD then
// names it. Returns its id. "mktree" refuses a name with a slash, so the top
// tree is written as git stores one ("<mode> <name>\0<20 bytes>" each),
// which git lists as it stands.
// The file's entry has `leafMode`: "100644" for a file, "120000" for a link
// (the text is where it leads), "160000" for another repository's version
// (the text is ignored; the entry names the newest version's commit).
inline std::string craftVersion(const GitHistory &git, const std::vector<std::string> &names,
                                const std::string &text, const std::string &message,
                                const std::string &leafMode = "100644") {
    auto mktree = [&](const std::string &listing) {
        return withoutLineEnd(gitOn(git, {"mktree"}, listing));
    };
    auto binary = [](const std::string &hex) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        return bytes;
    };
    std::string object = leafMode == "160000"
                             ? withoutLineEnd(gitOn(git, {"rev-parse", "HEAD"}))
                             : withoutLineEnd(gitOn(git, {"hash-object", "-w", "--stdin"}, text));
    std::string mode = leafMode, inner = object;
    auto kind = [](const std::string &entryMode) {
        return entryMode == "040000" ? " tree " : entryMode == "160000" ? " commit " : " blob ";
    };
    for (auto name = names.rbegin(); name + 1 != names.rend(); ++name) {
        inner = mktree(mode + kind(mode) + inner + "\t" + *name + "\n");
        mode = "040000";
    }
    // In git's order: by name, a folder's as if it ended in "/". A name the
    // newest version has ("pages") is there twice, as "mktree" writes it.
    std::multimap<std::string, std::string> entries;
    auto add = [&](std::string entryMode, const std::string &name, const std::string &id) {
        bool folder = entryMode == "040000";
        entries.emplace(folder ? name + "/" : name, (folder ? std::string("40000") : entryMode) +
                                                        " " + name + '\0' + binary(id));
    };
    std::string listing = gitOn(git, {"ls-tree", "-z", "HEAD"});
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find('\0', at);
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        std::size_t tab = line.find('\t');
        add(line.substr(0, line.find(' ')), line.substr(tab + 1), line.substr(tab - 40, 40));
    }
    add(mode, names.front(), inner);
    std::string top;
    for (const auto &[key, entry] : entries)
        top += entry;
    std::string tree = withoutLineEnd(
        gitOn(git, {"hash-object", "-t", "tree", "--literally", "-w", "--stdin"}, top));
    std::string id =
        withoutLineEnd(gitOn(git, {"-c", "user.name=Sender", "-c", "user.email=sender@example.org",
                                   "commit-tree", tree, "-p", "HEAD", "-m", message}));
    gitOn(git, {"update-ref", "HEAD", id});
    return id;
}

// Replaces the index with one that lists every file of the version as git
// reports it (a path out of the book too) and the `extra` paths with their
// objects, each marked "assume unchanged" when asked, so that "status"
// finds nothing to record. Written by hand, as git never writes such an
// index itself; its checksum is left zero, which git does not check when it
// reads.
inline void writeIndexOf(const GitHistory &git, const std::string &version, bool assumeUnchanged,
                         const std::vector<std::pair<std::string, std::string>> &extra = {}) {
    struct Entry {
        std::string path;
        std::string object; // 20 bytes
    };
    auto binary = [](const std::string &hex) {
        std::string object;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            object += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        return object;
    };
    std::vector<Entry> entries;
    std::string listing = gitOn(git, {"ls-tree", "-r", "-z", version});
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find('\0', at);
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        std::size_t tab = line.find('\t');
        entries.push_back({line.substr(tab + 1), binary(line.substr(tab - 40, 40))});
    }
    for (const auto &[path, object] : extra)
        entries.push_back({path, binary(object)});
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.path < b.path; });
    auto number = [](std::string &out, std::uint32_t value, int bytes) {
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
            out += char((value >> shift) & 0xff);
    };
    std::string index = "DIRC";
    number(index, 2, 4);
    number(index, std::uint32_t(entries.size()), 4);
    for (const Entry &entry : entries) {
        std::string bytes(24, '\0'); // times, device, inode
        number(bytes, 0100644, 4);
        bytes += std::string(12, '\0'); // owner, group, size
        bytes += entry.object;
        std::uint32_t flags = std::min<std::uint32_t>(std::uint32_t(entry.path.size()), 0xfff);
        number(bytes, flags | (assumeUnchanged ? 0x8000u : 0u), 2);
        bytes += entry.path;
        bytes.append(8 - bytes.size() % 8, '\0');
        index += bytes;
    }
    index.append(20, '\0');
    std::filesystem::path file = git.root() / ".git/index";
    std::filesystem::remove(file);
    writeFile(file, index);
}

} // namespace plumet::testing
