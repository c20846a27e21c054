#include "Check/UnusablePicture.hpp"

#include "Analysis/ImageAnalysis.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Storage/BookPaths.hpp"

#include <system_error>

namespace plumet::UnusablePicture {

// A file whose header names no known format, or whose pixels do not decode:
// a text file named ".jpg", a download cut short, a damaged stream.
static constexpr std::string_view notDecodable =
    "it cannot be decoded as a JPEG, PNG or WebP picture";

// Decoding this small still reads the whole stream, so every fault in it is
// met, while a JPEG or WebP is decoded at a fraction of its size.
static constexpr int probeSide = 64;

// The reason the header gives; absent when it reads as a picture's.
static std::optional<std::string> headerReason(const ImageCodec::FileProbe &probe) {
    using Fault = ImageCodec::FileFault;
    if (!probe.fault)
        return std::nullopt;
    switch (*probe.fault) {
    case Fault::notRegularFile:
        return "it is not a regular file that can be read";
    case Fault::tooLarge:
        return "it is larger than " + std::to_string(ImageCodec::maxFileBytes >> 20) + " MB";
    case Fault::tooManyPixels:
        return "it declares " + std::to_string(probe.info ? probe.info->width : 0) + " \u00d7 " +
               std::to_string(probe.info ? probe.info->height : 0) +
               " pixels, more than any print needs";
    case Fault::noPicture:
        break;
    }
    return std::string(notDecodable);
}

static std::string cannotBeRead(std::string_view why) {
    return "it cannot be read (" + std::string(why) + ")";
}

// The reason a look at the file itself gives: that it cannot be read, else
// what its header tells; absent when the header reads as a picture's.
static std::optional<std::string> fileReason(const std::filesystem::path &file) {
    if (int error = FileSystem::openingError(file))
        return cannotBeRead(std::generic_category().message(error));
    return headerReason(ImageCodec::inspectFile(file));
}

std::string reason(const std::filesystem::path &file) {
    return fileReason(file).value_or(std::string(notDecodable));
}

std::optional<std::string> unreadable(const std::filesystem::path &root,
                                      const std::string &relative) {
    std::optional<BookPaths::Unreadable> blocked = BookPaths::unreadable(root, relative);
    if (!blocked)
        return std::nullopt;
    if (!blocked->onTheWay)
        return cannotBeRead(blocked->why);
    if (blocked->place == ".")
        return "the book's folder cannot be looked into (" + blocked->why + ")";
    return "its folder " + blocked->place + " cannot be looked into (" + blocked->why + ")";
}

std::optional<std::string> judge(const ImageAnalysis *analysis, const std::filesystem::path &file) {
    if (!analysis)
        return reason(file);
    if (analysis->partMissing)
        return std::string(partMissing);
    return std::nullopt;
}

std::optional<std::string> find(const std::filesystem::path &file) {
    if (auto why = fileReason(file))
        return why;
    std::optional<ImageCodec::Decoded> decoded = ImageCodec::decodeFileChecked(file, probeSide);
    if (!decoded)
        return std::string(notDecodable);
    if (decoded->partMissing)
        return std::string(partMissing);
    return std::nullopt;
}

std::string sentence(std::string_view shown, std::string_view reason) {
    return "The picture file " + std::string(shown) + " cannot be used: " + std::string(reason) +
           ".";
}

} // namespace plumet::UnusablePicture
