// Where git's ignore rules come from, looked at without running git: a book
// whose files no rule can touch needs no forced "add" of them.
#include "History/GitHistory.hpp"

#include "History/GitRuleFiles.hpp"
#include "Storage/BookIO.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace plumet {

namespace fs = std::filesystem;

static std::optional<std::string> environment(const char *name) {
    const char *value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

static bool isThere(const fs::path &path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Where git reads its own configuration and the user's global excludes file,
// as it finds them in this environment.
static std::vector<fs::path> outsideConfigurations() {
    std::vector<fs::path> files;
    if (auto system = environment("GIT_CONFIG_SYSTEM"))
        files.emplace_back(*system);
    else if (!environment("GIT_CONFIG_NOSYSTEM"))
        files.emplace_back("/etc/gitconfig");
    auto home = environment("HOME");
    auto xdg = environment("XDG_CONFIG_HOME");
    if (auto global = environment("GIT_CONFIG_GLOBAL")) {
        files.emplace_back(*global);
    } else {
        if (xdg)
            files.push_back(fs::path(*xdg) / "git/config");
        if (home) {
            files.push_back(fs::path(*home) / ".config/git/config");
            files.push_back(fs::path(*home) / ".gitconfig");
        }
    }
    return files;
}

static std::vector<fs::path> defaultExcludesFiles() {
    std::vector<fs::path> files;
    if (auto xdg = environment("XDG_CONFIG_HOME"))
        files.push_back(fs::path(*xdg) / "git/ignore");
    if (auto home = environment("HOME"))
        files.push_back(fs::path(*home) / ".config/git/ignore");
    return files;
}

// A configuration that sets an excludes file, or may through another file;
// false for one that is missing.
static bool namesExcludes(const fs::path &file) {
    auto text = GitRuleFiles::read(file);
    if (!text)
        return isThere(file); // what cannot be read here may still be read by git
    return GitRuleFiles::mentions(*text, {"excludesfile", "include"});
}

// A file of patterns with at least one pattern. False for one that is
// missing.
static bool hasPatterns(const fs::path &file) {
    auto text = GitRuleFiles::read(file);
    if (!text)
        return isThere(file);
    return GitRuleFiles::hasPatterns(*text);
}

bool GitHistory::mayIgnore(const std::vector<std::string> &bookFiles) const {
    auto rootRules = GitRuleFiles::read(root_ / ".gitignore");
    if (rootRules ? *rootRules != BookIO::gitignoreText : isThere(root_ / ".gitignore"))
        return true;
    std::set<fs::path> folders;
    for (const auto &file : bookFiles) {
        for (fs::path folder = fs::path(file).parent_path(); !folder.empty();
             folder = folder.parent_path())
            folders.insert(folder);
    }
    for (const auto &folder : folders) {
        if (isThere(root_ / folder / ".gitignore"))
            return true;
    }
    if (hasPatterns(root_ / ".git/info/exclude"))
        return true;
    auto configurations = outsideConfigurations();
    configurations.push_back(root_ / ".git/config");
    configurations.push_back(root_ / ".git/config.worktree");
    if (std::any_of(configurations.begin(), configurations.end(), namesExcludes))
        return true;
    auto excludes = defaultExcludesFiles();
    return std::any_of(excludes.begin(), excludes.end(),
                       [](const fs::path &file) { return isThere(file); });
}

// A configuration that sets an excludes or attributes file (whose rules can
// make a file read as changed), or may through another file.
static bool namesRuleFiles(const fs::path &file) {
    auto text = GitRuleFiles::read(file);
    if (!text)
        return isThere(file);
    return GitRuleFiles::mentions(*text, {"excludesfile", "attributesfile", "include"});
}

std::optional<std::vector<fs::path>> GitHistory::ignoreRuleSources() const {
    std::vector<fs::path> files = outsideConfigurations();
    files.push_back(root_ / ".git/config");
    files.push_back(root_ / ".git/config.worktree");
    if (std::any_of(files.begin(), files.end(), namesRuleFiles))
        return std::nullopt;
    files.push_back(root_ / ".git/info/exclude");
    files.push_back(root_ / ".git/info/attributes");
    for (fs::path &file : defaultExcludesFiles())
        files.push_back(std::move(file));
    if (auto xdg = environment("XDG_CONFIG_HOME"))
        files.push_back(fs::path(*xdg) / "git/attributes");
    if (auto home = environment("HOME"))
        files.push_back(fs::path(*home) / ".config/git/attributes");
    return files;
}

} // namespace plumet
