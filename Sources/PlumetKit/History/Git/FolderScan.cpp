#include "History/Git/FolderScan.hpp"

#include "Base/ReceivedLimits.hpp"
#include "Base/Unicode.hpp"
#include "History/Git/IgnoreRules.hpp"
#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileDescriptor.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/FolderWalk.hpp"
#include "Storage/BookPaths.hpp"

namespace plumet {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t largestRules = ReceivedLimits::largestIgnoreFile;

[[noreturn]] void refuseRules(const std::string &file, const std::string &why) {
    throw CommandError("The book's ignore rules in " + VersionFiles::quoted(file) + " " + why +
                       ": Talewick does not read them, and makes no version until the file is "
                       "shortened.");
}

// A file of ignore rules outside the book folder, when it is a regular file;
// one larger than any is refused.
std::string sharedRules(const fs::path &file, const std::string &shown) {
    std::optional<std::string> text = FileSystem::readRegularFileStart(file, largestRules + 1);
    if (!text)
        return {};
    if (text->size() > largestRules)
        refuseRules(shown, "are larger than any (" + std::to_string(largestRules >> 20) + " MB)");
    return std::move(*text);
}

// Adds the ".gitignore" of the open folder `folder`, at `path`, when it holds
// one as a regular file (git follows no link to one).
void addFolderRules(IgnoreRules &rules, int folder, const std::string &path) {
    std::optional<std::string> text =
        FileSystem::readRegularFileAt(folder, ".gitignore", largestRules + 1);
    if (!text)
        return;
    std::string file = path.empty() ? ".gitignore" : path + "/.gitignore";
    if (text->size() > largestRules)
        refuseRules(file, "are larger than any (" + std::to_string(largestRules >> 20) + " MB)");
    if (rules.wouldHoldTooMany(path, *text))
        refuseRules(file, "bring the patterns a file is weighed against beyond " +
                              std::to_string(IgnoreRules::mostPatterns));
    rules.addFolderRules(path, *text);
}

// Whether the open folder holds a ".git" of any kind: git takes such a
// folder as another repository.
bool holdsRepository(int folder) { return FileSystem::lookAt(folder, ".git").has_value(); }

bool isHeldPath(std::string_view path) {
    return Unicode::isValidUTF8(path) && VersionFiles::isBookPath(path);
}

// Adds the file a look at `path` found, when a version records it.
void addWhenRecordable(std::map<std::string, ScannedFile> &files, std::string_view path,
                       const std::optional<FileSystem::EntryLook> &look) {
    if (look && VersionFiles::isRecordable(path, look->regularFile,
                                           static_cast<std::uint64_t>(look->stamp.size)))
        files.emplace(std::string(path), ScannedFile{look->stamp, look->executable});
}

} // namespace

std::map<std::string, ScannedFile> FolderScan::scan(const fs::path &root,
                                                    const GitSettings &settings,
                                                    const std::vector<std::string> &forced) {
    IgnoreRules rules(settings.flag("core.ignorecase", false));
    std::map<std::string, ScannedFile> files;
    FileDescriptor top(FileSystem::openFolder(root));
    if (top.get() < 0)
        return files;
    addFolderRules(rules, top.get(), "");
    rules.addSharedRules(sharedRules(root / ".git/info/exclude", ".git/info/exclude"));
    if (std::optional<fs::path> excludes = settings.excludesFile()) {
        fs::path file = excludes->is_relative() ? root / *excludes : *excludes;
        rules.addSharedRules(sharedRules(file, file.string()));
    }

    FolderWalk::Visitor visitor;
    visitor.entry = [&](const FolderWalk::Entry &entry) {
        using Kind = FolderWalk::Kind;
        if (entry.kind != Kind::file && entry.kind != Kind::folder)
            return false;
        if (!isHeldPath(entry.path) || rules.isIgnored(entry.path, entry.kind == Kind::folder))
            return false;
        std::string name(entry.name);
        if (entry.kind == Kind::folder) {
            FileDescriptor folder(FileSystem::openFolderAt(entry.folder, name));
            if (folder.get() < 0 || holdsRepository(folder.get()))
                return false;
            addFolderRules(rules, folder.get(), std::string(entry.path));
            return true;
        }
        addWhenRecordable(files, entry.path, FileSystem::lookAt(entry.folder, name));
        return false;
    };
    visitor.unlisted = [](const std::string &, FolderWalk::Unlisted) {};
    FolderWalk::walk(root, visitor);

    // The book's own files, wherever the rules would leave them: looked at
    // on their way from the book folder, which no link may lead out of.
    for (const std::string &path : forced) {
        if (files.count(path) != 0 || !isHeldPath(path) || BookPaths::linkOnTheWay(root, path))
            continue;
        addWhenRecordable(files, path, FileSystem::look(root / path));
    }
    return files;
}

} // namespace plumet
