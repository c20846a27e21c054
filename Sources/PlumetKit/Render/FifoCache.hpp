#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

namespace plumet {

// A map of shared values that forgets the entry stored first once it holds
// more than `maxEntries` entries or more than `maxBytes` bytes of values. A
// hit does not renew an entry. Not locked: its owner locks it.
template <typename Value> class FifoCache {
  public:
    FifoCache(std::size_t maxEntries, std::size_t maxBytes)
        : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    std::shared_ptr<const Value> find(const std::string &key) const {
        auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : found->second.value;
    }

    // Stores `value` of `bytes` bytes under `key`. A key stored again keeps its
    // place in the order and gets the new value.
    void store(const std::string &key, std::shared_ptr<const Value> value, std::size_t bytes) {
        auto found = entries_.find(key);
        if (found != entries_.end()) {
            totalBytes_ -= found->second.bytes;
            found->second = {std::move(value), bytes};
            totalBytes_ += bytes;
        } else {
            if (order_.size() >= maxEntries_)
                evictOldest();
            entries_.emplace(key, Entry{std::move(value), bytes});
            order_.push_back(key);
            totalBytes_ += bytes;
        }
        // The entry just stored stays even if it alone is over the byte bound.
        while (totalBytes_ > maxBytes_ && order_.size() > 1 && order_.front() != key)
            evictOldest();
    }

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return totalBytes_; }

  private:
    struct Entry {
        std::shared_ptr<const Value> value;
        std::size_t bytes = 0;
    };

    void evictOldest() {
        auto found = entries_.find(order_.front());
        if (found != entries_.end()) {
            totalBytes_ -= found->second.bytes;
            entries_.erase(found);
        }
        order_.pop_front();
    }

    std::size_t maxEntries_;
    std::size_t maxBytes_;
    std::size_t totalBytes_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    std::deque<std::string> order_;
};

} // namespace plumet
