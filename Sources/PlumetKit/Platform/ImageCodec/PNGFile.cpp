#include "Platform/ImageCodec/PNGFile.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"

#include <cstdio>
#include <memory>
#include <system_error>

namespace plumet::PNGFile {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

static Outcome finish(std::unique_ptr<std::FILE, FileCloser> out,
                      std::optional<std::span<const std::uint8_t>> png,
                      const std::filesystem::path &file) {
    bool ok = png && std::fwrite(png->data(), 1, png->size(), out.get()) == png->size();
    ok = std::fflush(out.get()) == 0 && !std::ferror(out.get()) && ok;
    ok = std::fclose(out.release()) == 0 && ok;
    if (ok)
        return Outcome::written;
    // Only a regular file is ours to remove; a device stays.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored))
        std::filesystem::remove(file, ignored);
    return Outcome::cannotComplete;
}

Outcome write(std::span<const std::uint8_t> png, const std::filesystem::path &file) {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out)
        return Outcome::cannotCreate;
    return finish(std::move(out), png, file);
}

Outcome write(const RGBAImage &image, const std::filesystem::path &file) {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out)
        return Outcome::cannotCreate;
    std::vector<std::uint8_t> png;
    try {
        png = ImageCodec::encodeOpaquePNG(image);
    } catch (const ImageCodecError &) {
        return finish(std::move(out), std::nullopt, file);
    }
    return finish(std::move(out), std::span<const std::uint8_t>(png), file);
}

} // namespace plumet::PNGFile
