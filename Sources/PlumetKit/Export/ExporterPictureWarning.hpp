#pragma once

#include "Layout/PageLayout.hpp"
#include "Model/Page.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumet::Exporter {

// The warning for a printed page whose picture file is there but gives no
// picture (it does not decode, for one), so that the page prints white
// behind its text: the page's number in reading order, the file as the page
// names it and why, for example
// page 3: the picture file images/p03.jpg cannot be used: it cannot be decoded as a JPEG, PNG or
// WebP picture; the page is printed without it.
// Or for one whose file ends early, so that the page prints grey where the
// rest of its picture should be:
// page 3: the picture file images/p03.jpg ends early; the page is printed with part of its picture
// missing.
// Or for one that cannot be looked at in the book folder `root`, which may
// well be there:
// page 3: the picture file images/p03.jpg cannot be used: its folder images cannot be looked into
// (Permission denied); the page is printed without it.
// Absent when the layout has its whole picture, or names no file that is
// there or may be.
std::optional<std::string> pictureWarning(int pageNumber, const Page &page, std::string_view lang,
                                          const PageLayout &layout,
                                          const std::filesystem::path &root);

// The last of those alone, for a page drawn without its layout being looked
// at: absent unless the picture the page shows in the edition cannot be
// looked at.
std::optional<std::string> unreadablePictureWarning(int pageNumber, const Page &page,
                                                    std::string_view lang,
                                                    const std::filesystem::path &root);

// The same for a cover panel's picture (`panel` "front" or "back") that is
// there but did not decode, or cannot be looked at, for the reason `why`.
std::string coverPictureWarning(std::string_view panel, std::string_view shown,
                                std::string_view why);

// The same for a cover panel's picture whose file ends early.
std::string coverPartMissingWarning(std::string_view panel, std::string_view shown);

} // namespace plumet::Exporter
