#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// One setting of a git settings file as git reads it. Names and values are
// bytes: a subsection may hold any byte but a line feed and a NUL, and git
// obeys a setting whatever its bytes are, so nothing is dropped for not being
// UTF-8.
struct GitSetting {
    // "<section>[.<subsection>].<key>", the section and key in lower case;
    // the key alone when it is written before any section.
    std::string name;
    // Absent for a name written alone, which git reads as "true".
    std::optional<std::string> value;
    std::size_t line = 0; // from 1

    // The parts as git's readers split a name: the section before its first
    // dot, the key after its last, the subsection (absent when there is
    // none) between. A name without a dot is a key without a section.
    std::string_view section() const;
    std::optional<std::string_view> subsection() const;
    std::string_view key() const;

    bool operator==(const GitSetting &) const = default;
};

// git's settings files ("config", "config.worktree", the files they include),
// read as git reads them, without git.
namespace GitConfig {

struct Parsed {
    std::vector<GitSetting> settings;
    // The line git names when it stops with "bad config line"; absent for a
    // text git reads to its end. `settings` then holds those before it.
    std::optional<std::size_t> faultLine;

    bool operator==(const Parsed &) const = default;
};

// The settings of a file's text, in order. A NUL ends the name or value it
// lies in, as git hands both on as C strings; elsewhere it is a character
// like any other.
Parsed parse(std::string_view text);

// A value as git reads a yes or no: "true", "yes", "on", a name written
// alone, or a number other than 0 is yes; "false", "no", "off", "" and 0 are
// no (in any letter case); anything else is absent (git refuses it).
std::optional<bool> boolean(const std::optional<std::string> &value);

} // namespace GitConfig

} // namespace plumet
