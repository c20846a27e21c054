/*
 * Looks for a provider's command-line tool in a fixed order and returns the first hit. It tries
 * the path saved in the user defaults, then every folder of PATH followed by common per-user and
 * system install folders, then the place where the provider's desktop app keeps the tool. Each
 * step only tests whether a file is executable. For Claude, the app's per-version folders are
 * sorted newest first with numericLess before they are searched.
 */
#include "AI/AITools.hpp"

#include "Base/HomeFolder.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>
#include <string_view>

namespace plumet {

namespace fs = std::filesystem;

static std::vector<fs::path> searchFolders() {
    std::vector<fs::path> folders = FileSystem::searchPathFolders();
    // The per-user folders come after PATH's folders, so a tool found through PATH wins; "/bin"
    // here means the bin folder in the home folder.
    std::string home = HomeFolder::current().string();
    for (const char *under :
         {"/.local/bin", "/.claude/local", "/.npm-global/bin", "/.bun/bin", "/.volta/bin", "/bin"})
        folders.emplace_back(home + under);
    // The system folders come last and may repeat folders of PATH, which only repeats a check.
    for (const char *folder : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"})
        folders.emplace_back(folder);
    return folders;
}

// Orders texts with their digit runs compared as numbers ("v10" after "v9");
// true when `a` comes before `b`.
static bool numericLess(std::string_view a, std::string_view b) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Non-digits are compared byte by byte as unsigned values, so a byte above 127 sorts after
        // any ASCII character.
        if (!isDigit(a[i]) || !isDigit(b[j])) {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
            continue;
        }
        std::size_t startA = i;
        std::size_t startB = j;
        while (i < a.size() && isDigit(a[i]))
            ++i;
        while (j < b.size() && isDigit(b[j]))
            ++j;
        std::string_view runA = a.substr(startA, i - startA);
        std::string_view runB = b.substr(startB, j - startB);
        // Leading zeros are dropped, so "007" equals "7", and a run of only zeros becomes empty.
        runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
        runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
        // Without leading zeros, the longer run is the larger number: "10" comes after "9" because
        // it has 2 digits against 1. Runs of equal length compare digit by digit.
        if (runA.size() != runB.size())
            return runA.size() < runB.size();
        if (runA != runB)
            return runA < runB;
    }
    // When one text runs out, the one with less left over comes first, so "v1" comes before "v1a";
    // equal texts give false.
    return a.size() - i < b.size() - j;
}

// The names in a folder in the order the file system gives them; none when
// it cannot be listed.
static std::vector<std::string> entriesOf(const fs::path &folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing; such a folder simply
    // lists nothing.
    fs::directory_iterator it(folder, error);
    if (error)
        return names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        names.push_back(it->path().filename().string());
    }
    return names;
}

// The desktop app installs Claude Code once per version; the newest version
// folder is tried first.
static std::optional<std::string> installedClaude() {
    fs::path versions = HomeFolder::current() / "Library/Application Support/Claude/claude-code";
    auto names = entriesOf(versions);
    // Comparing b with a sorts newest first, so "2.10" is tried before "2.9".
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return numericLess(b, a); });
    for (const auto &version : names) {
        fs::path folder = versions / version;
        for (const auto &entry : entriesOf(folder)) {
            // A version folder may hold several subfolders; the first one with an executable tool
            // is used.
            fs::path candidate = folder / entry / "claude.app/Contents/MacOS/claude";
            if (FileSystem::isExecutableFile(candidate))
                return candidate.string();
        }
    }
    return std::nullopt;
}

std::optional<std::string> AITools::find(AIProvider provider) {
    std::string savedKey = "plumet." + std::string(toString(provider)) + ".path";
    // A saved path that is no longer executable is ignored, and the search goes on.
    if (auto saved = UserDefaults::string(savedKey); saved && FileSystem::isExecutableFile(*saved))
        return *saved;

    for (const auto &folder : searchFolders()) {
        fs::path candidate = folder / tool(provider);
        if (FileSystem::isExecutableFile(candidate))
            return candidate.string();
    }

    // For Claude, the app folders are the last place looked; there is no further fallback.
    if (provider == AIProvider::claude)
        return installedClaude();
    const char *appTool = "/Applications/ChatGPT.app/Contents/Resources/codex-cli/bin/codex";
    if (FileSystem::isExecutableFile(appTool))
        return std::string(appTool);
    return std::nullopt;
}

} // namespace plumet
