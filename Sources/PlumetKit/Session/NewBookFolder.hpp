#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where a new book, made or imported, may go. A new book writes "book.yaml",
// "characters.yaml", its page files and its pictures by their own names: in
// a folder that holds them already, it would write over another book or the
// author's files, and inside another book it would become part of that
// book's folder (a git history records it as an embedded repository). So a
// new book goes only where none of this can happen, and the rule is kept
// here, once, for every road that makes one.
namespace plumet::NewBookFolder {

// Why a new book may not go into `folder` (which may not exist yet), as the
// message for the author; absent when it may. It may not when the folder
// holds a book ("The folder … already holds a book."), lies inside a book
// (a folder above it, links followed, holds "book.yaml"), or holds files a
// new book would write over: "characters.yaml" of any kind, or "pages" or
// "images" that is anything but an empty folder. Never throws.
std::optional<std::string> refusal(const std::filesystem::path &folder);

// Throws CommandError with that message when there is one.
void refuse(const std::filesystem::path &folder);

// The nearest folder at or above `folder` that lies in no book: the folder
// itself, or the one that holds the outermost book around it. Where a panel
// for a new book starts, so that a plain confirmation never puts the new
// book inside another.
std::filesystem::path outsideBooks(const std::filesystem::path &folder);

} // namespace plumet::NewBookFolder
