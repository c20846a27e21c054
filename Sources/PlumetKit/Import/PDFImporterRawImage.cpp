/*
 * Turns uncompressed 8-bit PDF image samples into PNG bytes. rawToPNG infers the component count
 * from the sample size and builds a 256-entry table per component from /Decode. A one-component
 * image with an Indexed colour space maps each decoded index through a palette read by paletteOf
 * and componentsOf. Every pixel is made opaque by opaque from its gray, RGB or CMYK components,
 * and the finished RGBAImage goes to the PNG encoder. Unsupported input or an encoder failure
 * yields nothing.
 */
#include "Import/PDFImporter.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/PDFReader/PDFObject.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace plumet::PDFImporter {

namespace {

// How one pixel's components become a colour.
enum class Model { gray, rgb, cmyk };

// An indexed colour space's table, its entries already in `model`.
struct Palette {
    // Filled by paletteOf: model follows the base space's component count, 1 gray, 3 rgb,
    // otherwise cmyk.
    Model model = Model::rgb;
    int components = 3;
    // The largest valid index, 0…255; after paletteOf pads it, table holds (highest + 1) ×
    // components bytes.
    int highest = 0;
    std::string table;
};

} // namespace

// Rounds half up, then clamps to 0…255: 127.5 gives 128, −3 gives 0 and 300 gives 255.
static std::uint8_t toByte(double v) { return std::uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); }

static std::uint32_t opaque(Model model, const std::uint8_t *c) {
    switch (model) {
    case Model::gray:
        return RGBAImage::pack(255, c[0], c[0], c[0]);
    case Model::rgb:
        return RGBAImage::pack(255, c[0], c[1], c[2]);
    case Model::cmyk: {
        // Each ink and the black subtract multiplicatively: C=0 with K=0 gives 255, C=255 or K=255
        // gives 0, and C=K=128 gives 127 × 127 / 255 = 63.
        auto ink = [&](int i) { return std::uint8_t((255 - c[i]) * (255 - c[3]) / 255); };
        return RGBAImage::pack(255, ink(0), ink(1), ink(2));
    }
    }
    return 0;
}

// The number of components of a colour space, for the ones a palette is
// built on; nothing for the others.
static std::optional<int> componentsOf(const PDFObject &space) {
    std::optional<std::string> family = space.name();
    if (!family && space.isArray())
        family = space.at(0).name();
    if (!family)
        return std::nullopt;
    if (*family == "DeviceGray" || *family == "G" || *family == "CalGray")
        return 1;
    if (*family == "DeviceRGB" || *family == "RGB" || *family == "CalRGB")
        return 3;
    if (*family == "DeviceCMYK" || *family == "CMYK")
        return 4;
    if (*family == "ICCBased") {
        // An ICC stream states its component count in N on the stream dictionary; any count other
        // than 1, 3 or 4 is refused.
        auto n = space.at(1).integer("N");
        if (n == 1 || n == 3 || n == 4)
            return int(*n);
    }
    return std::nullopt;
}

static std::optional<Palette> paletteOf(const PDFObject &space) {
    if (!space.isArray() || space.count() != 4)
        return std::nullopt;
    auto family = space.at(0).name();
    if (family != "Indexed" && family != "I")
        return std::nullopt;
    auto components = componentsOf(space.at(1));
    auto highest = space.at(2).integer();
    if (!components || !highest)
        return std::nullopt;
    Palette palette;
    palette.components = *components;
    palette.model = *components == 1 ? Model::gray : *components == 3 ? Model::rgb : Model::cmyk;
    palette.highest = int(std::clamp<long long>(*highest, 0, 255));
    // Example: highest 15 over an RGB base gives 16 × 3 = 48 bytes.
    std::size_t size = std::size_t(palette.highest + 1) * std::size_t(palette.components);
    PDFObject lookup = space.at(3);
    if (auto bytes = lookup.stringBytes())
        palette.table = *bytes;
    else if (auto data = lookup.streamData(size))
        palette.table.assign(data->bytes.begin(), data->bytes.end());
    else
        return std::nullopt;
    // A short table reads as black beyond its end.
    palette.table.resize(size, '\0');
    return palette;
}

