#include "Platform/Graphics/Canvas.hpp"

#include "Platform/Graphics/CairoPath.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/TextEngine/FontHandles.hpp"
#include "Platform/TextEngine/UTF16.hpp"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace plumet {

void CairoContextDeleter::operator()(_cairo *cr) const { cairo_destroy(cr); }

Canvas::Canvas(CairoContextPtr context) : context_(std::move(context)) {}
Canvas::Canvas(Canvas &&) noexcept = default;
Canvas &Canvas::operator=(Canvas &&) noexcept = default;
Canvas::~Canvas() {
    // The context goes first: it may still refer to the painted pictures.
    context_.reset();
    painted_.clear();
}

void Canvas::keepUntilDone(CairoSurfacePtr surface) {
    if (cairo_surface_get_type(cairo_get_target(context_.get())) == CAIRO_SURFACE_TYPE_IMAGE)
        return; // drawn at once; nothing refers to it afterwards
    painted_.push_back(std::move(surface));
}

void Canvas::save() { cairo_save(context_.get()); }
void Canvas::restore() { cairo_restore(context_.get()); }
void Canvas::translate(double dx, double dy) { cairo_translate(context_.get(), dx, dy); }
void Canvas::scale(double sx, double sy) { cairo_scale(context_.get(), sx, sy); }

void Canvas::clip(Rect rect) {
    cairo_rectangle(context_.get(), rect.x, rect.y, rect.width, rect.height);
    cairo_clip(context_.get());
}

static void setColor(cairo_t *cr, TextColor color) {
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
}

