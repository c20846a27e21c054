#include "Platform/PDFReader/PDFObject.hpp"

#include "Platform/PDFReader/PDFObjectHandle.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>

#include <exception>
#include <stdexcept>

namespace plumet {

namespace {

// Collects decoded bytes and refuses to grow past a limit: it throws out of
// the decoder at once, so a compressed bomb never inflates into memory.
class CappedBuffer : public Pipeline {
  public:
    explicit CappedBuffer(std::uint64_t cap) : Pipeline("capped buffer", nullptr), cap_(cap) {}

    void write(unsigned char const *data, size_t len) override {
        if (overflowed_ || bytes_.size() + len > cap_) {
            overflowed_ = true;
            throw std::length_error("stream data longer than allowed");
        }
        bytes_.insert(bytes_.end(), data, data + len);
    }
    void finish() override {}

    bool overflowed() const { return overflowed_; }
    std::vector<std::uint8_t> &bytes() { return bytes_; }

  private:
    std::uint64_t cap_;
    bool overflowed_ = false;
    std::vector<std::uint8_t> bytes_;
};

std::vector<QPDFObjectHandle> asList(QPDFObjectHandle object) {
    if (object.isArray())
        return object.getArrayAsVector();
    if (object.isNull())
        return {};
    return {object};
}

// Pipes a stream through the decoders qpdf knows (all but the lossy ones).
std::optional<std::vector<std::uint8_t>> decodedData(QPDFObjectHandle stream, bool hasFilters,
                                                     std::uint64_t cap) {
    CappedBuffer buffer(cap);
    bool attempted = false;
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&buffer, &attempted, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!ok || buffer.overflowed() || (hasFilters && !attempted))
        return std::nullopt;
    return std::move(buffer.bytes());
}

} // namespace

PDFObject::PDFObject() = default;
PDFObject::PDFObject(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}

bool PDFObject::isNull() const { return !handle_ || handle_->object.isNull(); }
bool PDFObject::isDictionary() const { return handle_ && handle_->object.isDictionary(); }
bool PDFObject::isStream() const { return handle_ && handle_->object.isStream(); }
bool PDFObject::isArray() const { return handle_ && handle_->object.isArray(); }

std::optional<double> PDFObject::number() const {
    if (!handle_ || !handle_->object.isNumber())
        return std::nullopt;
    return handle_->object.getNumericValue();
}

std::optional<long long> PDFObject::integer() const {
    if (!handle_ || !handle_->object.isInteger())
        return std::nullopt;
    return handle_->object.getIntValue();
}

std::optional<std::string> PDFObject::name() const {
    if (!handle_ || !handle_->object.isName())
        return std::nullopt;
    std::string value = handle_->object.getName();
    if (!value.empty() && value.front() == '/')
        value.erase(0, 1);
    return value;
}

std::optional<std::string> PDFObject::stringBytes() const {
    if (!handle_ || !handle_->object.isString())
        return std::nullopt;
    return handle_->object.getStringValue();
}

PDFObject PDFObject::get(std::string_view key) const {
    if (!handle_)
        return {};
    QPDFObjectHandle dict = handle_->object;
    if (dict.isStream())
        dict = dict.getDict();
    if (!dict.isDictionary())
        return {};
    std::string pdfKey(1, '/');
    pdfKey.append(key);
    if (!dict.hasKey(pdfKey))
        return {};
    return makePDFObject(handle_->document, dict.getKey(pdfKey));
}

std::size_t PDFObject::count() const {
    if (!handle_ || !handle_->object.isArray())
        return 0;
    int n = handle_->object.getArrayNItems();
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

PDFObject PDFObject::at(std::size_t index) const {
    if (index >= count())
        return {};
    return makePDFObject(handle_->document, handle_->object.getArrayItem(static_cast<int>(index)));
}

PDFObject PDFObject::streamDictionary() const {
    if (!isStream())
        return {};
    return makePDFObject(handle_->document, handle_->object.getDict());
}

std::optional<PDFStreamData> PDFObject::streamData(std::uint64_t maxBytes,
                                                   std::uint64_t maxPictureBytes) const {
    if (!isStream())
        return std::nullopt;
    try {
        QPDFObjectHandle stream = handle_->object;
        QPDFObjectHandle dict = stream.getDict();
        std::vector<QPDFObjectHandle> filters = asList(dict.getKey("/Filter"));
        std::string last =
            filters.empty() || !filters.back().isName() ? "" : filters.back().getName();
        if (last != "/DCTDecode" && last != "/JPXDecode") {
            auto bytes = decodedData(stream, !filters.empty(), maxBytes);
            if (!bytes)
                return std::nullopt;
            return PDFStreamData{std::move(*bytes), PDFStreamEncoding::raw};
        }

        PDFStreamEncoding encoding =
            last == "/DCTDecode" ? PDFStreamEncoding::jpeg : PDFStreamEncoding::jpeg2000;
        std::shared_ptr<Buffer> raw = stream.getRawStreamData();
        if (filters.size() == 1) {
            if (raw->getSize() > maxPictureBytes)
                return std::nullopt;
            const unsigned char *begin = raw->getBuffer();
            return PDFStreamData{std::vector<std::uint8_t>(begin, begin + raw->getSize()),
                                 encoding};
        }

        // Filters in front of the picture's own (say Flate around DCT): decode
        // those on a copy that lists only them.
        QPDFObjectHandle front = QPDFObjectHandle::newStream(handle_->document.get(), raw);
        QPDFObjectHandle frontFilters = QPDFObjectHandle::newArray();
        QPDFObjectHandle frontParms = QPDFObjectHandle::newArray();
        std::vector<QPDFObjectHandle> parms = asList(dict.getKey("/DecodeParms"));
        for (std::size_t i = 0; i + 1 < filters.size(); ++i) {
            frontFilters.appendItem(filters[i]);
            frontParms.appendItem(i < parms.size() ? parms[i] : QPDFObjectHandle::newNull());
        }
        front.getDict().replaceKey("/Filter", frontFilters);
        front.getDict().replaceKey("/DecodeParms", frontParms);
        auto bytes = decodedData(front, true, maxPictureBytes);
        if (!bytes)
            return std::nullopt;
        return PDFStreamData{std::move(*bytes), encoding};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace plumet
