#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plumet::testing {

// A private folder under the system's temporary directory, removed with
// everything in it when the test is done.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        auto pattern = (std::filesystem::temp_directory_path() / "plumet-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path &relative) const {
        return path_ / relative;
    }

  private:
    std::filesystem::path path_;
};

// Writes a file, making its folders first.
inline void writeFile(const std::filesystem::path &path, std::string_view contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A whole file's bytes, or the text "<missing>" when it cannot be read.
inline std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything below a folder, folders and links as themselves: each path with
// what it is (a file's bytes, a link's target, or "folder"); nothing for a
// folder that is missing.
inline std::map<std::string, std::string> everyEntry(const std::filesystem::path &root) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        std::string path = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            entries[path] = "link to " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[path] = "folder";
        else
            entries[path] = readFile(it->path());
    }
    return entries;
}

} // namespace plumet::testing
