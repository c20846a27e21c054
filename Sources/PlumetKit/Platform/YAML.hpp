#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

struct YAMLEntry;

// One node of a loaded YAML document. Plain scalars are resolved the YAML 1.1
// way: "~", "null", "Null", "NULL" and the empty value are null; yes, no, true,
// false, on, off (all-lower, capitalised or all-upper) are booleans; decimal,
// hexadecimal (0x), octal (0o or a leading zero), binary (0b) and base-60
// integers with optional sign and "_" separators are integers; YAML 1.1
// floats (".inf" and ".nan" spellings included) are floating; ISO 8601 dates
// are timestamps; everything else is text. Quoted and block scalars are text.
struct YAMLNode {
    enum class Kind { null, boolean, integer, floating, text, timestamp, list, map };

    Kind kind = Kind::null;
    bool boolean = false;
    std::int64_t integer = 0;
    double floating = 0;
    // For text the value; for every other scalar the text as written.
    std::string text;
    std::vector<YAMLNode> items;    // list
    std::vector<YAMLEntry> entries; // map, in document order

    bool isText() const { return kind == Kind::text; }
    bool isList() const { return kind == Kind::list; }
    bool isMap() const { return kind == Kind::map; }

    // A map whose keys are all text.
    bool isTextKeyedMap() const;

    // The value under a text key (canonically equal); with a key given twice,
    // the later one. Nullptr when absent or when this is not a map.
    const YAMLNode *find(std::string_view key) const;
};

struct YAMLEntry {
    YAMLNode key;
    YAMLNode value;
};

// A document that does not parse. `what()` is the description: the 1-based
// line and column, ": error: ", the stage ("reader", "scanner", "parser" or
// "composer"), ": ", the context with its position when there is one, the
// problem, then ":", the source line and a caret under the column (a tab
// under each tab before it). A long line is quoted as the 40 characters on
// each side of the column, with "…" where it was cut. A fault on an empty
// line (at the file's end) ends with the problem: there is nothing to quote.
// The command-line tool prints it as it stands and the application lays the
// quoted line out apart from the rest.
class YAMLError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace YAML {

// Loads one document. Absent for a stream without a document (only comments
// or nothing). Aliases are expanded, within bounds on the nodes and the bytes
// of text the expanded document holds and on its nesting depth, so that a
// small file cannot blow up. Throws YAMLError.
std::optional<YAMLNode> load(std::string_view text);

} // namespace YAML

} // namespace plumet
