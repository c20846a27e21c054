#pragma once

namespace plumet {

// What tells one state of a file from another without reading it: which file
// it is and its size and times. A file replaced by a rename, or written to,
// gets a different stamp.
struct FileStamp {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modified = 0; // nanoseconds since 1970
    long long changed = 0;  // nanoseconds since 1970
    unsigned owner = 0;     // user id
    unsigned group = 0;     // group id

    bool operator==(const FileStamp &) const = default;
};

} // namespace plumet
