#pragma once

#include <string>

namespace plumet {

// What a picture job asks ChatGPT for: a new picture from the page's prompt,
// the page's picture without the light panels painted for text, or the
// page's picture changed as an instruction says.
struct PictureJob {
    enum class Kind { newPicture, clean, edit };

    Kind kind = Kind::newPicture;
    // What to change, for `edit`.
    std::string instruction;

    static PictureJob newPicture() { return {Kind::newPicture, {}}; }
    static PictureJob clean() { return {Kind::clean, {}}; }
    static PictureJob edit(std::string instruction) { return {Kind::edit, std::move(instruction)}; }

    bool operator==(const PictureJob &) const = default;
};

} // namespace plumet
