// The readers of a received repository's ".git/HEAD" and branch files: a NUL
// cuts the input into HEAD's text and the text of the branch file
// "refs/heads/main", read as the files of a repository folder as well as
// texts. Whatever they hold, an id read is one git writes, and a branch read
// is a file in "refs/heads" that never climbs out.

#include "History/Git/GitRefs.hpp"

#include "FuzzFolder.hpp"
#include "Support/TemporaryFolder.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool isID(const std::string &id) {
    return (id.size() == 40 || id.size() == 64) && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    std::string_view head = input.substr(0, input.find('\0'));
    std::string_view branch =
        head.size() < input.size() ? input.substr(head.size() + 1) : std::string_view();

    if (auto named = plumet::GitRefs::branchOf(head)) {
        if (!named->starts_with("refs/heads/") || named->find("..") != std::string::npos ||
            named->find('\0') != std::string::npos)
            std::abort();
    }
    for (std::string_view text : {head, branch}) {
        if (auto id = plumet::GitRefs::idOf(text); id && !isID(*id))
            std::abort();
    }

    namespace fs = std::filesystem;
    const fs::path dotGit = plumet::fuzzing::folder() / ".git";
    fs::remove_all(dotGit);
    plumet::testing::writeFile(dotGit / "HEAD", head);
    plumet::testing::writeFile(dotGit / "refs/heads/main", branch);
    if (auto id = plumet::GitRefs::headID(dotGit); id && !isID(*id))
        std::abort();
    return 0;
}
