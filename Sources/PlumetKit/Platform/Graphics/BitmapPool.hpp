#pragma once

#include "Platform/Graphics/Bitmap.hpp"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace plumet {

// Page bitmaps of one size for the export's workers: a bitmap given back
// when its page is flattened is the next page's, so that memory once drawn
// into is drawn into again instead of fresh memory being faulted in and
// cleared for every page. A bitmap comes back holding the last page drawn
// into it. Safe to use from several threads.
class BitmapPool {
  public:
    BitmapPool(int width, int height) : width_(width), height_(height) {}
    BitmapPool(const BitmapPool &) = delete;
    BitmapPool &operator=(const BitmapPool &) = delete;

    // A bitmap lent until this goes.
    class Lease {
      public:
        Lease(BitmapPool &pool, Bitmap bitmap) : pool_(&pool), bitmap_(std::move(bitmap)) {}
        Lease(Lease &&other) noexcept
            : pool_(other.pool_), bitmap_(std::exchange(other.bitmap_, std::nullopt)) {}
        Lease &operator=(Lease &&) = delete;
        Lease(const Lease &) = delete;
        ~Lease();

        Bitmap &operator*() { return *bitmap_; }
        Bitmap *operator->() { return &*bitmap_; }

      private:
        BitmapPool *pool_;
        std::optional<Bitmap> bitmap_;
    };

    // A free bitmap, or a new one; absent when no bitmap of the size can be had.
    std::optional<Lease> take();

  private:
    int width_;
    int height_;
    std::mutex lock_;
    std::vector<Bitmap> free_;
};

} // namespace plumet
