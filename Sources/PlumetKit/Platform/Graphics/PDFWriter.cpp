#include "Platform/Graphics/PDFWriter.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>

namespace plumet {

// The file the PDF goes to. cairo is handed our own write function so that
// every failed write and the final flush and close are seen: a disk that
// fills up must not leave a half-written file reported as exported.
struct PDFWriter::Sink {
    std::FILE *file = nullptr;
    bool failed = false;

    ~Sink() {
        if (file)
            std::fclose(file);
    }

    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length) {
        auto *sink = static_cast<Sink *>(closure);
        if (!sink->file || std::fwrite(data, 1, length, sink->file) != length) {
            sink->failed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    bool close() {
        if (!file)
            return false;
        bool ok = std::fflush(file) == 0 && !std::ferror(file);
        ok = std::fclose(file) == 0 && ok;
        file = nullptr;
        return ok && !failed;
    }
};

PDFWriter::PDFWriter(std::unique_ptr<Sink> sink, CairoSurfacePtr surface)
    : sink_(std::move(sink)), surface_(std::move(surface)) {}
PDFWriter::PDFWriter(PDFWriter &&) noexcept = default;
PDFWriter &PDFWriter::operator=(PDFWriter &&) noexcept = default;
PDFWriter::~PDFWriter() {
    // An abandoned writer still closes its file; its outcome is nobody's to report.
    page_.reset();
    if (surface_)
        cairo_surface_finish(surface_.get());
}

std::optional<PDFWriter> PDFWriter::open(const std::filesystem::path &file, Size box,
                                         const std::string &title, const std::string &creator) {
    auto sink = std::make_unique<Sink>();
    sink->file = std::fopen(file.c_str(), "wb");
    if (!sink->file)
        return std::nullopt;
    CairoSurfacePtr surface(
        cairo_pdf_surface_create_for_stream(&Sink::write, sink.get(), box.width, box.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    return PDFWriter(std::move(sink), std::move(surface));
}

Canvas &PDFWriter::beginPage(Size size) {
    endPage();
    cairo_pdf_surface_set_size(surface_.get(), size.width, size.height);
    page_.emplace(CairoContextPtr(cairo_create(surface_.get())));
    return *page_;
}

void PDFWriter::endPage() {
    if (!page_)
        return;
    cairo_show_page(page_->context());
    page_.reset();
}

bool PDFWriter::finish() {
    if (!surface_)
        return false;
    endPage();
    cairo_surface_finish(surface_.get());
    bool ok = cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS;
    surface_.reset();
    return sink_->close() && ok;
}

} // namespace plumet
