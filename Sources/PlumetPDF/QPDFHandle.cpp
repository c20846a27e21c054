/*
 * Answers QPDFHandle's typed queries on a qpdf object and decodes stream data under a byte cap.
 * Each getter checks the object's type and gives absent, zero or an empty PDFObject on a mismatch;
 * objects reached from this one go through `wrap`, which passes the same `document_` on.
 * `streamData` either decodes a stream fully or keeps picture bytes in their own compression,
 * `scanContents` feeds a content stream's tokens to a PDFContentSink, and the page methods read
 * attributes through QPDFPageObjectHelper. qpdf exceptions are caught inside the methods that
 * catch them and turned into empty results.
 */
#include "QPDFHandle.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace plumet::PDFModule {

namespace {

// Collects decoded bytes and refuses to grow past a limit: it throws out of
// the decoder at once, so a compressed bomb never inflates into memory.
class CappedBuffer : public Pipeline {
  public:
    // No next pipeline is given: this buffer is the end of the chain.
    explicit CappedBuffer(std::uint64_t cap) : Pipeline("capped buffer", nullptr), cap_(cap) {}

    void write(unsigned char const *data, size_t len) override {
        // The check comes before the copy, so bytes_ never grows past cap_: with a cap of 100 and
        // 60 held, a 40-byte write is taken and a 41-byte one throws. After one overflow every
        // later write throws as well.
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
    // /Filter and /DecodeParms may hold one object or an array; a missing key reads as null and
    // gives no entries.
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
        // The specialized level decodes every filter but lossy ones, with warnings suppressed; a
        // throw from CappedBuffer ends up in the catch below.
        ok = stream.pipeStreamData(&buffer, &attempted, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // A stream whose filters qpdf did not try to decode would pass on still-encoded bytes, so it
    // is refused; a stream with no filters passes its bytes through.
    if (!ok || buffer.overflowed() || (hasFilters && !attempted))
        return std::nullopt;
    return std::move(buffer.bytes());
}

// Hands the operands and operators of a content stream to a sink.
class Callbacks : public QPDFObjectHandle::ParserCallbacks {
  public:
    Callbacks(PDFContentSink &sink, std::shared_ptr<QPDF> document)
        : sink_(sink), document_(std::move(document)) {}

    void handleObject(QPDFObjectHandle object) override {
        // Operators go to op, inline images to inlineImage, and every other object, wrapped with
        // the same document, goes to operand.
        if (object.isOperator()) {
            sink_.op(object.getOperatorValue());
            return;
        }
        if (object.isInlineImage()) {
            sink_.inlineImage();
            return;
        }
        sink_.operand(makePDFObject(document_, object));
    }
    void handleEOF() override {}

  private:
    PDFContentSink &sink_;
    std::shared_ptr<QPDF> document_;
};

} // namespace

PDFObject QPDFHandle::wrap(QPDFObjectHandle object) const {
    return makePDFObject(document_, std::move(object));
}

bool QPDFHandle::isNull() const { return object_.isNull(); }
bool QPDFHandle::isDictionary() const { return object_.isDictionary(); }
bool QPDFHandle::isStream() const { return object_.isStream(); }
bool QPDFHandle::isArray() const { return object_.isArray(); }

std::optional<double> QPDFHandle::number() const {
    if (!object_.isNumber())
        return std::nullopt;
    return object_.getNumericValue();
}

std::optional<long long> QPDFHandle::integer() const {
    if (!object_.isInteger())
        return std::nullopt;
    return object_.getIntValue();
}

std::optional<std::string> QPDFHandle::name() const {
    if (!object_.isName())
        return std::nullopt;
    std::string value = object_.getName();
    // qpdf names carry their leading slash; it is dropped so callers see "Type" rather than
    // "/Type".
    if (!value.empty() && value.front() == '/')
        value.erase(0, 1);
    return value;
}

std::optional<std::string> QPDFHandle::stringBytes() const {
    if (!object_.isString())
        return std::nullopt;
    return object_.getStringValue();
}

PDFObject QPDFHandle::get(std::string_view key) const {
    QPDFObjectHandle dict = object_;
    // A stream's keys sit in its dictionary, so get works on streams as well.
    if (dict.isStream())
        dict = dict.getDict();
    if (!dict.isDictionary())
        return {};
    // Callers give keys without the slash, and the slash is added for qpdf: "Type" is looked up as
    // "/Type".
    std::string pdfKey(1, '/');
    pdfKey.append(key);
    if (!dict.hasKey(pdfKey))
        return {};
    return wrap(dict.getKey(pdfKey));
}

std::size_t QPDFHandle::count() const {
    if (!object_.isArray())
        return 0;
    int n = object_.getArrayNItems();
    // A negative count from qpdf reads as empty.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

PDFObject QPDFHandle::at(std::size_t index) const {
    // Indexes out of range never reach qpdf; below count() the cast to int cannot overflow, since
    // count() itself came from an int.
    if (index >= count())
        return {};
    return wrap(object_.getArrayItem(static_cast<int>(index)));
}

PDFObject QPDFHandle::streamDictionary() const {
    if (!object_.isStream())
        return {};
    return wrap(object_.getDict());
}

std::optional<PDFStreamData> QPDFHandle::streamData(std::uint64_t maxBytes,
                                                    std::uint64_t maxPictureBytes) const {
    if (!object_.isStream())
        return std::nullopt;
    try {
        QPDFObjectHandle stream = object_;
        QPDFObjectHandle dict = stream.getDict();
        std::vector<QPDFObjectHandle> filters = asList(dict.getKey("/Filter"));
        // Decoding applies the filters in order, so the last one decides what the picture's bytes
        // are: DCT leaves JPEG data and JPX leaves JPEG 2000.
        std::string last =
            filters.empty() || !filters.back().isName() ? "" : filters.back().getName();
        // Any other chain is decoded fully under maxBytes and marked raw.
        if (last != "/DCTDecode" && last != "/JPXDecode") {
            auto bytes = decodedData(stream, !filters.empty(), maxBytes);
            if (!bytes)
                return std::nullopt;
            return PDFStreamData{std::move(*bytes), PDFStreamEncoding::raw};
        }

        PDFStreamEncoding encoding =
            last == "/DCTDecode" ? PDFStreamEncoding::jpeg : PDFStreamEncoding::jpeg2000;
        std::shared_ptr<Buffer> raw = stream.getRawStreamData();
        // With DCT or JPX alone, the stored bytes already are the picture; they are copied whole
        // when within maxPictureBytes.
        if (filters.size() == 1) {
            if (raw->getSize() > maxPictureBytes)
                return std::nullopt;
            const unsigned char *begin = raw->getBuffer();
            return PDFStreamData{std::vector<std::uint8_t>(begin, begin + raw->getSize()),
                                 encoding};
        }

        // Filters in front of the picture's own (say Flate around DCT): decode
        // those on a copy that lists only them.
        QPDFObjectHandle front = QPDFObjectHandle::newStream(document_.get(), raw);
        QPDFObjectHandle frontFilters = QPDFObjectHandle::newArray();
        QPDFObjectHandle frontParms = QPDFObjectHandle::newArray();
        std::vector<QPDFObjectHandle> parms = asList(dict.getKey("/DecodeParms"));
        // Every filter but the last is copied with its parameters, and a missing parameter entry
        // becomes null so the two arrays stay aligned: [/FlateDecode /DCTDecode] leaves only
        // /FlateDecode on the copy.
        for (std::size_t i = 0; i + 1 < filters.size(); ++i) {
            frontFilters.appendItem(filters[i]);
            frontParms.appendItem(i < parms.size() ? parms[i] : QPDFObjectHandle::newNull());
        }
        front.getDict().replaceKey("/Filter", frontFilters);
        front.getDict().replaceKey("/DecodeParms", frontParms);
        // The picture limit caps this decoding, since its output is the picture itself.
        auto bytes = decodedData(front, true, maxPictureBytes);
        if (!bytes)
            return std::nullopt;
        return PDFStreamData{std::move(*bytes), encoding};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<PDFRect> QPDFHandle::pageMediaBox() const {
    try {
        // Corners may come in any order; the min and max below normalise them, so [612 792 0 0]
        // gives 0,0 to 612,792. A box that is not four numbers gives absent.
        QPDFObjectHandle box = QPDFPageObjectHelper(object_).getMediaBox(false);
        if (!box.isArray() || box.getArrayNItems() != 4)
            return std::nullopt;
        double v[4];
        for (int i = 0; i < 4; ++i) {
            QPDFObjectHandle item = box.getArrayItem(i);
            if (!item.isNumber())
                return std::nullopt;
            v[i] = item.getNumericValue();
        }
        return PDFRect{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                       std::max(v[1], v[3])};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<long long> QPDFHandle::pageRotation() const {
    try {
        // Only an integer counts: a value such as 90.0, or any other type, gives absent.
        QPDFObjectHandle rotate = QPDFPageObjectHelper(object_).getAttribute("/Rotate", false);
        if (rotate.isInteger())
            return rotate.getIntValue();
    } catch (const std::exception &) {
        // A damaged entry turns nothing.
    }
    return std::nullopt;
}

PDFObject QPDFHandle::pageResources() const {
    try {
        return wrap(QPDFPageObjectHelper(object_).getAttribute("/Resources", false));
    } catch (const std::exception &) {
        return {};
    }
}

void QPDFHandle::scanContents(bool asPage, PDFContentSink &sink) const {
    Callbacks callbacks(sink, document_);
    try {
        // As a page, the page's contents are parsed through the page helper; otherwise this object
        // is parsed only when it is a stream, and anything else scans nothing.
        if (asPage)
            QPDFPageObjectHelper(object_).parseContents(&callbacks);
        else if (object_.isStream())
            object_.parseAsContents(&callbacks);
    } catch (const std::exception &) {
        // Damaged content: what was scanned before the damage stands.
    }
}

} // namespace plumet::PDFModule
