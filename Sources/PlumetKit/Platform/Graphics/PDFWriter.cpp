#include "Platform/Graphics/PDFWriter.hpp"

#include "Platform/FileSystem.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <unistd.h>

namespace plumet {

// cairo's own failures, for a PDF that failed without a failed write.
namespace {
class CairoCategory : public std::error_category {
  public:
    const char *name() const noexcept override { return "cairo"; }
    std::string message(int value) const override {
        return cairo_status_to_string(static_cast<cairo_status_t>(value));
    }
};
} // namespace

static std::error_code cairoError(cairo_status_t status) {
    static const CairoCategory category;
    return {static_cast<int>(status), category};
}

// The file the PDF goes to. cairo is handed our own write function so that
// every failed write and the final flush and close are seen, with the
// system's reason: a disk that fills up must not leave a half-written file
// reported as exported, nor a failure that does not say why. The bytes go to
// a replacement of the file, which takes its place only when the PDF is
// whole: an earlier file of that name stays as it was until then, and a name
// that is another name of some other file (a hard link) is replaced rather
// than written through.
struct PDFWriter::Sink {
    std::optional<FileSystem::ReplacementFile> replacement;
    std::FILE *file = nullptr; // buffered writes into the replacement
    int failure = 0;           // the errno of the first write that failed

    ~Sink() {
        if (file)
            std::fclose(file);
    }

    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length) {
        auto *sink = static_cast<Sink *>(closure);
        errno = 0;
        if (sink->failure == 0 && std::fwrite(data, 1, length, sink->file) == length)
            return CAIRO_STATUS_SUCCESS;
        if (sink->failure == 0)
            sink->failure = errno != 0 ? errno : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
    }

    // Writes out what the stream holds and closes it; the errno of the
    // first failure, 0 when every byte reached the file.
    int close() {
        int error = failure;
        if (std::fflush(file) != 0 && error == 0)
            error = errno;
        if (std::fclose(file) != 0 && error == 0)
            error = errno;
        file = nullptr;
        return error;
    }

    std::error_code commit() {
        try {
            replacement->commit(FileSystem::Durability::synced);
        } catch (const std::system_error &error) {
            return error.code();
        }
        return {};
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

PDFWriter PDFWriter::open(const std::filesystem::path &file, Size box, const std::string &title,
                          const std::string &creator) {
    auto sink = std::make_unique<Sink>();
    sink->replacement.emplace(file, FileSystem::ReplacementFile::Target::regularFile);
    // The stream writes through its own descriptor; the replacement keeps
    // its own to finish the file with.
    int stream = ::dup(sink->replacement->descriptor());
    if (stream < 0 || !(sink->file = ::fdopen(stream, "wb"))) {
        int error = errno;
        if (stream >= 0)
            ::close(stream);
        throw std::system_error(error, std::generic_category(), file.string());
    }
    CairoSurfacePtr surface(
        cairo_pdf_surface_create_for_stream(&Sink::write, sink.get(), box.width, box.height));
    if (cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        throw std::system_error(cairoError(status), file.string());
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

std::error_code PDFWriter::finish() {
    if (!surface_)
        return std::make_error_code(std::errc::bad_file_descriptor);
    endPage();
    cairo_surface_finish(surface_.get());
    cairo_status_t status = cairo_surface_status(surface_.get());
    surface_.reset();
    // A failed write is told by the system's reason, which cairo only knows
    // as a write error; a PDF cairo could not make whole is never put in place.
    std::error_code error;
    if (int failed = sink_->close())
        error = {failed, std::generic_category()};
    else if (status != CAIRO_STATUS_SUCCESS)
        error = cairoError(status);
    else
        error = sink_->commit();
    sink_->replacement.reset(); // a failed file's temporary file goes at once
    return error;
}

} // namespace plumet
