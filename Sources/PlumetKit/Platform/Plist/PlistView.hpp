#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace plumet {

struct PlistValue;

// A property list read in place: data values point into the bytes it was read
// from (or into the `PlistValue` it views), which must outlive it. Large data
// (an analysis grid is about a megabyte) is then never copied on its way to
// the caller's own arrays.
struct PlistView {
    using Data = std::span<const std::uint8_t>;
    using Array = std::vector<PlistView>;
    using Dict = std::vector<std::pair<std::string, PlistView>>; // keys in file order

    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Array, Dict> value;

    // Constructors of its own, as `PlistValue` has: clang will not make an
    // aggregate whose members hold pairs of the type itself.
    PlistView() = default;
    PlistView(bool v) : value(v) {}
    PlistView(std::int64_t v) : value(v) {}
    PlistView(double v) : value(v) {}
    PlistView(std::string v) : value(std::move(v)) {}
    PlistView(Data v) : value(v) {}
    PlistView(Array v) : value(std::move(v)) {}
    PlistView(Dict v) : value(std::move(v)) {}

    template <typename T> const T *get() const { return std::get_if<T>(&value); }

    // The entry of a dictionary under `key`; null when this is no dictionary or has none.
    const PlistView *find(std::string_view key) const;

    // Equal kinds and values; data compares by content.
    bool operator==(const PlistView &other) const;
};

namespace Plist {

// Reads a binary property list ("bplist00") in place. Absent when the bytes
// are not one, describe too large a tree (see below), or use a feature this
// reader leaves to `Plist::read` (sets, unpaired UTF-16 surrogates, odd
// integer or real sizes, very deep nesting).
std::optional<PlistView> readBinaryInPlace(std::span<const std::uint8_t> bytes);

// Whether the bytes are a binary property list whose objects, each counted as
// often as it is referred to, make a tree of bounded size and depth without a
// loop. Objects may be shared, so a few hundred bytes can describe billions
// of values; both readers refuse such a list before expanding any of it.
bool isBinaryWithinBounds(std::span<const std::uint8_t> bytes);

// A view of a value read by `Plist::read`, for callers that take both.
PlistView view(const PlistValue &value);

} // namespace Plist
} // namespace plumet
