#pragma once

// Repositories damaged as a disk, a crash or a careless hand damages them,
// made with the real git: a branch that names a commit git does not have, a
// pack whose index is gone or no longer finds an object, an object lost.

#include "PlumetKit/History/HistoryFixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace plumet::testing {

// Every pack file of the repository in `root` of the kind `extension`.
inline std::vector<std::filesystem::path> packFiles(const std::filesystem::path &root,
                                                    const std::string &extension) {
    std::vector<std::filesystem::path> found;
    std::filesystem::path packs = root / ".git" / "objects" / "pack";
    if (!std::filesystem::is_directory(packs))
        return found;
    for (const auto &entry : std::filesystem::directory_iterator(packs))
        if (entry.path().extension() == extension)
            found.push_back(entry.path());
    return found;
}

// Every object in one pack, as `git gc` leaves a repository.
inline void packEverything(const std::filesystem::path &root) {
    AuthorsGit{root}({"repack", "-a", "-d", "-q"});
    ASSERT_EQ(packFiles(root, ".idx").size(), 1u);
}

// Every object loose, none in a pack: each can then be lost on its own.
inline void unpackEverything(const std::filesystem::path &root) {
    for (const auto &pack : packFiles(root, ".pack")) {
        std::string bytes = readFile(pack);
        for (const char *extension : {".pack", ".idx", ".rev"})
            std::filesystem::remove(std::filesystem::path(pack).replace_extension(extension));
        AuthorsGit{root}({"unpack-objects", "-q"}, bytes);
    }
}

// Removes the loose object `id`: git then lacks it.
inline void loseObject(const std::filesystem::path &root, const std::string &id) {
    unpackEverything(root);
    ASSERT_TRUE(
        std::filesystem::remove(root / ".git" / "objects" / id.substr(0, 2) / id.substr(2)));
}

// Changes one bit of `id` in the pack index that lists it: git no longer
// finds that object, though the pack still holds it.
inline void hideInPackIndex(const std::filesystem::path &root, const std::string &id) {
    std::string raw;
    for (std::size_t at = 0; at + 1 < id.size(); at += 2)
        raw += static_cast<char>(std::stoi(id.substr(at, 2), nullptr, 16));
    for (const auto &index : packFiles(root, ".idx")) {
        std::string bytes = readFile(index);
        auto found = bytes.find(raw);
        if (found == std::string::npos)
            continue;
        bytes[found + raw.size() - 1] ^= 1;
        std::filesystem::permissions(index, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_write);
        writeFile(index, bytes);
        return;
    }
    ADD_FAILURE() << "no pack index lists " << id;
}

// The commit id no repository has.
inline std::string absentCommit() { return "1234567890abcdef1234567890abcdef12345678"; }

} // namespace plumet::testing
