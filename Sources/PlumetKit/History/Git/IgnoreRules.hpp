#pragma once

#include "Base/ReceivedLimits.hpp"
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// Which files of a book folder git's ignore rules leave out of a version,
// told as git tells it, without git: the ".gitignore" of every folder on a
// file's way (a deeper one before those above it), then the repository's
// "info/exclude", then the author's excludes file; in each, the last pattern
// that matches decides, and a pattern with "!" takes a file back in. What
// lies in a folder that is left out is left out with it: a walk does not go
// into it.
//
// The files came with the book, so what they may cost is bounded: a path is
// weighed against at most `mostPatterns` patterns (`wouldHoldTooMany` tells
// before a folder's file is added), and a pattern costs no more than the
// product of its length and the path's.
class IgnoreRules {
  public:
    // The most patterns the rules of one path may hold together: a hundred
    // times a long ".gitignore".
    static constexpr std::size_t mostPatterns = ReceivedLimits::mostIgnorePatterns;

    // `ignoreCase`: patterns match ASCII letters in any case, as git's
    // "core.ignorecase" asks.
    explicit IgnoreRules(bool ignoreCase = false) : ignoreCase_(ignoreCase) {}

    // The rules of the ".gitignore" in `folder` ("" for the book folder, else
    // "a/b" with "/" between names).
    void addFolderRules(const std::string &folder, std::string_view text);
    // The repository's "info/exclude", then the author's excludes file: each
    // weighs less than every folder's rules and than the one added before.
    void addSharedRules(std::string_view text);

    // Whether a path in `folder` would be weighed against more than
    // `mostPatterns` patterns once the folder's own rules, `text`, were added.
    bool wouldHoldTooMany(const std::string &folder, std::string_view text) const;

    // Whether `path` (from the book folder, "/" between names) is left out;
    // `isFolder` for a folder, which a pattern ending in "/" matches alone.
    bool isIgnored(std::string_view path, bool isFolder) const;

    struct Pattern {
        std::string text; // without its "!", its leading "/" and its trailing "/"
        bool negative = false;
        bool foldersOnly = false;  // it ended in "/"
        bool baseNameOnly = false; // no "/" in it: it matches a name at any depth

        bool operator==(const Pattern &) const = default;
    };
    // The patterns of a ".gitignore" text, in order: blank lines and comments
    // hold none, a NUL ends a line's pattern (git reads each line as a C
    // string), and the blanks that end a line are not part of its pattern
    // unless a backslash takes the last as it stands.
    static std::vector<Pattern> patternsOf(std::string_view text);

  private:
    struct List {
        std::string folder; // "" or "a/b"
        std::vector<Pattern> patterns;
    };
    // The decision of the last pattern of `list` that matches; absent when
    // none does.
    std::optional<bool> decide(const List &list, std::string_view path, bool isFolder) const;

    bool ignoreCase_;
    std::map<std::string, List, std::less<>> folders_;
    std::vector<List> shared_;
    std::size_t sharedCount_ = 0;
};

// git's wildcard match of one pattern against a path, as its ignore rules use
// it: "*" and "?" never match a "/"; "**" matches across them when it stands
// after a slash or as the pattern's first wildcard, and before a slash or at
// the pattern's end ("**/" any folders or none, "/**" at the end everything
// inside), and is "*" elsewhere; "[...]" matches one character of a set ("!"
// or "^" first for the others, ranges, "[:alpha:]" and the other classes; a
// "[:" with no ":]" before the next "]" is a "[" like any other), never "/";
// "\" takes the next character as it stands. A pattern git cannot read (a set
// never closed, a class it does not know, a "\" at its end) matches nothing.
// `ignoreCase` matches ASCII letters in any case, with git's exceptions: a
// capital written after a backslash, or alone in a set, matches nothing.
// Takes time no more than the product of the two lengths.
bool wildcardMatch(std::string_view pattern, std::string_view text, bool ignoreCase);

} // namespace plumet
