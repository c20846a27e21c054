/*
 * Forwards each PDFObject query to its handle, answering false, zero or nothing for an object
 * without one, so a default-constructed PDFObject behaves as a PDF null.
 */
#include "Platform/PDFReader/PDFObject.hpp"

#include "Platform/PDFReader/PDFObjectHandle.hpp"

namespace plumet {

// Null either way: no handle at all, or a handle holding a PDF null; the kind tests below are
// false for both.
bool PDFObject::isNull() const { return !handle_ || handle_->isNull(); }
bool PDFObject::isDictionary() const { return handle_ && handle_->isDictionary(); }
bool PDFObject::isStream() const { return handle_ && handle_->isStream(); }
bool PDFObject::isArray() const { return handle_ && handle_->isArray(); }

std::optional<double> PDFObject::number() const {
    return handle_ ? handle_->number() : std::nullopt;
}

std::optional<long long> PDFObject::integer() const {
    return handle_ ? handle_->integer() : std::nullopt;
}

std::optional<std::string> PDFObject::name() const {
    return handle_ ? handle_->name() : std::nullopt;
}

std::optional<std::string> PDFObject::stringBytes() const {
    return handle_ ? handle_->stringBytes() : std::nullopt;
}

// A missing handle yields another object without one, so chained lookups such as get(a).get(b)
// stay valid over absent entries.
PDFObject PDFObject::get(std::string_view key) const {
    return handle_ ? handle_->get(key) : PDFObject{};
}

// Zero for an object without a handle, so a loop over count and at runs no times.
std::size_t PDFObject::count() const { return handle_ ? handle_->count() : 0; }

PDFObject PDFObject::at(std::size_t index) const {
    return handle_ ? handle_->at(index) : PDFObject{};
}

PDFObject PDFObject::streamDictionary() const {
    return handle_ ? handle_->streamDictionary() : PDFObject{};
}

// Both limits go to the module unchanged; without a handle there is no data.
std::optional<PDFStreamData> PDFObject::streamData(std::uint64_t maxBytes,
                                                   std::uint64_t maxPictureBytes) const {
    return handle_ ? handle_->streamData(maxBytes, maxPictureBytes) : std::nullopt;
}

} // namespace plumet
