#include "Platform/Plist/PlistView.hpp"

#include "Base/Unicode.hpp"
#include "Platform/Plist/Plist.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace plumet {

const PlistView *PlistView::find(std::string_view key) const {
    const Dict *dict = get<Dict>();
    if (!dict)
        return nullptr;
    for (const auto &[k, v] : *dict)
        if (k == key)
            return &v;
    return nullptr;
}

bool PlistView::operator==(const PlistView &other) const {
    if (value.index() != other.value.index())
        return false;
    return std::visit(
        [&](const auto &mine) {
            using Kind = std::decay_t<decltype(mine)>;
            const Kind &theirs = *other.get<Kind>();
            if constexpr (std::is_same_v<Kind, Data>)
                return std::ranges::equal(mine, theirs);
            else
                return mine == theirs;
        },
        value);
}

namespace {

// Nesting deeper than this is refused rather than read by ever deeper
// recursion, as `Plist::read` does.
constexpr int maxDepth = 64;
// Objects may be shared (the writer stores equal values once), so a few
// hundred bytes can describe a tree of billions of values. A list is read
// only when the tree it describes, every shared object counted each time it
// is referred to, stays within these bounds. An analysis holds a few dozen
// values and nine values a word found in its picture, and under two
// megabytes of grids; bounds much above that let a list of a few hundred
// bytes take seconds and hundreds of megabytes to read and write back.
constexpr std::uint64_t maxValues = std::uint64_t(1) << 16;
constexpr std::uint64_t maxExpandedBytes = std::uint64_t(1) << 23;

constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

// Texts end at a NUL, as the general reader's C strings do.
std::string cString(std::string text) {
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

class BinaryReader {
  public:
    explicit BinaryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Reads the header and the trailer; false when they do not describe a list.
    bool open() {
        if (bytes_.size() < headerSize + trailerSize ||
            std::memcmp(bytes_.data(), "bplist00", headerSize) != 0)
            return false;
        std::size_t trailer = bytes_.size() - trailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        auto count = bigEndian(trailer + 8, 8);
        auto top = bigEndian(trailer + 16, 8);
        auto table = bigEndian(trailer + 24, 8);
        if (!count || !top || !table || offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 ||
            refSize_ > 8 || *count == 0 || *top >= *count || *table < headerSize ||
            *table > trailer || (trailer - *table) / offsetSize_ < *count)
            return false;
        objectCount_ = *count;
        offsetTable_ = std::size_t(*table);
        top_ = *top;
        return true;
    }

    // The tree the list describes stays within the bounds: no object refers
    // to itself through its children, nesting is not too deep, and the
    // values and the bytes of texts and data, counted as often as they are
    // referred to, are not too many. Each object is looked at once.
    bool withinBounds() {
        if (objectCount_ > maxValues)
            return false;
        expansions_.assign(std::size_t(objectCount_), Expansion{});
        auto expanded = expand(top_, 0);
        return expanded && expanded->values <= maxValues && expanded->bytes <= maxExpandedBytes;
    }

    std::optional<PlistView> read() { return object(top_, 0); }

  private:
    // What reading an object makes: values, text and data bytes, and the
    // depth of its nesting, each counted up to just past its bound.
    struct Expansion {
        enum class State : std::uint8_t { unseen, open, done } state = State::unseen;
        std::uint8_t depth = 0;
        std::uint64_t values = 0;
        std::uint64_t bytes = 0;
    };

    std::optional<Expansion> expand(std::uint64_t index, int depth) {
        if (depth > maxDepth)
            return std::nullopt;
        Expansion &memo = expansions_[std::size_t(index)];
        if (memo.state == Expansion::State::done)
            return depth + memo.depth > maxDepth ? std::nullopt : std::optional(memo);
        if (memo.state == Expansion::State::open)
            return std::nullopt; // refers to itself
        memo.state = Expansion::State::open;
        auto offset = bigEndian(offsetTable_ + std::size_t(index) * offsetSize_, offsetSize_);
        if (!offset || *offset < headerSize || *offset >= offsetTable_)
            return std::nullopt;
        std::size_t at = std::size_t(*offset);
        std::uint8_t marker = bytes_[at++];
        Expansion result{Expansion::State::done, 0, 1, 0};
        std::uint64_t references = 0;
        switch (marker >> 4) {
        case 0x4:
        case 0x5:
        case 0x6: {
            auto n = count(marker & 0x0F, at);
            if (!n || *n > maxExpandedBytes)
                return std::nullopt;
            // A UTF-16 unit becomes at most three bytes of UTF-8.
            result.bytes = (marker >> 4) == 0x6 ? *n * 3 : *n;
            break;
        }
        case 0xA:
        case 0xC:
        case 0xD: {
            auto n = count(marker & 0x0F, at);
            if (!n || *n > maxValues)
                return std::nullopt;
            references = (marker >> 4) == 0xD ? *n * 2 : *n;
            if (!fits(at, references, refSize_))
                return std::nullopt;
            break;
        }
        default:
            break;
        }
        for (std::uint64_t i = 0; i < references; ++i) {
            auto ref = reference(at, i);
            auto child = ref ? expand(*ref, depth + 1) : std::nullopt;
            if (!child)
                return std::nullopt;
            result.values = std::min(result.values + child->values, maxValues + 1);
            result.bytes = std::min(result.bytes + child->bytes, maxExpandedBytes + 1);
            result.depth = std::max<std::uint8_t>(result.depth, child->depth + 1);
        }
        memo = result;
        return result;
    }

    // An unsigned big-endian number of `size` bytes at `at`; absent past the end.
    std::optional<std::uint64_t> bigEndian(std::size_t at, std::size_t size) const {
        if (at > bytes_.size() || bytes_.size() - at < size)
            return std::nullopt;
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < size; ++i)
            n = n << 8 | bytes_[at + i];
        return n;
    }

    // The count of an object whose marker's low nibble is `nibble`: the nibble,
    // or for 0xF an integer object right after the marker. `at` moves past it.
    std::optional<std::uint64_t> count(std::uint8_t nibble, std::size_t &at) const {
        if (nibble != 0xF)
            return nibble;
        if (at >= bytes_.size() || (bytes_[at] & 0xF0) != 0x10)
            return std::nullopt;
        std::size_t size = std::size_t(1) << (bytes_[at] & 0x0F);
        if (size > 8)
            return std::nullopt;
        auto n = bigEndian(at + 1, size);
        at += 1 + size;
        return n;
    }

    // `n` items of `itemSize` bytes from `at` lie inside the object area.
    bool fits(std::size_t at, std::uint64_t n, std::size_t itemSize) const {
        return at <= offsetTable_ && n <= (offsetTable_ - at) / itemSize;
    }

    std::optional<std::uint64_t> reference(std::size_t at, std::uint64_t i) const {
        auto ref = bigEndian(at + std::size_t(i) * refSize_, refSize_);
        if (!ref || *ref >= objectCount_)
            return std::nullopt;
        return ref;
    }

    std::optional<PlistView> object(std::uint64_t index, int depth) {
        if (depth > maxDepth)
            return std::nullopt;
        auto offset = bigEndian(offsetTable_ + std::size_t(index) * offsetSize_, offsetSize_);
        if (!offset || *offset < headerSize || *offset >= offsetTable_)
            return std::nullopt;
        std::size_t at = std::size_t(*offset);
        std::uint8_t marker = bytes_[at++];
        std::uint8_t nibble = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x00)
                return PlistView();
            if (marker == 0x08 || marker == 0x09)
                return PlistView{marker == 0x09};
            return std::nullopt;
        case 0x1: {
            // Sixteen-byte integers keep their low 64 bits, as the other reader does.
            if (nibble > 4)
                return std::nullopt;
            std::size_t size = std::size_t(1) << nibble;
            auto n = bigEndian(at + (size > 8 ? size - 8 : 0), std::min<std::size_t>(size, 8));
            if (!n || !fits(at, size, 1))
                return std::nullopt;
            return PlistView{std::int64_t(*n)};
        }
        case 0x2: {
            if (nibble != 2 && nibble != 3)
                return std::nullopt;
            std::size_t size = std::size_t(1) << nibble;
            auto bits = bigEndian(at, size);
            if (!bits || !fits(at, size, 1))
                return std::nullopt;
            if (size == 4)
                return PlistView{double(std::bit_cast<float>(std::uint32_t(*bits)))};
            return PlistView{std::bit_cast<double>(*bits)};
        }
        case 0x3: // a date: not a kind we store
            return marker == 0x33 && fits(at, 8, 1) ? std::optional(PlistView()) : std::nullopt;
        case 0x4: {
            auto n = count(nibble, at);
            if (!n || !fits(at, *n, 1))
                return std::nullopt;
            return PlistView{PlistView::Data(bytes_.data() + at, std::size_t(*n))};
        }
        case 0x5: {
            auto n = count(nibble, at);
            if (!n || !fits(at, *n, 1))
                return std::nullopt;
            // Bytes that make no UTF-8 make no text, as for the other reader.
            std::string text = cString(
                std::string(reinterpret_cast<const char *>(bytes_.data() + at), std::size_t(*n)));
            if (!Unicode::isValidUTF8(text))
                return std::nullopt;
            return PlistView{std::move(text)};
        }
        case 0x6: {
            auto n = count(nibble, at);
            if (!n || !fits(at, *n, 2))
                return std::nullopt;
            auto text = utf16(at, std::size_t(*n));
            if (!text)
                return std::nullopt;
            return PlistView{cString(std::move(*text))};
        }
        case 0x8: // a UID: not a kind we store
            return fits(at, std::uint64_t(nibble) + 1, 1) ? std::optional(PlistView())
                                                          : std::nullopt;
        case 0xA: {
            auto n = count(nibble, at);
            if (!n || !fits(at, *n, refSize_))
                return std::nullopt;
            PlistView::Array array;
            array.reserve(std::size_t(*n));
            for (std::uint64_t i = 0; i < *n; ++i) {
                auto ref = reference(at, i);
                auto item = ref ? object(*ref, depth + 1) : std::nullopt;
                if (!item)
                    return std::nullopt;
                array.push_back(std::move(*item));
            }
            return PlistView{std::move(array)};
        }
        case 0xD: {
            auto n = count(nibble, at);
            if (!n || *n > std::numeric_limits<std::uint64_t>::max() / 2 ||
                !fits(at, *n * 2, refSize_))
                return std::nullopt;
            PlistView::Dict dict;
            dict.reserve(std::size_t(*n));
            for (std::uint64_t i = 0; i < *n; ++i) {
                auto keyRef = reference(at, i);
                auto valueRef = reference(at, *n + i);
                auto key = keyRef ? object(*keyRef, depth + 1) : std::nullopt;
                if (!key || !key->get<std::string>() || !valueRef)
                    return std::nullopt;
                auto item = object(*valueRef, depth + 1);
                if (!item)
                    return std::nullopt;
                dict.emplace_back(std::move(*std::get_if<std::string>(&key->value)),
                                  std::move(*item));
            }
            return PlistView{std::move(dict)};
        }
        default:
            return std::nullopt;
        }
    }

    // UTF-16BE code units as UTF-8; absent for an unpaired surrogate.
    std::optional<std::string> utf16(std::size_t at, std::size_t units) const {
        std::string text;
        text.reserve(units);
        for (std::size_t i = 0; i < units; ++i) {
            std::uint32_t c = std::uint32_t(bytes_[at + 2 * i]) << 8 | bytes_[at + 2 * i + 1];
            if (c >= 0xDC00 && c <= 0xDFFF)
                return std::nullopt;
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (++i == units)
                    return std::nullopt;
                std::uint32_t low = std::uint32_t(bytes_[at + 2 * i]) << 8 | bytes_[at + 2 * i + 1];
                if (low < 0xDC00 || low > 0xDFFF)
                    return std::nullopt;
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
            if (c < 0x80) {
                text += char(c);
            } else if (c < 0x800) {
                text += char(0xC0 | c >> 6);
                text += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                text += char(0xE0 | c >> 12);
                text += char(0x80 | (c >> 6 & 0x3F));
                text += char(0x80 | (c & 0x3F));
            } else {
                text += char(0xF0 | c >> 18);
                text += char(0x80 | (c >> 12 & 0x3F));
                text += char(0x80 | (c >> 6 & 0x3F));
                text += char(0x80 | (c & 0x3F));
            }
        }
        return text;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::size_t offsetTable_ = 0;
    std::uint64_t top_ = 0;
    std::vector<Expansion> expansions_;
};

} // namespace

