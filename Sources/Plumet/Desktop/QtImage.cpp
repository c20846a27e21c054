/*
 * Crosses between RGBAImage and QImage. toQImage wraps the pixels without copying and parks the
 * shared_ptr on the heap until QImage's cleanup deletes it. toRGBAImage copies the pixels row by
 * row.
 */
#include "Desktop/QtImage.hpp"

#include <cstring>

namespace plumet {

QImage Desktop::toQImage(std::shared_ptr<const RGBAImage> image, bool opaque) {
    // A 10 by 10 picture needs at least 100 pixel words, so QImage never reads past the buffer.
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() < std::size_t(image->width) * std::size_t(image->height))
        return {};
    // The pointer is taken before the move, which empties `image`; the pixels themselves stay
    // where they are.
    const auto *bits = reinterpret_cast<const uchar *>(image->pixels.data());
    auto *owner = new std::shared_ptr<const RGBAImage>(std::move(image));
    const RGBAImage &picture = **owner;
    // QImage calls this when its last copy goes, on whatever thread that is.
    auto release = [](void *held) { delete static_cast<std::shared_ptr<const RGBAImage> *>(held); };
    // Rows have no padding, so each row is width times 4 bytes, computed in qsizetype.
    return QImage(bits, picture.width, picture.height, qsizetype(picture.width) * 4,
                  opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied, release,
                  owner);
}

RGBAImage Desktop::toRGBAImage(const QImage &image) {
    if (image.isNull())
        return {};
    QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    RGBAImage picture{converted.width(), converted.height(), {}};
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.pixels.data() + std::size_t(y) * picture.width,
                    converted.constScanLine(y), std::size_t(picture.width) * 4);
    return picture;
}

} // namespace plumet
