#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace plumet {

// The values of a grid's cells, row by row: immutable, and shared by every
// copy. They are an array of their own, or bytes that something else holds
// (the bytes a cache file was read into), read in place at any alignment: a
// grid read from a file then costs no copy of its own.
template <class T> class CellValues {
    static_assert(std::is_arithmetic_v<T>);

  public:
    CellValues() = default;
    CellValues(std::vector<T> values) {
        auto held = std::make_shared<const std::vector<T>>(std::move(values));
        bytes_ = reinterpret_cast<const std::uint8_t *>(held->data());
        size_ = held->size();
        owner_ = std::move(held);
    }
    CellValues(std::initializer_list<T> values) : CellValues(std::vector<T>(values)) {}

    // `count` values at `bytes`, in the host's own byte order, which stay
    // readable as long as `owner` lives.
    static CellValues inPlace(std::shared_ptr<const void> owner, const std::uint8_t *bytes,
                              std::size_t count) {
        CellValues values;
        values.owner_ = std::move(owner);
        values.bytes_ = bytes;
        values.size_ = count;
        return values;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T operator[](std::size_t i) const {
        T value;
        std::memcpy(&value, bytes_ + i * sizeof(T), sizeof(T));
        return value;
    }

    std::vector<T> values() const {
        std::vector<T> copy(size_);
        if (size_ > 0)
            std::memcpy(copy.data(), bytes_, size_ * sizeof(T));
        return copy;
    }

    // Equal sizes and values, as two vectors of them compare.
    bool operator==(const CellValues &other) const {
        if (size_ != other.size_)
            return false;
        for (std::size_t i = 0; i < size_; ++i)
            if (!((*this)[i] == other[i]))
                return false;
        return true;
    }

  private:
    std::shared_ptr<const void> owner_;
    const std::uint8_t *bytes_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace plumet
