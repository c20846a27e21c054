/*
 * Reads a script or text file whole, as raw bytes, and fails the run unless the bytes are valid
 * UTF-8. readScript reads standard input instead for "-". Both paths go through the same check,
 * with the source named in the message.
 */
#include "ScriptText.hpp"

#include "Failure.hpp"
#include "Paths.hpp"

#include "Base/Unicode.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace twik {

static std::string wellFormed(std::string text, const std::string &where) {
    if (!plumet::Unicode::isValidUTF8(text))
        fail("error: " + where + " is not valid UTF-8 text.");
    return text;
}

std::string readTextFile(const std::string &typed) {
    auto path = fileAddress(typed);
    // The error code only keeps is_directory from throwing. A path that cannot be checked then
    // fails at the open, with the system's reason.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        fail("error: Cannot read " + typed + ": it is a folder.");
    // Binary mode keeps the bytes as stored, so the UTF-8 check sees exactly the file's contents.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("error: Cannot read " + typed + ": " + std::strerror(errno) + ".");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        fail("error: Cannot read " + typed + ".");
    return wellFormed(std::move(text), typed);
}

std::string readScript(const std::string &typed) {
    if (typed != "-")
        return readTextFile(typed);
    std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (std::cin.bad())
        fail("error: Cannot read the script from standard input.");
    return wellFormed(std::move(text), "The script on standard input");
}

} // namespace twik
