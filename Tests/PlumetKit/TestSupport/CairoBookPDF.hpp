#pragma once

// A picture-book PDF written with cairo, page by page: pictures drawn from
// pixels (stored raw, so they come back as PNG) and lines of text in a
// font cairo finds. Positions are cairo's: points from the page's top-left
// corner, y down.

#include "Base/Image.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace plumet::testing {

class CairoBookPDF {
  public:
    CairoBookPDF(const std::filesystem::path &file, double width, double height)
        : width_(width), height_(height),
          surface_(cairo_pdf_surface_create(file.c_str(), width, height)),
          cr_(cairo_create(surface_)) {}
    ~CairoBookPDF() {
        if (cr_)
            cairo_destroy(cr_);
        if (surface_)
            cairo_surface_destroy(surface_);
    }
    CairoBookPDF(const CairoBookPDF &) = delete;
    CairoBookPDF &operator=(const CairoBookPDF &) = delete;

    // A picture of nearly one colour (0xRRGGBB) and the given pixel size: a
    // faint pattern keeps cairo from writing it as a plain fill.
    static std::shared_ptr<const RGBAImage> plain(std::uint32_t rgb, int w = 60, int h = 80) {
        auto image = std::make_shared<RGBAImage>(
            RGBAImage{w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h))});
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int shade = (x + y) % 3 - 1;
                auto channel = [shade](std::uint32_t value) {
                    int v = int(value & 0xFF) + shade;
                    return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
                };
                image->pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                    RGBAImage::pack(255, channel(rgb >> 16), channel(rgb >> 8), channel(rgb));
            }
        }
        return image;
    }

    // The picture stretched over the page height from x, `width` wide.
    void picture(const std::shared_ptr<const RGBAImage> &image, double x, double width) {
        surfaces_.push_back(makeCairoSurface(image));
        cairo_save(cr_);
        cairo_translate(cr_, x, 0);
        cairo_scale(cr_, width / image->width, height_ / image->height);
        cairo_set_source_surface(cr_, surfaces_.back().get(), 0, 0);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }

    void text(const char *text, double x, double baseline, double size, bool bold = false) {
        cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_move_to(cr_, x, baseline);
        cairo_show_text(cr_, text);
    }

    void nextPage() { cairo_show_page(cr_); }

    // Ends the last page and writes the file.
    void finish() {
        cairo_show_page(cr_);
        cairo_destroy(cr_);
        cr_ = nullptr;
        cairo_surface_finish(surface_);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("cairo could not write the PDF");
    }

  private:
    double width_;
    double height_;
    cairo_surface_t *surface_;
    cairo_t *cr_;
    std::vector<CairoSurfacePtr> surfaces_;
};

} // namespace plumet::testing
