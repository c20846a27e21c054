#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumet {

// How the bytes of a stream reach the caller: every filter decoded, or the
// encoded bytes of a JPEG or JPEG 2000 picture left as they are.
enum class PDFStreamEncoding { raw, jpeg, jpeg2000 };

struct PDFStreamData {
    std::vector<std::uint8_t> bytes;
    PDFStreamEncoding encoding = PDFStreamEncoding::raw;
};

// One object of an open PDF: a number, name, string, array, dictionary or
// stream, or null. It keeps its document open for as long as it lives. Every
// accessor answers "nothing" for an object of the wrong kind instead of
// throwing, because a PDF is outside input and any entry may be missing.
class PDFObject {
  public:
    // The object as the PDF module holds it (PDFObjectHandle.hpp).
    struct Handle;

    PDFObject() = default;
    explicit PDFObject(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}

    bool isNull() const;
    bool isDictionary() const;
    bool isStream() const;
    bool isArray() const;

    std::optional<double> number() const;
    std::optional<long long> integer() const;
    // A name without its leading "/".
    std::optional<std::string> name() const;
    // The bytes of a string object.
    std::optional<std::string> stringBytes() const;

    // An entry of a dictionary, or of a stream's dictionary; null when absent.
    PDFObject get(std::string_view key) const;
    std::optional<long long> integer(std::string_view key) const { return get(key).integer(); }
    std::optional<std::string> name(std::string_view key) const { return get(key).name(); }

    // Arrays.
    std::size_t count() const;
    PDFObject at(std::size_t index) const;
    std::optional<double> numberAt(std::size_t index) const { return at(index).number(); }

    // A stream's dictionary (null for other objects).
    PDFObject streamDictionary() const;

    // A stream's data: decoded through every filter, or the encoded bytes of a
    // DCT (JPEG) or JPX (JPEG 2000) picture with the filters before it decoded.
    // Nothing when a filter cannot be decoded, when the data is damaged, or
    // when the result would be longer than its limit: `maxBytes` for decoded
    // data, `maxPictureBytes` for the bytes of a JPEG or JPEG 2000 picture
    // (whose headers alone may outweigh a tiny picture's samples). Decoding
    // stops at the limit, so a small stream cannot inflate into a huge one.
    std::optional<PDFStreamData> streamData(std::uint64_t maxBytes,
                                            std::uint64_t maxPictureBytes) const;
    std::optional<PDFStreamData> streamData(std::uint64_t maxBytes) const {
        return streamData(maxBytes, maxBytes);
    }

    const std::shared_ptr<Handle> &handle() const { return handle_; }

  private:
    std::shared_ptr<Handle> handle_;
};

} // namespace plumet
