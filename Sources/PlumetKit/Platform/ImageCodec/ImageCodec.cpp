#include "Platform/ImageCodec/ImageCodec.hpp"

#include "Platform/FileDescriptor.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/ImageCodec/ImageCodecParts.hpp"
#include "Platform/Vision/VisionLibrary.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace plumet::ImageCodec {

using namespace detail;

std::optional<ImageFormat> detectFormat(std::span<const std::uint8_t> bytes) {
    auto startsWith = [&](std::size_t offset, std::string_view text) {
        return bytes.size() >= offset + text.size() &&
               std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
    };
    if (startsWith(0, "\xFF\xD8\xFF"))
        return ImageFormat::jpeg;
    if (startsWith(0, "\x89PNG\r\n\x1A\n"))
        return ImageFormat::png;
    if (startsWith(0, "RIFF") && startsWith(8, "WEBP"))
        return ImageFormat::webp;
    return std::nullopt;
}

static HeaderRead readHeader(std::span<const std::uint8_t> bytes) {
    auto format = detectFormat(bytes);
    if (!format)
        return {std::nullopt, bytes.size() < 12};
    switch (*format) {
    case ImageFormat::jpeg:
        return probeJPEG(bytes);
    case ImageFormat::png:
        return probePNG(bytes);
    case ImageFormat::webp:
        return probeWebP(bytes);
    }
    return {};
}

// A header whose pixels are more than any print needs counts as no picture:
// decoding it would take gigabytes.
static std::optional<ImageInfo> checkedInfo(const std::optional<ImageInfo> &info) {
    if (!info || std::uint64_t(info->width) * std::uint64_t(info->height) > maxPixelCount)
        return std::nullopt;
    return info;
}

std::optional<ImageInfo> probe(std::span<const std::uint8_t> bytes) {
    return checkedInfo(readHeader(bytes).info);
}

// Reads a whole regular file into `room`, which grows when it is too small
// and is never shrunk; the number of bytes read, absent as for `readFile`.
static std::optional<std::size_t> readInto(const std::filesystem::path &path,
                                           std::vector<std::uint8_t> &room, std::size_t maxBytes) {
    struct stat info {};
    FileDescriptor fd(FileSystem::openRegularFile(path, info));
    if (fd.get() < 0 || info.st_size < 0 || std::uint64_t(info.st_size) > maxBytes)
        return std::nullopt;
    // Read straight into room for the whole file: no stream buffer in between
    // and no growing copies. A file that grows meanwhile is read on to its
    // end, as long as it stays within the bound.
    if (room.size() < std::size_t(info.st_size))
        room.resize(std::size_t(info.st_size));
    std::size_t expected = std::size_t(info.st_size);
    std::size_t filled = 0;
    std::uint8_t tail[4096];
    while (true) {
        // Once the expected size is in, a small read tells the end from more.
        bool full = filled >= expected;
        std::uint8_t *into = full ? tail : room.data() + filled;
        std::size_t want = full ? sizeof tail : expected - filled;
        ssize_t n = ::read(fd.get(), into, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (full) {
            if (filled + std::size_t(n) > maxBytes)
                return std::nullopt;
            if (room.size() < filled + std::size_t(n))
                room.resize(filled + std::size_t(n));
            std::memcpy(room.data() + filled, tail, std::size_t(n));
            expected = filled + std::size_t(n);
        }
        filled += std::size_t(n);
    }
    return filled;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path &path,
                                                  std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    std::optional<std::size_t> filled = readInto(path, bytes, maxBytes);
    if (!filled)
        return std::nullopt;
    bytes.resize(*filled);
    return bytes;
}

bool withFile(const std::filesystem::path &path, std::size_t maxBytes,
              const std::function<void(std::span<const std::uint8_t>)> &use) {
    // One buffer per thread, taken by one reader at a time; a reader inside
    // another's `use` gets a buffer of its own.
    thread_local std::vector<std::uint8_t> kept;
    thread_local bool taken = false;
    std::vector<std::uint8_t> own;
    std::vector<std::uint8_t> &room = taken ? own : kept;
    std::optional<std::size_t> filled = readInto(path, room, maxBytes);
    if (!filled)
        return false;
    bool wasTaken = std::exchange(taken, true);
    struct Release {
        bool &taken;
        bool was;
        ~Release() { taken = was; }
    } release{taken, wasTaken};
    use({room.data(), *filled});
    return true;
}

static FileProbe probed(const std::optional<ImageInfo> &info) {
    if (!info)
        return {std::nullopt, FileFault::noPicture};
    if (!checkedInfo(info))
        return {info, FileFault::tooManyPixels};
    return {info, std::nullopt};
}

FileProbe inspectFile(const std::filesystem::path &path) {
    // The headers of nearly every JPEG and PNG lie in the first 256 KiB; WebP
    // and the rare file with larger headers are read whole.
    struct stat info {};
    FileDescriptor fd(FileSystem::openRegularFile(path, info));
    if (fd.get() < 0)
        return {std::nullopt, FileFault::notRegularFile};
    if (std::uint64_t(info.st_size) > maxFileBytes)
        return {std::nullopt, FileFault::tooLarge};
    // Kept per thread: a probe of every picture of a book makes no new memory.
    thread_local std::vector<std::uint8_t> room(256 * 1024);
    std::size_t filled = 0;
    while (filled < room.size()) {
        ssize_t n = ::read(fd.get(), room.data() + filled, room.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {std::nullopt, FileFault::notRegularFile};
        if (n == 0)
            break;
        filled += std::size_t(n);
    }
    bool wholeFile = filled < room.size();
    std::span<const std::uint8_t> head(room.data(), filled);
    if (detectFormat(head) != ImageFormat::webp) {
        HeaderRead read = readHeader(head);
        if (!read.needsMoreBytes || wholeFile)
            return probed(read.info);
    }
    if (wholeFile)
        return probed(readHeader(head).info);
    auto bytes = readFile(path);
    if (!bytes)
        return {std::nullopt, FileFault::notRegularFile};
    return probed(readHeader(*bytes).info);
}

std::optional<ImageInfo> probeFile(const std::filesystem::path &path) {
    FileProbe probe = inspectFile(path);
    if (probe.fault)
        return std::nullopt;
    return probe.info;
}

namespace detail {
std::pair<int, int> fittedSize(int width, int height, int maxPixels) {
    maxPixels = std::max(1, maxPixels);
    int longer = std::max(width, height);
    if (longer <= maxPixels)
        return {width, height};
    double scale = double(maxPixels) / longer;
    auto side = [&](int v) {
        return v == longer ? maxPixels : std::max(1, int(std::lround(v * scale)));
    };
    return {side(width), side(height)};
}
} // namespace detail

RGBAImage resize(const RGBAImage &image, int width, int height) {
    if (width == image.width && height == image.height)
        return image;
    RGBAImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t(width) * height);
    if (image.pixels.empty() || out.pixels.empty())
        return out;
    // Averaging areas matters when many pixels fall into one; for a reduction
    // by less than half (a scaled JPEG decode finished to size) bilinear
    // gives the same picture much faster.
    bool halvingOrMore = width * 2 <= image.width && height * 2 <= image.height;
    Vision::VisionLibrary::functions().resize(image, out, halvingOrMore);
    return out;
}

template <typename Pixel>
static std::vector<Pixel> orientPixels(const std::vector<Pixel> &in, int w, int h,
                                       int orientation) {
    std::vector<Pixel> out(in.size());
    bool swaps = orientation >= 5;
    int outW = swaps ? h : w;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int tx = x, ty = y;
            switch (orientation) {
            case 2:
                tx = w - 1 - x;
                break;
            case 3:
                tx = w - 1 - x;
                ty = h - 1 - y;
                break;
            case 4:
                ty = h - 1 - y;
                break;
            case 5:
                tx = y;
                ty = x;
                break;
            case 6:
                tx = h - 1 - y;
                ty = x;
                break;
            case 7:
                tx = h - 1 - y;
                ty = w - 1 - x;
                break;
            case 8:
                tx = y;
                ty = w - 1 - x;
                break;
            default:
                break;
            }
            out[std::size_t(ty) * outW + tx] = in[std::size_t(y) * w + x];
        }
    }
    return out;
}