void Canvas::fill(Rect rect, TextColor color) {
    cairo_t *cr = context_.get();
    setColor(cr, color);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

void Canvas::fill(const Path &path, TextColor color) {
    cairo_t *cr = context_.get();
    setColor(cr, color);
    appendPath(cr, path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

// Paints `surface` (of the given pixel size) stretched over `rect`. Padding
// keeps the edge pixels from fading against nothing in bitmaps; a PDF keeps
// embedded picture data only for an unpadded picture.
static void paintSurface(cairo_t *cr, cairo_surface_t *surface, int width, int height, Rect rect,
                         cairo_extend_t extend = CAIRO_EXTEND_PAD) {
    if (width <= 0 || height <= 0 || rect.width == 0 || rect.height == 0)
        return;
    cairo_save(cr);
    cairo_translate(cr, rect.x, rect.y);
    cairo_scale(cr, rect.width / width, rect.height / height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_t *pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, extend);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::drawImage(std::shared_ptr<const RGBAImage> image, Rect rect) {
    if (!image)
        return;
    int width = image->width;
    int height = image->height;
    CairoSurfacePtr surface = makeCairoSurface(std::move(image));
    if (!surface)
        return;
    paintSurface(context_.get(), surface.get(), width, height, rect);
    keepUntilDone(std::move(surface));
}

static const cairo_user_data_key_t opaqueKeepAliveKey{};

// An RGB24 surface over an opaque picture's pixels (the same layout, the
// fourth byte ignored), so that a PDF needs no transparency for it.
static CairoSurfacePtr opaqueSurface(std::shared_ptr<const RGBAImage> image) {
    if (!image || image->width <= 0 || image->height <= 0)
        return nullptr;
    auto *data =
        reinterpret_cast<unsigned char *>(const_cast<std::uint32_t *>(image->pixels.data()));
    CairoSurfacePtr surface(cairo_image_surface_create_for_data(
        data, CAIRO_FORMAT_RGB24, image->width, image->height, image->width * 4));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    auto *holder = new std::shared_ptr<const RGBAImage>(std::move(image));
    auto release = [](void *p) { delete static_cast<std::shared_ptr<const RGBAImage> *>(p); };
    if (cairo_surface_set_user_data(surface.get(), &opaqueKeepAliveKey, holder, release) !=
        CAIRO_STATUS_SUCCESS) {
        delete holder;
        return nullptr;
    }
    return surface;
}

// A surface that only stands for JPEG bytes a PDF embeds as they are: the
// PDF takes the picture's size from the bytes and never reads the surface's
// pixels. It is one pixel: cairo copies every painted surface's pixels when
// the surface goes (for the snapshot it keeps of it), and a page-sized
// stand-in cost a page's worth of fresh memory, filled and copied, for every
// page on the thread that writes the PDF. Painted stretched over the same
// rectangle, it gives the same file.
static CairoSurfacePtr placeholderSurface() {
    return CairoSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
}

bool Canvas::drawJPEG(std::vector<std::uint8_t> jpeg, Rect rect) {
    std::optional<ImageInfo> info = ImageCodec::probe(jpeg);
    if (!info || info->format != ImageFormat::jpeg || info->orientation != 1)
        return false;
    cairo_t *cr = context_.get();
    bool toPDF = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF;
    CairoSurfacePtr surface;
    if (toPDF) {
        surface = placeholderSurface();
    } else if (std::optional<RGBAImage> decoded = ImageCodec::decode(jpeg)) {
        surface = opaqueSurface(std::make_shared<const RGBAImage>(std::move(*decoded)));
    }
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    auto *bytes = new std::vector<std::uint8_t>(std::move(jpeg));
    auto release = [](void *p) { delete static_cast<std::vector<std::uint8_t> *>(p); };
    if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG, bytes->data(),
                                    bytes->size(), release, bytes) != CAIRO_STATUS_SUCCESS) {
        delete bytes;
        if (toPDF)
            return false;
    }
    // Stretched from the surface's own pixels: the picture's, or the stand-in's one.
    paintSurface(cr, surface.get(), cairo_image_surface_get_width(surface.get()),
                 cairo_image_surface_get_height(surface.get()), rect, CAIRO_EXTEND_NONE);
    keepUntilDone(std::move(surface));
    return true;
}

void Canvas::fillThroughMask(const GrayImage &mask, Rect rect, TextColor color) {
    if (mask.width <= 0 || mask.height <= 0 || mask.format != GrayImage::Format::u8)
        return;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_surface_flush(surface.get());
    unsigned char *data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < mask.height; ++y)
        std::memcpy(data + std::size_t(y) * stride, &mask.u8[std::size_t(y) * mask.width],
                    std::size_t(mask.width));
    cairo_surface_mark_dirty(surface.get());

    cairo_t *cr = context_.get();
    cairo_save(cr);
    cairo_translate(cr, rect.x, rect.y);
    cairo_scale(cr, rect.width / mask.width, rect.height / mask.height);
    cairo_rectangle(cr, 0, 0, mask.width, mask.height);
    cairo_clip(cr);
    setColor(cr, color);
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(surface.get());
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

// cairo-ft faces made from the same font files the text engine shaped with,
// one per file and face index, kept for the life of the process.
static cairo_font_face_t *fontFaceFor(const FontFace &face) {
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, cairo_font_face_t *> faces;
    std::lock_guard guard(lock);
    auto key = std::make_pair(face.filePath().string(), face.faceIndex());
    if (auto found = faces.find(key); found != faces.end())
        return found->second;
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern.get(), FC_FILE,
                       reinterpret_cast<const FcChar8 *>(key.first.c_str()));
    FcPatternAddInteger(pattern.get(), FC_INDEX, key.second);
    FcPatternAddBool(pattern.get(), FC_HINTING, FcFalse);
    cairo_font_face_t *made = cairo_ft_font_face_create_for_pattern(pattern.get());
    if (cairo_font_face_status(made) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(made);
        return nullptr;
    }
    faces.emplace(key, made);
    return made;
}

struct FontOptionsDeleter {
    void operator()(cairo_font_options_t *options) const { cairo_font_options_destroy(options); }
};

// Glyph outlines as designed: no hinting of outlines or of metrics, so the
// drawn text matches the unhinted measures the layout used.
static void setUnhinted(cairo_t *cr) {
    std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options.get());
}

// Where a run's characters lie in the line's text: the UTF-8 byte offset of
// every UTF-16 offset of the line, and the cluster offsets of the glyphs.
struct LineText {
    std::string_view utf8;
    std::size_t start = 0;             // UTF-16 offset of the line in the text that was set
    std::vector<std::size_t> byteAt;   // UTF-16 offset from `start` → UTF-8 byte offset
    std::vector<std::uint32_t> starts; // every cluster offset of the line, ascending
};

