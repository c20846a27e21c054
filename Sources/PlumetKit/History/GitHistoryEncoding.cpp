// Where a git "working-tree-encoding" rule comes from. git names the book
// file it could not convert and the attribute, but not the attributes file
// that asked for the conversion, which a received book may bring unseen.
#include "History/GitHistory.hpp"

#include "Base/HomeFolder.hpp"
#include "History/GitRuleFiles.hpp"

#include <cstdlib>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

static bool setsEncoding(const fs::path &file) {
    std::optional<std::string> text = GitRuleFiles::read(file);
    return text && text->find("working-tree-encoding") != std::string::npos;
}

// The user's own attributes file: git's setting, else its default place.
static fs::path userAttributesFile(const std::string &configured) {
    if (!configured.empty())
        return configured;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return fs::path(config) / "git" / "attributes";
    return HomeFolder::current() / ".config" / "git" / "attributes";
}

std::string GitHistory::encodingRuleNote() const {
    // Every attributes file git reads for the book: those in its folders, the
    // repository's own, the user's.
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root_, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().filename() == ".gitattributes")
            files.push_back(it->path());
    }
    files.push_back(root_ / ".git" / "info" / "attributes");
    std::string configured = run({"config", "--type=path", "--get", "core.attributesFile"}, true);
    while (!configured.empty() && configured.back() == '\n')
        configured.pop_back();
    files.push_back(userAttributesFile(configured));

    std::string named;
    for (const fs::path &file : files) {
        if (!setsEncoding(file))
            continue;
        fs::path inBook = file.lexically_relative(root_);
        bool inside = !inBook.empty() && *inBook.begin() != "..";
        named += (named.empty() ? "" : ", ") + (inside ? inBook : file).string();
    }
    if (named.empty())
        return "";
    return "The encoding is asked for by a working-tree-encoding rule in " + named + ".";
}

} // namespace plumet
