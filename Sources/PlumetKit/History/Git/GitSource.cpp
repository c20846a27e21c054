// The files of one version, read through git's objects alone.
#include "History/Git/GitHistory.hpp"

#include <charconv>
#include <set>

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
        bool safe = !rev_.empty() && rev_.front() != '-' && rev_.find('\0') == std::string::npos;
        try {
            if (safe)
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
// for once: it answers each object id with "<id> <type> <size>\n", the
// bytes and "\n". Their sizes are known from the tree: a version whose YAML
// files together are larger than any book's is refused before any is read.
void GitHistory::GitSource::readYAML(Tree &tree) const {
    std::uint64_t total = 0;
    std::set<std::string> objects;
    for (const auto &[path, entry] : tree.files.entries) {
        if (!isYAML(path) || !entry.size || !entry.isFile())
            continue;
        if (*entry.size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(rev_, path, *entry.size);
        total += *entry.size;
        objects.insert(entry.object);
    }
    if (total > VersionFiles::largestBook)
        throw VersionFiles::bookTooLarge(rev_);
    tree.yaml.emplace();
    if (objects.empty())
        return;
    std::string request;
    for (const std::string &object : objects)
        request += object + "\n";
    std::string answer;
    try {
        answer = program_.run({"cat-file", "--batch"}, request).output;
    } catch (const std::exception &) {
        return;
    }
    std::size_t at = 0;
    for (const std::string &object : objects) {
        std::size_t lineEnd = answer.find('\n', at);
        if (lineEnd == std::string::npos)
            return;
        std::string_view header = std::string_view(answer).substr(at, lineEnd - at);
        at = lineEnd + 1;
        auto first = header.find(' ');
        auto second = first == std::string_view::npos ? first : header.find(' ', first + 1);
        if (second == std::string_view::npos) // "<id> missing": nothing follows
            continue;
        std::string_view sizeText = header.substr(second + 1);
        std::size_t size = 0;
        auto [end, error] =
            std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
        if (error != std::errc() || end != sizeText.data() + sizeText.size() ||
            size > answer.size() - at)
            return;
        if (header.substr(first + 1, second - first - 1) == "blob" &&
            header.substr(0, first) == object)
            tree.yaml->emplace(object, answer.substr(at, size));
        at += size + 1;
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
        GitProgram::Result read = program_.run({"cat-file", "blob", entry.object});
        // What the tree said of the object is what was read, or nothing is.
        if (!read.succeeded || read.output.size() != *entry.size)
            return std::nullopt;
        return std::move(read.output);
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
