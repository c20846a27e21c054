#pragma once

#include "Base/Unicode.hpp"
#include "Model/Book.hpp"
#include "Model/Page.hpp"

#include <set>
#include <string>
#include <string_view>

namespace plumet {
class LayoutEngine;
struct CheckReport;
} // namespace plumet

// The texts the outside AI tools receive: the fixed rules that open every
// edit, translation, shortening and learning prompt, the listing of a book,
// and the request for a new illustration. Pure functions of their arguments;
// nothing here talks to a tool or changes a book.
namespace plumet::AIPrompts {

// The fixed instructions: the editor's role, the layout rules the engine
// enforces, the commands the AI may write and the reply format. No trailing
// line feed; every prompt puts two line feeds right after it.
extern const std::string_view rules;

// A set of page ids, as the command runner keeps its touched pages.
using PageSet = std::set<std::string, Unicode::CanonicalLess>;

// One edition `lang` of the book as text: the book and text lines, the art
// style and characters, then every page in reading order with its blocks.
// A block is detailed (its text, its capacity from `engine`, its fit state
// from `report`, and the main-language source where that helps) unless
// `compact` is set, `focus` is not empty and does not hold its page; then
// it is one line of at most 80 characters. With a report, its warnings and
// errors for the edition (the first 30) close the listing. Fills the
// engine's caches; changes nothing else.
std::string listing(const Book &book, LayoutEngine &engine, std::string_view lang,
                    const CheckReport *report, const PageSet &focus, bool compact);

// A text size as prompts and log lines write it: "18" for a whole number,
// else exactly one decimal ("16.5"), whatever the process locale.
std::string fmt(double size);

// The request for a new illustration of the page: its place in the book, the
// art style, the characters the page is about, the scene, the page's text in
// the edition `lang` (else the main language) for context, and the room the
// picture must leave for text.
std::string picturePrompt(const Book &book, const Page &page, std::string_view lang);

} // namespace plumet::AIPrompts
