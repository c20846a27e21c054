#pragma once

#include "Platform/Vision/VisionTable.hpp"

#include <stdexcept>

namespace plumet::Vision {

// The vision module not found or not ours: the installation is incomplete.
class VisionLibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace VisionLibrary {

// The vision module's functions, loaded once per process on first use: for a
// program inside the build tree the module built there, for any other the
// installed one ("<libdir>/talewick/plumet-vision.so"). Throws
// `VisionLibraryError` when it is missing or does not match this library;
// later calls throw again.
const VisionTable &functions();

} // namespace VisionLibrary
} // namespace plumet::Vision
