#pragma once

#include "Check/CheckReport.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Model/Book.hpp"

#include <optional>
#include <string>
#include <vector>

// Judges a book: lays out every page in every edition asked for, applies the
// page and text-block rules, then the passes over the whole book, and returns
// the findings with the layouts it made.
namespace plumet::Checker {

// Whether a check tells of the book folder's files that cannot be read: so
// when the folder's own book is checked. A book made from it in memory (an
// answer being weighed, a prompt being written) is judged by what it holds.
enum class FolderFiles { told, left };

// `engine` is a layout engine over the same book and its folder; `langs`
// absent means every edition of the book, in the book's order. Never throws.
CheckReport check(const Book &book, LayoutEngine &engine,
                  const std::optional<std::vector<std::string>> &langs = std::nullopt,
                  FolderFiles folder = FolderFiles::told);

// A number for a message: whole numbers without a fraction ("14"), others
// with one decimal ("13.5"). Locale-free.
std::string fmt(double value);

} // namespace plumet::Checker
