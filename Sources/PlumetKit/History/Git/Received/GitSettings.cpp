/*
 * Gathers the settings git would apply for a book's repository by reading the system's and the
 * author's own files, then the repository's two files, each with its includes read where they
 * stand. A Reader parses each file with GitConfig::parse, and for an include it reads the named
 * file before going on, so entries keep git's order. Its running byte count caps the repository's
 * files taken together. The author's files are read leniently and their faults dropped, while the
 * first fault in a repository file becomes the problem and ends the reading. Lookups walk the
 * repository's entries and then the author's from the end, so the last one written wins.
 */
#include "History/Git/Received/GitSettings.hpp"

#include "Base/HomeFolder.hpp"
#include "Platform/FileSystem.hpp"

#include <cstdlib>
#include <cstring>
#include <variant>

namespace plumet {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> environment(const char *name) {
    const char *value = std::getenv(name);
    // An empty variable counts as unset, the same as an absent one.
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

struct Missing {};
struct Refused {
    std::string what;
};
using FileText = std::variant<Missing, Refused, std::string>;

// A settings file's text when git could read it to its end: a regular file
// (a link followed, as git follows it) of at most `limit` bytes.
FileText readSettingsFile(const fs::path &file, std::size_t limit) {
    using Fault = FileSystem::BoundedRead::Fault;
    FileSystem::BoundedRead read = FileSystem::readBounded(file, limit);
    switch (read.fault) {
    case Fault::none:
        return std::move(read.text);
    case Fault::missing:
        return Missing{};
    case Fault::notRegularFile:
        return Refused{"is no file but a folder, a FIFO or a device, which git would wait on or "
                       "read without end"};
    case Fault::tooLarge:
        // limit >> 20 is the limit in whole MB: a limit of 2097152 bytes shows as 2.
        return Refused{"is larger than any settings file (" + std::to_string(limit >> 20) + " MB)"};
    case Fault::unreadable:
        break;
    }
    // Only an unreadable file gets here, and it is told by the system's text for its error number.
    return Refused{std::string("cannot be read (") + std::strerror(read.error) + ")"};
}

// Where an include names its file: "~/" is the home folder, "%(prefix)/"
// git's own, and a relative path lies beside the file that names it.
std::optional<fs::path> includedPath(const std::string &value, const fs::path &from) {
    if (value.empty())
        return std::nullopt;
    fs::path path;
    if (value.starts_with("~")) {
        path = HomeFolder::expandTilde(value);
        // A tilde still in place could not be expanded, so the include is passed over rather than
        // read as a relative path.
        if (path.string().starts_with("~"))
            return std::nullopt;
    } else if (value.starts_with("%(prefix)/")) {
        // Ten is the length of "%(prefix)/", so "%(prefix)/etc/x" becomes "/usr/etc/x".
        path = fs::path("/usr") / value.substr(10);
    } else {
        path = value;
    }
    // A relative path is taken from the including file's folder: "more" named in "/b/.git/config"
    // is "/b/.git/more".
    if (path.is_relative())
        path = from.parent_path() / path;
    return path;
}

bool isInclude(const GitSetting &setting) {
    if (setting.key() != "path")
        return false;
    // A plain include has no subsection, and an includeIf needs one for its condition. The
    // condition is never looked at, so every conditional include is read.
    return (setting.section() == "include" && !setting.subsection()) ||
           (setting.section() == "includeif" && setting.subsection());
}

// Reads one file and those it includes, in git's order.
class Reader {
  public:
    Reader(fs::path root, bool judged) : root_(std::move(root)), judged_(judged) {}

    std::vector<GitSettings::Entry> entries;
    std::optional<GitSettings::Problem> problem;

    // False once a problem stops the reading.
    bool read(const fs::path &file, int depth, const std::optional<GitSetting> &includedBy,
              const std::string &includedFrom) {
        std::string shown = shownName(file);
        auto refuse = [&](const std::string &what) {
            if (judged_)
                problem = GitSettings::Problem{shown, includedBy, includedFrom, what};
            // For the author's files a refusal records nothing and reading goes on. For the
            // repository's files it becomes the problem and stops the reading.
            return !judged_;
        };
        if (depth > GitSettings::deepestInclude)
            return refuse("is included more than " + std::to_string(GitSettings::deepestInclude) +
                          " files deep, which git refuses");
        std::size_t limit = GitSettings::largestFile;
        if (judged_)
            limit = std::min(limit, GitSettings::largestTotal - read_);
        FileText text = readSettingsFile(file, limit);
        if (std::holds_alternative<Missing>(text))
            return true;
        if (auto *refused = std::get_if<Refused>(&text)) {
            // Once anything has been read, a file that is too large is told as the files together
            // going beyond the total.
            if (read_ > 0 && refused->what.starts_with("is larger"))
                refused->what = "brings the settings files read together beyond " +
                                std::to_string(GitSettings::largestTotal >> 20) +
                                " MB, more than any repository's";
            return refuse(refused->what);
        }
        const std::string &content = std::get<std::string>(text);
        read_ += content.size();
        GitConfig::Parsed parsed = GitConfig::parse(content);
        for (GitSetting &setting : parsed.settings) {
            // The include's own entry comes before what it includes, so later settings override
            // earlier ones as they do in git.
            entries.push_back({setting, shown});
            if (!isInclude(setting) || !setting.value)
                continue;
            std::optional<fs::path> included = includedPath(*setting.value, file);
            if (included && !read(*included, depth + 1, setting, shown))
                return false;
        }
        // The settings before the fault, with their includes, stay in the entries.
        if (parsed.faultLine)
            return refuse("cannot be read: git stops at its line " +
                          std::to_string(*parsed.faultLine));
        return true;
    }

