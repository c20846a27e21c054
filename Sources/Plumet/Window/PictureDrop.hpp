#pragma once

#include <QList>
#include <QUrl>

#include <optional>

// What may be dropped on a page as its picture: a file on this computer, a
// regular file (or a link to one), whose name ends in one of the picture
// extensions the book takes, in any letter case.
namespace plumet::PictureDrop {

bool isPicture(const QUrl &url);

// The first of the dropped items that is a picture; none when none is,
// and the drop is refused without a word.
std::optional<QUrl> firstPicture(const QList<QUrl> &urls);

} // namespace plumet::PictureDrop
