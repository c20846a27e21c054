#pragma once

#include "Model/TextMap.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// The line writer of the book's YAML files. It writes only the subset the
// book folder uses (block mappings in a fixed key order, one-line flow lists,
// literal blocks for texts of several lines) and quotes a scalar exactly when
// a YAML 1.1 reader could take it for something other than text. Keys go
// through the same quoting rule as values, so a language code such as "no"
// still reads back as text; every key that needs no quotes is written as is.
struct YAMLWriter {
    std::string out;    // the text so far; every line ends with a line feed
    std::string indent; // the current indentation, spaces only

    // indent, the text, a line feed.
    void line(std::string_view text);

    // Runs the body with the indentation lengthened by `spaces`.
    template <class Body> void nested(std::size_t spaces, Body &&body) {
        std::string saved = indent;
        indent.append(spaces, ' ');
        body();
        indent = std::move(saved);
    }

    // key: value, the value through `scalar`.
    void kv(std::string_view key, std::string_view value);

    // key: number, the number text as given.
    void num(std::string_view key, std::string_view number);

    // A one-line entry, or a literal block ("|-" or "|2-") for a text of
    // several lines. Carriage return plus line feed become a line feed and a
    // tab four spaces. A text holding a character that a block cannot carry
    // (a lone carriage return, NEL, a line or paragraph separator, a control
    // character, U+FFFE or U+FFFF) is written as one quoted line instead.
    void block(std::string_view key, std::string_view value);

    // A nested mapping of texts: "key: {}" when empty; else the keys of the
    // preferred order that the map holds, then the others in ascending order,
    // each through `block`.
    void map(std::string_view key, const TextMap &values,
             const std::vector<std::string> *order = nullptr);

    // The text as a plain scalar when that reads back as the same text, else
    // as a double-quoted JSON string literal.
    static std::string scalar(std::string_view text);
};

} // namespace plumet
