#include "Platform/ImageCodec/ImageCodec.hpp"

#include "Platform/FileDescriptor.hpp"
#include "Platform/ImageCodec/ImageCodecParts.hpp"
#include "Platform/Vision/VisionLibrary.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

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

std::optional<ImageInfo> probe(std::span<const std::uint8_t> bytes) {
    return readHeader(bytes).info;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path &path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    // Read straight into room for the whole file: no stream buffer in between
    // and no growing copies. A file that grows meanwhile, or reports no size,
    // is read on to its end.
    std::vector<std::uint8_t> bytes(S_ISREG(info.st_mode) ? std::size_t(info.st_size) : 0);
    std::size_t filled = 0;
    std::uint8_t tail[4096];
    while (true) {
        // Once the expected size is in, a small read tells the end from more.
        bool full = filled == bytes.size();
        std::uint8_t *into = full ? tail : bytes.data() + filled;
        std::size_t room = full ? sizeof tail : bytes.size() - filled;
        ssize_t n = ::read(fd.get(), into, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (full)
            bytes.insert(bytes.end(), tail, tail + n);
        filled += std::size_t(n);
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<ImageInfo> probeFile(const std::filesystem::path &path) {
    // The headers of nearly every JPEG and PNG lie in the first 256 KiB; WebP
    // and the rare file with larger headers are read whole.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> head(256 * 1024);
    in.read(reinterpret_cast<char *>(head.data()), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    bool wholeFile = in.eof();
    if (detectFormat(head) != ImageFormat::webp) {
        HeaderRead read = readHeader(head);
        if (!read.needsMoreBytes || wholeFile)
            return read.info;
    }
    if (wholeFile)
        return probe(head);
    auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    return probe(*bytes);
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

std::optional<RGBAImage> decode(std::span<const std::uint8_t> bytes, std::optional<int> maxPixels) {
    auto info = probe(bytes);
    if (!info)
        return std::nullopt;
    std::optional<RGBAImage> image;
    switch (info->format) {
    case ImageFormat::jpeg:
        image = decodeJPEG(bytes, maxPixels);
        break;
    case ImageFormat::png:
        image = decodePNG(bytes);
        break;
    case ImageFormat::webp:
        image = decodeWebP(bytes, maxPixels);
        break;
    }
    if (!image || image->width <= 0 || image->height <= 0)
        return std::nullopt;
    if (maxPixels) {
        auto [w, h] = fittedSize(image->width, image->height, *maxPixels);
        if (w != image->width || h != image->height)
            image = resize(*image, w, h);
    }
    if (info->orientation != 1)
        image = orient(*image, info->orientation);
    return image;
}

std::optional<RGBAImage> decodeFile(const std::filesystem::path &path,
                                    std::optional<int> maxPixels) {
    auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes, maxPixels);
}

} // namespace plumet::ImageCodec
