#pragma once

#include "AI/AIError.hpp"
#include "AI/PictureJob.hpp"
#include "Model/Book.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {
class LayoutEngine;
}

// A picture for one page made by ChatGPT and brought into the book: the
// prompt and the reference pictures, the request, the copy into the book's
// "images" folder, and the script and version message that put it on the
// page. The command-line tool's `picture` and the window's picture jobs
// share it; where they differ, a parameter says which way.
namespace plumet::PictureMaking {

// What ChatGPT is given: the prompt and the pictures attached to it, in order.
struct Request {
    std::string prompt;
    std::vector<std::filesystem::path> references;

    bool operator==(const Request &) const = default;
};

// The request for the job on the page in the edition `lang`. A new picture
// gets the page's picture prompt and, as references for the style and the
// characters, the pictures of the first two pages in reading order that have
// one in that edition. A clean or edit job gets its fixed sentence (an edit
// with its instruction) and the page's own picture alone, with the wide
// format asked again for half of a two-page picture. None when the job needs
// the page's picture and the page has none in that edition.
std::optional<Request> request(const Book &book, const Page &page, std::string_view lang,
                               const PictureJob &job, const LayoutEngine &engine);

// Thrown by `make` when a clean or edit job finds no picture on the page;
// the command-line tool words it its own way.
class NoPictureError : public AIError {
  public:
    NoPictureError() : AIError("This page has no picture yet.") {}
};

struct Options {
    // The picture is for the edition `lang` only: the script names it.
    bool forEditionOnly = false;
    // Told "asking ChatGPT for a picture (about a minute)" once every check
    // has passed, right before ChatGPT is asked.
    std::function<void(const std::string &)> progress;
};

// What `make` brought into the book.
struct MadePicture {
    std::string fileName; // in the book's "images" folder
    std::string script;   // the command that puts it on the page

    bool operator==(const MadePicture &) const = default;
};

// The whole job on the calling thread, which ChatGPT keeps for up to the
// picture time-out: checks that `lang` is a language code (it goes into a
// file name), writes the request, has ChatGPT make the picture and copies it
// into the book folder `root` as "images/<page id>-<lang>-<seconds since
// 1970>.png" (the folder made when missing; an existing file is never
// replaced, so a second picture of the page within the same second fails).
// The book is not changed: the caller runs the returned script. Throws
// AIError for a language that is no code, NoPictureError, the AI tools'
// errors unchanged, AIError naming the file when the copy would replace one
// or the made picture is no regular file, and the file system's error when
// the copy fails.
MadePicture make(const Book &book, const std::filesystem::path &root, const Page &page,
                 std::string_view lang, const PictureJob &job, const Options &options = {});

// The same job with the made picture copied into `folder`, a folder outside
// the book, under the name `make` gives it in "images"; nothing is written
// into the book. The caller's `image` command that names the copy brings it
// in, so that the picture enters the history with the version that puts it
// on the page (a picture written into the book beforehand is a change of the
// folder of its own). Returns the copy's path. Throws as `make` does.
std::filesystem::path makeOutside(const Book &book, const std::filesystem::path &root,
                                  const Page &page, std::string_view lang, const PictureJob &job,
                                  const std::filesystem::path &folder, const Options &options = {});

// The command that puts a picture of the "images" folder on the page:
// "image <page id> images/<file name>", then " <lang>" when the picture is
// for that edition only.
std::string script(const Page &page, std::string_view fileName, std::string_view lang,
                   bool forEditionOnly);

// Who words the version message of a made picture.
enum class Wording {
    // The window: "Page <n>: " and the job's text, "new picture by ChatGPT",
    // "clean picture by ChatGPT" or "picture edited by ChatGPT".
    window,
    // The command-line tool: "Page <n>: clean picture (<lang>)" for a cleaned
    // picture, "Page <n>: new picture" for a new or edited one.
    commandLine,
};

// The version message of a picture made for the page in the edition `lang`;
// n is the page's position in the reading order, 0 when it is not in it.
std::string versionMessage(const Book &book, const Page &page, std::string_view lang,
                           const PictureJob &job, Wording wording);

// What the window tells of a job that failed for `why`, naming the job, so
// that the book's chat, which may keep it long after, says which it was:
// "Page <n>: the new picture was not made. " (the clean picture, the edited
// picture) and `why`.
std::string failureMessage(const Book &book, const Page &page, const PictureJob &job,
                           std::string_view why);

} // namespace plumet::PictureMaking
