/*
 * Converts between PlistValue trees and libplist node trees. writeBinary builds nodes from a value
 * and serialises them with plist_to_bin. read parses binary, XML or JSON with plist_from_memory
 * and turns the nodes back into a value, checking binary input with isBinaryWithinBounds first.
 * Node trees are freed through PlistPtr, and buffers libplist allocates are freed with its own or
 * the C allocator's free. Any invalid node, text that is not UTF-8 or nesting beyond maxDepth
 * makes the whole read fail.
 */
#include "Platform/Plist/Plist.hpp"

#include "Base/Unicode.hpp"
#include "Platform/Plist/PlistView.hpp"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

namespace plumet {

namespace {
struct PlistDeleter {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

struct MallocDeleter {
    void operator()(char *p) const { std::free(p); }
};

// Deep property lists are refused rather than read by ever deeper recursion.
constexpr int maxDepth = 64;
} // namespace

// This is a linear scan in insertion order, so with duplicate keys the first entry wins: in
// [("a",1),("a",2)], "a" finds 1.
const PlistValue *PlistValue::find(std::string_view key) const {
    const Dict *dict = get<Dict>();
    if (!dict)
        return nullptr;
    for (const auto &[k, v] : *dict)
        if (k == key)
            return &v;
    return nullptr;
}

static plist_t toNode(const PlistValue &v) {
    if (auto b = v.get<bool>())
        return plist_new_bool(*b);
    // A negative value goes out as its two's-complement bits: -1 is written as 0xFFFFFFFFFFFFFFFF,
    // which fromNode casts back to -1.
    if (auto i = v.get<std::int64_t>())
        return plist_new_uint(std::uint64_t(*i));
    if (auto d = v.get<double>())
        return plist_new_real(*d);
    if (auto s = v.get<std::string>())
        return plist_new_string(s->c_str());
    if (auto data = v.get<PlistValue::Data>())
        return plist_new_data(reinterpret_cast<const char *>(data->data()), data->size());
    if (auto array = v.get<PlistValue::Array>()) {
        plist_t node = plist_new_array();
        // Each child is appended to its container, so freeing the root node frees the whole tree.
        for (const auto &item : *array)
            plist_array_append_item(node, toNode(item));
        return node;
    }
    if (auto dict = v.get<PlistValue::Dict>()) {
        plist_t node = plist_new_dict();
        for (const auto &[key, item] : *dict)
            plist_dict_set_item(node, key.c_str(), toNode(item));
        return node;
    }
    // An empty PlistValue is written as an empty string and reads back as one.
    return plist_new_string("");
}

std::vector<std::uint8_t> Plist::writeBinary(const PlistValue &root) {
    PlistPtr node(toNode(root));
    char *out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(node.get()), &out, &length);
    // A failed serialisation leaves no buffer and gives empty bytes.
    if (!out)
        return {};
    // The bytes are copied out before the buffer goes back to libplist's own free function.
    std::vector<std::uint8_t> bytes(out, out + length);
    plist_to_bin_free(out);
    return bytes;
}

// The root is read at depth 0, so values up to 64 levels below it are accepted, and one more level
// fails the whole read.
static std::optional<PlistValue> fromNode(plist_t node, int depth) {
    if (!node || depth > maxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Binary property lists store negative integers as 64-bit two's complement.
        return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue(d);
    }
    case PLIST_STRING: {
        // libplist passes on the bytes of an ASCII text as they are, and
        // writes a text that is no UTF-8 as one it cannot read back.
        std::uint64_t length = 0;
        const char *s = plist_get_string_ptr(node, &length);
        // The length from libplist is used rather than a NUL, and a null pointer gives empty text.
        std::string text(s ? s : "", s ? length : 0);
        if (!Unicode::isValidUTF8(text))
            return std::nullopt;
        return PlistValue(std::move(text));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char *p = plist_get_data_ptr(node, &length);
        auto *bytes = reinterpret_cast<const std::uint8_t *>(p);
        return PlistValue(PlistValue::Data(bytes, bytes + (p ? length : 0)));
    }
    case PLIST_ARRAY: {
        PlistValue::Array array;
        std::uint32_t count = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
        PlistValue::Dict dict;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        // The iterator is released with std::free on every way out of this case.
        std::unique_ptr<void, decltype(&std::free)> ownedIter(iter, &std::free);
        while (iter) {
            char *rawKey = nullptr;
            plist_t item = nullptr;
            // The key comes back as an allocated copy that is owned here; a null key ends the
            // walk.
            plist_dict_next_item(node, iter, &rawKey, &item);
            std::unique_ptr<char, MallocDeleter> key(rawKey);
            if (!key)
                break;
            if (!Unicode::isValidUTF8(key.get()))
                return std::nullopt;
            auto value = fromNode(item, depth + 1);
            if (!value)
                return std::nullopt;
            dict.emplace_back(key.get(), std::move(*value));
        }
        return PlistValue(std::move(dict));
    }
    default:
        // Dates, UIDs and keys as values are foreign to what we store.
        return PlistValue();
    }
}

std::optional<PlistValue> Plist::read(std::span<const std::uint8_t> bytes) {
    // Empty input is refused, and so is input too long for the 32-bit length that
    // plist_from_memory takes at the cast below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    // libplist copies a shared object at every reference to it: a small list
    // of references to references would take all memory.
    static constexpr std::string_view binaryMagic = "bplist";
    bool binary = bytes.size() >= binaryMagic.size() &&
                  std::equal(binaryMagic.begin(), binaryMagic.end(), bytes.begin());
    // Only input starting with "bplist" gets the expansion check; XML and JSON go straight to
    // libplist.
    if (binary && !isBinaryWithinBounds(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char *>(bytes.data()), std::uint32_t(bytes.size()),
                      &root);
    PlistPtr owned(root);
    // Bytes that libplist cannot parse leave root null, which fromNode turns into no value.
    return fromNode(root, 0);
}

} // namespace plumet
