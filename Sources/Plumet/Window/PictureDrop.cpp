/*
 * Accepts only local URLs naming an existing regular file whose lower-cased suffix is a listed
 * picture extension; firstPicture returns the first such URL in drop order, or none.
 */
#include "Window/PictureDrop.hpp"

#include <QFileInfo>

namespace plumet {

bool PictureDrop::isPicture(const QUrl &url) {
    static const QStringList extensions{"jpg", "jpeg", "png", "heic", "webp", "tif", "tiff"};
    if (!url.isLocalFile())
        return false;
    QFileInfo file(url.toLocalFile());
    return file.isFile() && extensions.contains(file.suffix().toLower());
}

std::optional<QUrl> PictureDrop::firstPicture(const QList<QUrl> &urls) {
    for (const QUrl &url : urls) {
        if (isPicture(url))
            return url;
    }
    return std::nullopt;
}

} // namespace plumet