// The /Decode array as (min, max) pairs per component, when it has one pair
// for each.
static std::optional<std::vector<std::pair<double, double>>> decodeRanges(const PDFObject &dict,
                                                                          int components) {
    PDFObject decode = dict.get("Decode");
    // A missing or mis-sized /Decode gives nothing, which rawToPNG treats as the identity mapping.
    if (decode.count() != std::size_t(2 * components))
        return std::nullopt;
    std::vector<std::pair<double, double>> ranges;
    for (int i = 0; i < components; ++i) {
        auto low = decode.numberAt(std::size_t(2 * i));
        auto high = decode.numberAt(std::size_t(2 * i + 1));
        if (!low || !high)
            return std::nullopt;
        ranges.emplace_back(*low, *high);
    }
    return ranges;
}

std::optional<std::vector<std::uint8_t>> rawToPNG(std::span<const std::uint8_t> samples,
                                                  const PDFObject &dict, long long w, long long h) {
    if (dict.integer("BitsPerComponent").value_or(8) != 8 || w <= 0 || h <= 0)
        return std::nullopt;
    // Bounds both sides by the sample count before they are multiplied below.
    if (std::uint64_t(w) > samples.size() || std::uint64_t(h) > samples.size())
        return std::nullopt;
    std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    // Trailing bytes beyond whole pixels are ignored: 10×10 with 350 bytes gives 3 components.
    // Fewer bytes than pixels gives 0, which is refused.
    std::uint64_t components = samples.size() / pixels;
    if (components != 1 && components != 3 && components != 4)
        return std::nullopt;

    // Indexed images are looked up in their palette, or they would show as
    // gray noise; /Decode is honoured, or an inverted gray image would show
    // as its negative.
    std::optional<Palette> palette =
        components == 1 ? paletteOf(dict.get("ColorSpace")) : std::nullopt;
    auto ranges = decodeRanges(dict, int(components));
    Model model = components == 1 ? Model::gray : components == 3 ? Model::rgb : Model::cmyk;

    // One lookup table per component maps a raw sample byte to its decoded byte; only the first
    // `components` tables are filled and read.
    std::array<std::uint8_t, 256> decoded[4];
    for (std::uint64_t c = 0; c < components; ++c) {
        // For an indexed image /Decode maps into index space: [15 0] turns sample 0 into 15 and
        // 255 into 0. Otherwise it maps into 0…1 scaled by 255: [1 0] inverts gray, so 51 becomes
        // 204.
        for (int v = 0; v < 256; ++v) {
            if (!ranges)
                decoded[c][std::size_t(v)] = std::uint8_t(v);
            else if (palette)
                decoded[c][std::size_t(v)] = toByte(std::clamp(
                    (*ranges)[c].first + v * ((*ranges)[c].second - (*ranges)[c].first) / 255.0,
                    0.0, 255.0));
            else
                decoded[c][std::size_t(v)] =
                    toByte(255.0 * ((*ranges)[c].first +
                                    v / 255.0 * ((*ranges)[c].second - (*ranges)[c].first)));
        }
    }

    RGBAImage image{int(w), int(h), std::vector<std::uint32_t>(pixels)};
    const std::uint8_t *sample = samples.data();
    for (std::uint64_t i = 0; i < pixels; ++i, sample += components) {
        if (palette) {
            // An index past highest takes the last palette entry, so the entry always lies inside
            // the padded table.
            int index = std::min<int>(decoded[0][sample[0]], palette->highest);
            const auto *entry = reinterpret_cast<const std::uint8_t *>(palette->table.data()) +
                                std::size_t(index) * std::size_t(palette->components);
            image.pixels[i] = opaque(palette->model, entry);
            continue;
        }
        // Only the first `components` slots are set, matching what opaque reads for this model.
        std::uint8_t c[4];
        for (std::uint64_t k = 0; k < components; ++k)
            c[k] = decoded[k][sample[k]];
        image.pixels[i] = opaque(model, c);
    }
    // An encoder failure is reported as no result instead of propagating.
    try {
        return ImageCodec::encodePNG(image);
    } catch (const ImageCodecError &) {
        return std::nullopt;
    }
}

} // namespace plumet::PDFImporter
