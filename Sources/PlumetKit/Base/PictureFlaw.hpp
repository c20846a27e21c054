#pragma once

namespace plumet {

// How the picture a file decodes to falls short of the one it was made to
// hold. Either flaw still decodes to a picture of the full size, and every
// reader draws the same one; the check, the exports and the application
// tell the author of it.
enum class PictureFlaw {
    // The whole picture: every block decoded from its own data.
    none,
    // The file ends before all of the picture is stored: a download or a
    // copy that stopped, perhaps "repaired" with an end marker after the
    // bytes that arrived. What is missing is made up in grey, below the rows
    // that arrived, or as a blur of a progressive picture whose last scans
    // never came.
    endsEarly,
    // The data is damaged within the file: from the damage on, its decoder
    // read blocks from the wrong bits, so part of the picture is garbled.
    damaged,
};

} // namespace plumet
