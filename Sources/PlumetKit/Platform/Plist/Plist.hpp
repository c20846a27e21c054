#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace plumet {

// One value of a property list, as our own type; the Plist namespace turns it
// into the binary format and reads any format back.
struct PlistValue {
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PlistValue>;
    using Dict = std::vector<std::pair<std::string, PlistValue>>; // keys in insertion order

    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Array, Dict> value;

    PlistValue() = default;
    PlistValue(bool v) : value(v) {}
    PlistValue(std::int64_t v) : value(v) {}
    PlistValue(int v) : value(std::int64_t(v)) {}
    PlistValue(double v) : value(v) {}
    PlistValue(std::string v) : value(std::move(v)) {}
    PlistValue(const char *v) : value(std::string(v)) {}
    PlistValue(Data v) : value(std::move(v)) {}
    PlistValue(Array v) : value(std::move(v)) {}
    PlistValue(Dict v) : value(std::move(v)) {}

    template <typename T> const T *get() const { return std::get_if<T>(&value); }

    // The entry of a dictionary under `key`; null when this is no dictionary or has none.
    const PlistValue *find(std::string_view key) const;

    bool operator==(const PlistValue &) const = default;
};

namespace Plist {

// Apple's binary property list, version 1.0 ("bplist00").
std::vector<std::uint8_t> writeBinary(const PlistValue &root);

// Reads a property list of any format (binary, XML, JSON); absent when the
// bytes are not one.
std::optional<PlistValue> read(std::span<const std::uint8_t> bytes);

} // namespace Plist
} // namespace plumet
