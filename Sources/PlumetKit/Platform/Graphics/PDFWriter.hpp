#pragma once

#include "Base/Geometry.hpp"
#include "Platform/Graphics/Canvas.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace plumet {

// Writes a PDF file page by page, fonts embedded as subsets. A failed write
// shows only when the file is finished, so `finish` must be called and
// checked before the file counts as written.
class PDFWriter {
  public:
    // Starts the file, to replace a regular file of that name (or a symbolic
    // link as itself) once it is whole; anything else there is refused
    // unopened (`FileSystem::ReplacementFile::Target::regularFile`). `box` is
    // the default page size in points. Throws std::system_error with the
    // reason when the file cannot be created.
    static PDFWriter open(const std::filesystem::path &file, Size box, const std::string &title,
                          const std::string &creator);

    PDFWriter(PDFWriter &&) noexcept;
    PDFWriter &operator=(PDFWriter &&) noexcept;
    ~PDFWriter();

    // Starts a page of the given size; the canvas is in points, origin at the
    // page's top-left corner, y downwards, and lives until `endPage`.
    Canvas &beginPage(Size size);
    void endPage();

    // Writes the rest of the file and puts it in place. Returns why it could
    // not (the system's error of the write, flush or rename that failed
    // first, or cairo's own), or no error when the file is whole; the earlier
    // file then stays as it was.
    [[nodiscard]] std::error_code finish();

    struct Sink;

  private:
    PDFWriter(std::unique_ptr<Sink> sink, CairoSurfacePtr surface);

    std::unique_ptr<Sink> sink_;
    CairoSurfacePtr surface_;
    std::optional<Canvas> page_;
};

} // namespace plumet
