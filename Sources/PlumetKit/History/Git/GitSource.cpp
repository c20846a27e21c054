// The files of one version, read through git's objects alone.
#include "History/Git/GitHistory.hpp"

#include "Base/Unicode.hpp"
#include "History/Git/GitBlobReader.hpp"

#include <map>
#include <system_error>

namespace plumet {

static bool isYAML(std::string_view path) {
    return path.size() > 5 && path.substr(path.size() - 5) == ".yaml";
}

GitHistory::GitSource::Tree &GitHistory::GitSource::tree() const {
    if (refused_)
        throw *refused_;
    if (tree_)
        return *tree_;
    try {
        // What is no revision, or a folder without a repository, names
        // nothing to read. One git cannot list throws (GitTree::list), and
        // is asked again at the next read.
        GitTree files;
        if (GitProgram::isSafeRevision(rev_) && hasRepository(program_.root()))
            files = GitTree::list(program_, rev_);
        tree_.emplace(Tree{std::move(files), std::nullopt});
    } catch (const VersionRefused &refused) {
        refused_ = refused;
        throw;
    }
    return *tree_;
}

// One `cat-file --batch` for every YAML file of the tree, each object asked
// for once. Their sizes are known from the tree: a version whose YAML files
// together are larger than any book's is refused before any is read. A
// file git cannot give whole here is read again on its own when asked for.
void GitHistory::GitSource::readYAML(Tree &tree) const {
    std::uint64_t total = 0;
    std::map<std::string, std::uint64_t> objects; // each with its size in the tree
    for (const auto &[path, entry] : tree.files.entries) {
        if (!isYAML(path) || !entry.size || !entry.isFile())
            continue;
        if (*entry.size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(rev_, path, *entry.size);
        total += *entry.size;
        objects.emplace(entry.object, *entry.size);
    }
    if (total > VersionFiles::largestBook)
        throw VersionFiles::bookTooLarge(rev_);
    tree.yaml.emplace();
    std::vector<GitBlobReader::Request> requests;
    for (const auto &[object, size] : objects)
        requests.push_back({object, size});
    try {
        *tree.yaml = GitBlobReader::readWhole(program_, requests);
    } catch (const std::exception &) {
    }
}

std::optional<std::string> GitHistory::GitSource::data(const std::string &path) const {
    Tree &files = tree();
    auto found = files.files.entries.find(path);
    if (found == files.files.entries.end())
        return std::nullopt;
    const GitTree::Entry &entry = found->second;
    // A link's blob holds where it leads, never a file's bytes.
    if (!entry.isFile())
        throw VersionFiles::notAFile(rev_, path, entry.mode);
    // Listed without a size: git lacks its blob. The version holds the file
    // all the same, and no read of it may pass for a version without it.
    if (!entry.size)
        throw VersionFiles::contentsMissing(rev_, path);
    if (*entry.size > VersionFiles::largest(path))
        throw VersionFiles::tooLarge(rev_, path, *entry.size);
    if (isYAML(path)) {
        if (!files.yaml)
            readYAML(files);
        if (auto read = files.yaml->find(entry.object); read != files.yaml->end())
            return read->second;
    }
    std::map<std::string, std::string> read;
    try {
        read = GitBlobReader::readWhole(program_, {{entry.object, *entry.size}});
    } catch (const std::system_error &error) {
        throw program_.unreadable(versionName(), "git: " + error.code().message());
    } catch (const CommandError &error) {
        throw program_.unreadable(versionName(), error.what());
    }
    auto blob = read.find(entry.object);
    // What the tree said of the object is what was read, or the version's
    // file is not there to read.
    if (blob == read.end() || blob->second.size() != *entry.size)
        throw VersionFiles::contentsMissing(rev_, path);
    return std::move(blob->second);
}

std::string GitHistory::GitSource::versionName() const {
    return "version " + std::string(Unicode::firstGraphemes(rev_, 8));
}

std::vector<std::string> GitHistory::GitSource::list(const std::string &path) const {
    std::string prefix = path.empty() ? std::string() : path + "/";
    std::vector<std::string> names;
    const auto &entries = tree().files.entries;
    for (auto it = entries.lower_bound(prefix);
         it != entries.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        std::string name = it->first.substr(prefix.size());
        name = name.substr(0, name.find('/'));
        if (!name.empty() && (names.empty() || names.back() != name))
            names.push_back(std::move(name));
    }
    return names;
}

} // namespace plumet
