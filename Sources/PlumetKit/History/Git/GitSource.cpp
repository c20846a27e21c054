// The files of one version, read through git's objects alone.
#include "History/Git/GitHistory.hpp"

#include "History/Git/GitBlobReader.hpp"

#include <map>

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
        GitTree files;
        try {
            if (GitProgram::isSafeRevision(rev_))
                files = GitTree::list(program_, rev_);
        } catch (const VersionRefused &) {
            throw;
        } catch (const std::exception &) {
            // git cannot list it (an unknown revision) or cannot be started:
            // the revision holds nothing to read.
        }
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
    if (!entry.size)
        return std::nullopt;
    if (*entry.size > VersionFiles::largest(path))
        throw VersionFiles::tooLarge(rev_, path, *entry.size);
    if (isYAML(path)) {
        if (!files.yaml)
            readYAML(files);
        if (auto read = files.yaml->find(entry.object); read != files.yaml->end())
            return read->second;
    }
    try {
        std::map<std::string, std::string> read =
            GitBlobReader::readWhole(program_, {{entry.object, *entry.size}});
        auto found = read.find(entry.object);
        // What the tree said of the object is what was read, or nothing is.
        if (found == read.end() || found->second.size() != *entry.size)
            return std::nullopt;
        return std::move(found->second);
    } catch (const std::exception &) {
        return std::nullopt;
    }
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
