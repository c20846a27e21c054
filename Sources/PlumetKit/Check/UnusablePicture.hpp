#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Why a picture file that is there cannot be used on a page, in the words
// the check, the exports and the application's picture choosing share.
// Reasons are the end of a sentence: "it is larger than 200 MB".
namespace plumet {
struct ImageAnalysis;
}

namespace plumet::UnusablePicture {

// The reason for a file that ends before all of its picture is stored: it
// decodes, with what is missing made up in grey. A JPEG that lacks only its
// two-byte end marker is whole (it decodes to the pixels it has with it)
// and has no reason: the check and the exports say nothing of it.
inline constexpr std::string_view partMissing = "it ends early, so part of the picture is missing";

// The reason for a file known to give no picture (its analysis failed):
// that it cannot be read and why ("it cannot be read (Permission
// denied)"), else what its header tells (no regular file, too large, too
// many pixels), else that it cannot be decoded. Reads the header only.
std::string reason(const std::filesystem::path &file);

// The reason for a picture the book names (`relative`, from the book folder
// `root`) that may well be there but cannot be looked at: a folder on the
// way that this user cannot look into ("its folder images cannot be looked
// into (Permission denied)"), or the file itself that cannot be read. Absent
// when nothing keeps it from being read, or it is shown not to be there.
std::optional<std::string> unreadable(const std::filesystem::path &root,
                                      const std::string &relative);

// Why a file that is there cannot be used, from what its analysis knows
// (null: it gave none): the `reason` for a file that gives no picture,
// `partMissing` for one cut short. Absent when it gives its whole picture.
std::optional<std::string> judge(const ImageAnalysis *analysis, const std::filesystem::path &file);

// Whether a file can be used, for one about to be put on a page: its header
// is read and, when it is sound, the picture is decoded at a small size, so
// that a damaged stream or one cut short is found too. Absent when it
// decodes whole.
std::optional<std::string> find(const std::filesystem::path &file);

// "The picture file " + `shown` + " cannot be used: " + `reason` + ".".
std::string sentence(std::string_view shown, std::string_view reason);

} // namespace plumet::UnusablePicture
