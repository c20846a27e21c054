#include "Platform/Graphics/PDFWriter.hpp"

#include "Platform/FileSystem.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <system_error>

#include <unistd.h>

namespace plumet {

// The file the PDF goes to. cairo is handed our own write function so that
// every failed write and the final flush and close are seen: a disk that
// fills up must not leave a half-written file reported as exported. The bytes
// go to a replacement of the file, which takes its place only when the PDF is
// whole: an earlier file of that name stays as it was until then, and a name
// that is another name of some other file (a hard link) is replaced rather
// than written through.
struct PDFWriter::Sink {
    std::optional<FileSystem::ReplacementFile> replacement;
    std::FILE *file = nullptr; // buffered writes into the replacement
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
        if (!ok || failed)
            return false;
        try {
            replacement->commit(FileSystem::Durability::synced);
        } catch (const std::system_error &) {
            return false;
        }
        return true;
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
    try {
        sink->replacement.emplace(file, FileSystem::ReplacementFile::Target::followed);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    // The stream writes through its own descriptor; the replacement keeps
    // its own to finish the file with.
    int stream = ::dup(sink->replacement->descriptor());
    if (stream >= 0 && !(sink->file = ::fdopen(stream, "wb")))
        ::close(stream);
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
