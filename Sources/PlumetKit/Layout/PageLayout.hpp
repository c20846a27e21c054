#pragma once

#include "Base/Geometry.hpp"
#include "Base/PictureFlaw.hpp"
#include "Layout/BlockLayout.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// One laid-out page of one edition at one text size.
struct PageLayout {
    std::string pageID;
    std::string lang;
    double size = 0;                 // text size of every block of the page, points
    std::vector<BlockLayout> blocks; // in the page's block order
    // Where the picture is drawn; may reach past the trim. Absent without a
    // picture file or without its analysis.
    std::optional<Rect> imageRect;
    std::optional<std::filesystem::path> imageURL; // the picture file of this edition
    // How the picture falls short of the one its file was made to hold: it
    // is drawn with what is missing made up in grey, or garbled.
    PictureFlaw pictureFlaw = PictureFlaw::none;
    // Words painted in the picture whose boxes lie at least partly on the
    // trimmed page, in the analysis's order.
    std::vector<std::string> pictureWords;
    std::optional<double> ppi; // effective print resolution of the picture

    bool operator==(const PageLayout &) const = default;
};

} // namespace plumet
