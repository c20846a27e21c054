#include "Import/PDFImporter.hpp"

#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

#include <cstdio>
#include <string_view>
#include <system_error>

namespace plumet::PDFImporter {

static std::string formatted(const char *format, int a, int b = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// The first 8 bytes of the SHA-256 digest, in lower-case hexadecimal.
static std::string pictureKey(const std::vector<std::uint8_t> &data) {
    Hash::Digest digest =
        Hash::sha256(std::string_view(reinterpret_cast<const char *>(data.data()), data.size()));
    return Hash::hex(digest.data(), 8);
}

// A picture is wide when it runs more than 1.6 page widths and starts no
// further left than half a page before the page: the left half of a
// two-page picture.
static bool isWide(const PDFRect &rect, const PDFRect &box) {
    return rect.width() > 1.6 * box.width() && rect.minX >= box.minX - 0.5 * box.width();
}

// A picture is created only where nothing stands, never through a link:
// the folder may hold the author's own files, or another program may put one
// there meanwhile, and neither is ever written over.
static void writePicture(const std::filesystem::path &file, const std::vector<std::uint8_t> &data) {
    try {
        FileSystem::createNewFile(
            file, std::string_view(reinterpret_cast<const char *>(data.data()), data.size()),
            FileSystem::usualMode(0666));
    } catch (const std::system_error &error) {
        throw std::system_error(error.code(), "Cannot write " + file.string());
    }
}

Page picturePage(int k, const std::vector<PlacedImage> &found, const PDFRect &mediaBox,
                 const std::filesystem::path &root, PictureIndex &index,
                 std::vector<std::string> &notes) {
    Page page{.id = formatted("p%02d", k), .pageTemplate = Template::picture};
    if (found.empty()) {
        notes.push_back("Page " + std::to_string(k) + ": no picture found.");
        return page;
    }
    const PlacedImage *chosen = &found.front();
    for (const PlacedImage &image : found)
        if (image.area() > chosen->area())
            chosen = &image;

    std::string key = pictureKey(chosen->data);
    bool wide = isWide(chosen->rect, mediaBox);
    if (wide)
        page.spreadSuggested = true;
    auto stored = index.find(key);
    if (stored != index.end()) {
        page.image = stored->second;
    } else {
        // Names come from page numbers only, never from names inside the PDF.
        std::string extension = chosen->isJPEG ? "jpg" : "png";
        std::string name = wide ? formatted("images/p%02d-%02d.", k, k + 1) + extension
                                : "images/" + page.id + "." + extension;
        writePicture(root / name, chosen->data);
        index.emplace(key, name);
        page.image = name;
    }
    if (found.size() > 1)
        notes.push_back("Page " + std::to_string(k) + ": " + std::to_string(found.size()) +
                        " pictures; kept the largest.");
    return page;
}

} // namespace plumet::PDFImporter