RGBAImage orient(const RGBAImage &image, int orientation) {
    if (orientation < 2 || orientation > 8)
        return image;
    RGBAImage out;
    bool swaps = orientation >= 5;
    out.width = swaps ? image.height : image.width;
    out.height = swaps ? image.width : image.height;
    out.pixels = orientPixels(image.pixels, image.width, image.height, orientation);
    return out;
}

std::optional<Decoded> decodeChecked(std::span<const std::uint8_t> bytes,
                                     std::optional<int> maxPixels) {
    auto info = probe(bytes);
    if (!info)
        return std::nullopt;
    std::optional<Decoded> decoded;
    switch (info->format) {
    case ImageFormat::jpeg:
        decoded = decodeJPEG(bytes, maxPixels);
        break;
    case ImageFormat::png:
        // PNG and WebP decoders refuse a stream cut short outright.
        if (auto image = decodePNG(bytes))
            decoded = Decoded{std::move(*image)};
        break;
    case ImageFormat::webp:
        if (auto image = decodeWebP(bytes, maxPixels))
            decoded = Decoded{std::move(*image)};
        break;
    }
    if (!decoded || decoded->picture.width <= 0 || decoded->picture.height <= 0)
        return std::nullopt;
    RGBAImage &image = decoded->picture;
    if (maxPixels) {
        auto [w, h] = fittedSize(image.width, image.height, *maxPixels);
        if (w != image.width || h != image.height)
            image = resize(image, w, h);
    }
    if (info->orientation != 1)
        image = orient(image, info->orientation);
    return decoded;
}

PictureFlaw flaw(std::span<const std::uint8_t> bytes) {
    // PNG and WebP decoders refuse a stream cut short outright (and a PNG's
    // checksums refuse damage); WebP's decoder gives no word of damage.
    return detectFormat(bytes) == ImageFormat::jpeg ? jpegFlaw(bytes) : PictureFlaw::none;
}

std::optional<PictureFlaw> flawFromMarkers(std::span<const std::uint8_t> bytes) {
    if (detectFormat(bytes) != ImageFormat::jpeg)
        return PictureFlaw::none;
    if (jpegEndsCutOff(bytes))
        return PictureFlaw::endsEarly;
    return std::nullopt;
}

std::optional<Decoded> decodeFileChecked(const std::filesystem::path &path,
                                         std::optional<int> maxPixels) {
    auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    return decodeChecked(*bytes, maxPixels);
}

std::optional<RGBAImage> decode(std::span<const std::uint8_t> bytes, std::optional<int> maxPixels) {
    auto decoded = decodeChecked(bytes, maxPixels);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded->picture);
}

std::optional<RGBAImage> decodeFile(const std::filesystem::path &path,
                                    std::optional<int> maxPixels) {
    auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes, maxPixels);
}

} // namespace plumet::ImageCodec
