/*
 * Lends page bitmaps from a free list guarded by the pool's lock, and a lease's end pushes its
 * bitmap back, so the pool must outlive every lease it hands out.
 */
#include "Platform/Graphics/BitmapPool.hpp"

namespace plumet {

BitmapPool::Lease::~Lease() {
    if (!bitmap_)
        return; // moved from
    std::lock_guard guard(pool_->lock_);
    pool_->free_.push_back(std::move(*bitmap_));
}

std::optional<BitmapPool::Lease> BitmapPool::take() {
    {
        std::lock_guard guard(lock_);
        if (!free_.empty()) {
            Bitmap bitmap = std::move(free_.back());
            free_.pop_back();
            return Lease(*this, std::move(bitmap));
        }
    }
    // Made outside the lock, so other threads can take and give back bitmaps meanwhile.
    std::optional<Bitmap> made = Bitmap::create(width_, height_, Bitmap::Use::pageAfterPage);
    if (!made)
        return std::nullopt;
    return Lease(*this, std::move(*made));
}

} // namespace plumet
