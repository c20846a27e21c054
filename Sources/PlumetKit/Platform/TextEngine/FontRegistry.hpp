#pragma once

#include "Platform/TextEngine/FontFace.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace plumet {

// The process-wide table of font faces: the files the application registers
// itself, and the system's fonts reached through fontconfig. Every face is
// opened once and shared. All functions are safe to call from any thread.
namespace FontRegistry {

// Registers every face of the file for this process: afterwards it is found
// by PostScript name and by family here, and fontconfig offers it for
// fallback. Returns how many faces were registered (0 for a file that is not
// a font, or one already registered).
int registerFile(const std::filesystem::path &file);

// The files registered so far, in registration order.
std::vector<std::filesystem::path> registeredFiles();

// The face with that PostScript name: a registered one first, else the one
// fontconfig matches, which may be a substitute of another name. nullptr only
// when the system has no font at all.
FontFaceRef faceByPostScriptName(const std::string &name);

// The best face of the family with or without bold: a registered face first,
// else fontconfig's match, which may belong to another family.
FontFaceRef faceByFamily(const std::string &family, bool bold);

// A face that draws `codePoint`, for text the primary face lacks; nullptr
// when no installed font has it.
FontFaceRef fallbackFace(char32_t codePoint, bool bold);

// The shared face of a font file (opened on first use); nullptr for a file
// that is not a font.
FontFaceRef faceForFile(const std::filesystem::path &file, int index = 0);

} // namespace FontRegistry

} // namespace plumet
