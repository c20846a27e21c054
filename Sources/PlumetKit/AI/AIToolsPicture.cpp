/*
 * Asks ChatGPT's tool for one picture and then finds the file the tool wrote. The prompt is
 * wrapped in fixed instructions, and the start time is taken before the request. After the tool
 * returns, the generated-images folder under the home folder is searched for the newest picture
 * file modified since shortly before that start.
 */
#include "AI/AITools.hpp"

#include "AI/AIError.hpp"
#include "Base/HomeFolder.hpp"
#include "Base/Unicode.hpp"
#include "Platform/FileSystem.hpp"

#include <array>
#include <string_view>

namespace plumet {

namespace fs = std::filesystem;

static long long nanosecondsSinceEpoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

static std::string fullPicturePrompt(const std::string &prompt, bool withReferences) {
    std::string full =
        "Use your image generation tool to create exactly one image as described below. ";
    // The sentence about references is added only when pictures are attached.
    if (withReferences)
        full += "The attached image(s) are references: match their art style, characters and "
                "colours exactly; when told to edit an attached picture, keep everything else in "
                "it unchanged.";
    full += "\nDo not write or run any code and do not create files yourself; just generate the "
            "image, then reply with one short sentence.\n\n";
    return full + prompt;
}

static bool isPictureFile(const fs::path &path) {
    static constexpr std::array<std::string_view, 4> kinds{".png", ".jpg", ".jpeg", ".webp"};
    // The extension is lowercased before it is compared, so ".PNG" counts too.
    std::string extension = Unicode::lowercased(path.extension().string());
    for (std::string_view kind : kinds) {
        if (extension == kind)
            return true;
    }
    return false;
}

// The newest picture file anywhere under `folder` modified at or after
// `since` (nanoseconds since 1970); among equal times the first one walked.
// Only regular files count: a symbolic link is not followed.
static std::optional<fs::path> newestPicture(const fs::path &folder, long long since) {
    std::optional<fs::path> best;
    long long bestTime = 0;
    std::error_code error;
    // Folders that cannot be read are skipped; a missing top folder gives no picture at all.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    if (error)
        return std::nullopt;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        // An error while walking ends the walk, and the best file found so far is kept.
        if (error)
            break;
        const fs::path &path = it->path();
        if (!isPictureFile(path))
            continue;
        auto stamp = FileSystem::stamp(path);
        // A file whose time cannot be read is skipped.
        if (!stamp || stamp->modified < since)
            continue;
        if (!best || stamp->modified > bestTime) {
            best = path;
            bestTime = stamp->modified;
        }
    }
    return best;
}

fs::path AITools::makePicture(const std::string &prompt, const std::vector<fs::path> &references,
                              Seconds timeout) {
    auto started = std::chrono::system_clock::now();
    // The answer text is not used; only the file the tool leaves behind counts. Errors from ask
    // pass up unchanged.
    ask(AIProvider::chatgpt, fullPicturePrompt(prompt, !references.empty()), references, timeout);

    // Coarse file times and clock steps are allowed for; pictures of earlier
    // requests are older than that.
    long long since = nanosecondsSinceEpoch(started - std::chrono::seconds(2));
    auto picture = newestPicture(HomeFolder::current() / ".codex/generated_images", since);
    // No picture file at or after the cut-off means this request made none.
    if (!picture)
        throw AIError("ChatGPT did not make a picture this time. Try again, or use the prompt in "
                      "the ChatGPT app and drop the picture on the page.");
    return *picture;
}

} // namespace plumet
