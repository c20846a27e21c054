#include "Platform/ImageCodec/PNGFile.hpp"

#include "Platform/FileSystem.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include <optional>
#include <string_view>
#include <system_error>

namespace plumet::PNGFile {

// The picture goes to a replacement of the file, which takes its place only
// once it is whole: an earlier picture of that name stays as it was until
// then, and a name that is another name of some other file (a hard link) is
// replaced rather than written through.
static Outcome finish(FileSystem::ReplacementFile &out,
                      std::optional<std::span<const std::uint8_t>> png) {
    if (!png)
        return Outcome::cannotComplete;
    try {
        out.write(std::string_view(reinterpret_cast<const char *>(png->data()), png->size()));
        out.commit(FileSystem::Durability::synced);
    } catch (const std::system_error &) {
        return Outcome::cannotComplete;
    }
    return Outcome::written;
}

static std::optional<FileSystem::ReplacementFile> open(const std::filesystem::path &file) {
    try {
        std::optional<FileSystem::ReplacementFile> out;
        out.emplace(file, FileSystem::ReplacementFile::Target::followed);
        return out;
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

Outcome write(std::span<const std::uint8_t> png, const std::filesystem::path &file) {
    std::optional<FileSystem::ReplacementFile> out = open(file);
    if (!out)
        return Outcome::cannotCreate;
    return finish(*out, png);
}

Outcome write(const RGBAImage &image, const std::filesystem::path &file) {
    std::optional<FileSystem::ReplacementFile> out = open(file);
    if (!out)
        return Outcome::cannotCreate;
    std::vector<std::uint8_t> png;
    try {
        png = ImageCodec::encodeOpaquePNG(image);
    } catch (const ImageCodecError &) {
        return finish(*out, std::nullopt);
    }
    return finish(*out, std::span<const std::uint8_t>(png));
}

} // namespace plumet::PNGFile