static std::optional<LineText> lineText(const ShapedLine &line, std::string_view text) {
    LineText result;
    result.utf8 = text;
    std::set<std::uint32_t> clusters;
    for (const GlyphRun &run : line.runs)
        for (const PositionedGlyph &glyph : run.glyphs)
            clusters.insert(glyph.cluster);
    if (clusters.empty())
        return std::nullopt;
    std::u16string units = UTF16::fromUTF8(text);
    // The line's own range when the typesetter recorded it, else its first cluster.
    result.start = line.textLength == units.size() ? line.textStart : *clusters.begin();
    if (*clusters.begin() < result.start)
        return std::nullopt;
    result.starts.assign(clusters.begin(), clusters.end());
    result.byteAt.reserve(units.size() + 1);
    std::size_t byte = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        result.byteAt.push_back(byte);
        char16_t u = units[i];
        if (u < 0x80)
            byte += 1;
        else if (u < 0x800)
            byte += 2;
        else if (u >= 0xD800 && u <= 0xDBFF)
            byte += 4; // the low surrogate that follows adds nothing
        else if (u >= 0xDC00 && u <= 0xDFFF)
            byte += 0;
        else
            byte += 3;
    }
    result.byteAt.push_back(byte);
    if (byte != text.size() || result.starts.back() - result.start >= units.size())
        return std::nullopt;
    return result;
}

// The UTF-8 bytes of the cluster starting at `cluster`: up to the next
// cluster of the line, or the line's end.
static std::pair<std::size_t, std::size_t> clusterBytes(const LineText &text,
                                                        std::uint32_t cluster) {
    auto next = std::upper_bound(text.starts.begin(), text.starts.end(), cluster);
    std::size_t begin = cluster - text.start;
    std::size_t end = next == text.starts.end() ? text.byteAt.size() - 1 : *next - text.start;
    return {text.byteAt[begin], text.byteAt[end]};
}

// Draws one run's glyphs with its characters attached; false when the run's
// clusters do not map onto one stretch of the text in order.
static bool showRunWithText(cairo_t *cr, const GlyphRun &run,
                            const std::vector<cairo_glyph_t> &glyphs, const LineText &text) {
    std::vector<cairo_text_cluster_t> clusters;
    std::size_t textBegin = text.utf8.size();
    std::size_t textEnd = 0;
    std::size_t i = 0;
    std::optional<std::uint32_t> previous;
    while (i < run.glyphs.size()) {
        std::uint32_t cluster = run.glyphs[i].cluster;
        if (previous && (run.rightToLeft ? cluster >= *previous : cluster <= *previous))
            return false;
        std::size_t count = 0;
        while (i < run.glyphs.size() && run.glyphs[i].cluster == cluster) {
            ++count;
            ++i;
        }
        auto [begin, end] = clusterBytes(text, cluster);
        clusters.push_back({int(end - begin), int(count)});
        textBegin = std::min(textBegin, begin);
        textEnd = std::max(textEnd, end);
        previous = cluster;
    }
    if (clusters.empty() || textEnd <= textBegin)
        return false;
    std::size_t covered = 0;
    for (const cairo_text_cluster_t &c : clusters)
        covered += std::size_t(c.num_bytes);
    if (covered != textEnd - textBegin)
        return false;
    cairo_show_text_glyphs(cr, text.utf8.data() + textBegin, int(textEnd - textBegin),
                           glyphs.data(), int(glyphs.size()), clusters.data(), int(clusters.size()),
                           run.rightToLeft ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD
                                           : cairo_text_cluster_flags_t(0));
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

void Canvas::drawLine(const ShapedLine &line, std::string_view text, double x, double baseline) {
    cairo_t *cr = context_.get();
    cairo_save(cr);
    setUnhinted(cr);
    cairo_set_source_rgba(cr, line.color.r, line.color.g, line.color.b, line.color.a);
    std::optional<LineText> mapped = lineText(line, text);
    for (const GlyphRun &run : line.runs) {
        if (!run.face || run.glyphs.empty())
            continue;
        cairo_font_face_t *face = fontFaceFor(*run.face);
        if (!face)
            continue;
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, run.size);
        std::vector<cairo_glyph_t> glyphs;
        glyphs.reserve(run.glyphs.size());
        for (const PositionedGlyph &glyph : run.glyphs)
            glyphs.push_back({glyph.id, x + glyph.x, baseline + glyph.y});
        if (mapped && showRunWithText(cr, run, glyphs, *mapped))
            continue;
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    }
    cairo_restore(cr);
}

} // namespace plumet
