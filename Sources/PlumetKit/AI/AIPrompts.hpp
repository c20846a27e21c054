#pragma once

#include "Base/Unicode.hpp"
#include "Model/Book.hpp"
#include "Model/Page.hpp"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The earlier conversation of an edit, oldest first: who spoke, and what.
using Conversation = std::vector<std::pair<std::string, std::string>>;

// How the first prompt of an edit is written down.
enum class EditPromptForm {
    // As the editor sends it: a book of more than 30 pages is listed
    // compactly around the focus, and a line feed follows the request.
    sent,
    // As the command-line tool prints it for the author to read: every page
    // in full and nothing after the request.
    printed,
};

// The first prompt of an edit of the edition `lang`: the rules, the listing
// with a fresh check of that edition by `engine`, the pages the author looks
// at (`focus`), the last six turns of the conversation, each cut to 600
// characters, and the request. Fills the engine's caches; never fails.
std::string editPrompt(const Book &book, LayoutEngine &engine, const std::string &request,
                       std::string_view lang, const PageSet &focus, const Conversation &chat,
                       EditPromptForm form);

// A text size as prompts and log lines write it: "18" for a whole number,
// else exactly one decimal ("16.5"), whatever the process locale.
std::string fmt(double size);

// The request for a new illustration of the page: its place in the book, the
// art style, the characters the page is about, the scene, the page's text in
// the edition `lang` (else the main language) for context, and the room the
// picture must leave for text.
std::string picturePrompt(const Book &book, const Page &page, std::string_view lang);

} // namespace plumet::AIPrompts
