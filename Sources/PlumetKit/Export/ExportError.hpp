#pragma once

#include "Base/MessageError.hpp"

#include <string>

namespace plumet {

// An export that failed: the error domain "Plumet", a code the callers may
// tell apart, and a sentence to show.
//   1  the PDF file cannot be created or written, or the folder of page
//      pictures cannot take its place, because of the reason that follows
//      the path; "it is not a regular file" (or "a folder") when something
//      else stands at the target: a received book may hold a device node or
//      a FIFO under an export's name, which is never opened; for the page
//      pictures also a folder that holds folders of its own or lies on
//      another file system, with the advice to choose a folder for the page
//      pictures alone
//   2  the cover's bitmap cannot be created
//   3  the cover's flattened picture cannot be made, JPEG-encoded or decoded
//   4  a PNG file cannot be created
//   5  a PNG file cannot be completed
//   6  the resolution is not a positive number
//   7  the target is a file or folder of the book itself, or leads out of
//      the book through a link on the way into it
class ExportError : public MessageError {
  public:
    static constexpr const char *domain = "Plumet";

    ExportError(int code, std::string message) : MessageError(std::move(message)), code_(code) {}

    int code() const noexcept { return code_; }
    std::string description() const { return what(); }

  private:
    int code_;
};

} // namespace plumet
