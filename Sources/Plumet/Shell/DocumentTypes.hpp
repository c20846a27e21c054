#pragma once

#include <filesystem>
#include <string_view>

namespace plumet {

// The two kinds of book folder the application opens. The desktop knows them
// by their MIME types (Resources/Desktop/org.talewick.Plumet.xml, installed
// with the application); the panels and the router by their extensions.
struct DocumentType {
    std::string_view identifier; // reverse-DNS, as the package types name it
    std::string_view mimeType;
    std::string_view extension; // without the dot

    bool operator==(const DocumentType &) const = default;
};

namespace DocumentTypes {

// The book folder: "<title>.twik".
inline constexpr DocumentType taleWick{"org.talewick.talewick.book", "application/x-talewick-book",
                                       "twik"};
// A book of the first version, renamed to ".twik" when it is opened.
inline constexpr DocumentType plumetBook{"org.talewick.plumet.book", "application/x-plumet-book",
                                         "plumet"};

// Whether the path's extension is `extension`, in any case ("Scan.PDF" has
// the extension "pdf").
bool hasExtension(const std::filesystem::path &path, std::string_view extension);

// The folder a save panel's answer names: the name as typed, with ".twik"
// added unless it already ends in it ("Moon Hare" and "Moon.v2" become
// "Moon Hare.twik" and "Moon.v2.twik").
std::filesystem::path bookFolder(const std::filesystem::path &typed);

} // namespace DocumentTypes

} // namespace plumet
