#pragma once

#include "History/GitHistory.hpp"

#include "Support/TemporaryFolder.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace plumet::testing {

// What a sender can make of a book's repository with git's own plumbing:
// trees that git writes without judging their names ("mktree" takes "..",
// ".git" and an empty name), commits of them, and an index written by hand.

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
// `text`, at the path of `names` as tree entries (each one a name, "" and
// ".." too), with the message; HEAD then names it. Returns its id.
inline std::string craftVersion(const GitHistory &git, const std::vector<std::string> &names,
                                const std::string &text, const std::string &message) {
    auto mktree = [&](const std::string &listing) {
        return withoutLineEnd(git.runWithInput({"mktree"}, listing, false));
    };
    std::string object =
        withoutLineEnd(git.runWithInput({"hash-object", "-w", "--stdin"}, text, false));
    std::string entry = "100644 blob " + object + "\t" + names.back() + "\n";
    for (auto name = names.rbegin() + 1; name != names.rend(); ++name)
        entry = "040000 tree " + mktree(entry) + "\t" + *name + "\n";
    std::string tree = mktree(git.run({"ls-tree", "HEAD"}, false) + entry);
    std::string id =
        withoutLineEnd(git.run({"commit-tree", tree, "-p", "HEAD", "-m", message}, false));
    git.run({"update-ref", "HEAD", id}, false);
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
    std::string listing = git.run({"ls-tree", "-r", "-z", version}, false);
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