std::optional<PlistView> Plist::readBinaryInPlace(std::span<const std::uint8_t> bytes) {
    BinaryReader reader(bytes);
    if (!reader.open() || !reader.withinBounds())
        return std::nullopt;
    return reader.read();
}

bool Plist::isBinaryWithinBounds(std::span<const std::uint8_t> bytes) {
    BinaryReader reader(bytes);
    return reader.open() && reader.withinBounds();
}

PlistView Plist::view(const PlistValue &value) {
    if (const auto *b = value.get<bool>())
        return PlistView{*b};
    if (const auto *i = value.get<std::int64_t>())
        return PlistView{*i};
    if (const auto *d = value.get<double>())
        return PlistView{*d};
    if (const auto *s = value.get<std::string>())
        return PlistView{*s};
    if (const auto *data = value.get<PlistValue::Data>())
        return PlistView{PlistView::Data(*data)};
    if (const auto *array = value.get<PlistValue::Array>()) {
        PlistView::Array items;
        items.reserve(array->size());
        for (const auto &item : *array)
            items.push_back(view(item));
        return PlistView{std::move(items)};
    }
    if (const auto *dict = value.get<PlistValue::Dict>()) {
        PlistView::Dict entries;
        entries.reserve(dict->size());
        for (const auto &[key, item] : *dict)
            entries.emplace_back(key, view(item));
        return PlistView{std::move(entries)};
    }
    return PlistView();
}

} // namespace plumet