  private:
    std::string shownName(const fs::path &file) const {
        fs::path inBook = file.lexically_normal().lexically_relative(root_);
        // A path outside the root comes out starting with "..", and is then shown whole.
        if (!inBook.empty() && *inBook.begin() != "..")
            return inBook.generic_string();
        return file.string();
    }

    fs::path root_;
    bool judged_;
    std::size_t read_ = 0;
};

// The system's and the author's own settings files, as git finds them in
// this environment.
std::vector<fs::path> userFiles() {
    std::vector<fs::path> files;
    if (auto system = environment("GIT_CONFIG_SYSTEM"))
        files.emplace_back(*system);
    else if (!environment("GIT_CONFIG_NOSYSTEM"))
        files.emplace_back("/etc/gitconfig");
    // A global file replaces both the XDG file and ~/.gitconfig, and the order of this list
    // decides which value wins.
    if (auto global = environment("GIT_CONFIG_GLOBAL")) {
        files.emplace_back(*global);
        return files;
    }
    if (auto xdg = environment("XDG_CONFIG_HOME"))
        files.push_back(fs::path(*xdg) / "git/config");
    else
        files.push_back(HomeFolder::current() / ".config/git/config");
    files.push_back(HomeFolder::current() / ".gitconfig");
    return files;
}

} // namespace

GitSettings GitSettings::read(const fs::path &root) {
    GitSettings settings;
    fs::path folder = fs::absolute(root).lexically_normal();
    for (const fs::path &file : userFiles()) {
        // Each of the author's files gets a fresh, unjudged reader: its problems are dropped and
        // no total applies.
        Reader reader(folder, false);
        reader.read(file, 0, std::nullopt, "");
        for (Entry &entry : reader.entries)
            settings.user.push_back(std::move(entry.setting));
    }
    // One reader reads both files so the total spans them, and a problem in config leaves
    // config.worktree unread.
    Reader reader(folder, true);
    for (const char *file : {".git/config", ".git/config.worktree"}) {
        if (!reader.read(folder / file, 0, std::nullopt, ""))
            break;
    }
    settings.repository = std::move(reader.entries);
    settings.problem = std::move(reader.problem);
    return settings;
}

std::optional<std::optional<std::string>> GitSettings::value(std::string_view name) const {
    // The repository's settings are searched first, from the end, so they override any of the
    // author's.
    for (auto entry = repository.rbegin(); entry != repository.rend(); ++entry)
        if (entry->setting.name == name)
            return entry->setting.value;
    for (auto setting = user.rbegin(); setting != user.rend(); ++setting)
        if (setting->name == name)
            return setting->value;
    return std::nullopt;
}

bool GitSettings::flag(std::string_view name, bool otherwise) const {
    auto found = value(name);
    if (!found)
        return otherwise;
    // A value that boolean refuses also falls back to otherwise.
    return GitConfig::boolean(*found).value_or(otherwise);
}

std::optional<fs::path> GitSettings::excludesFile() const {
    auto configured = value("core.excludesfile");
    if (configured && *configured && !(*configured)->empty()) {
        std::string path = HomeFolder::expandTilde(**configured);
        return fs::path(path);
    }
    // A setting written alone or left empty gives no file, and the default place is not used in
    // its stead.
    if (configured)
        return std::nullopt;
    if (auto xdg = environment("XDG_CONFIG_HOME"))
        return fs::path(*xdg) / "git/ignore";
    return HomeFolder::current() / ".config/git/ignore";
}

bool GitSettings::sha256() const {
    auto format = value("extensions.objectformat");
    if (!format || !*format)
        return false;
    std::string word = **format;
    // Only ASCII letters are lowered, so "SHA256" matches too.
    for (char &c : word)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return word == "sha256";
}

} // namespace plumet
