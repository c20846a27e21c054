/*
 * Writes lines to standard output or standard error, and shortens version ids to eight characters.
 */
#include "Output.hpp"

#include <cstdio>

namespace twik {

static void writeLine(std::FILE *stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

void print(std::string_view text) { writeLine(stdout, text); }

void printError(std::string_view text) {
    // Standard output is flushed first, so an error lands after the lines printed before it when
    // both streams share a terminal or file.
    std::fflush(stdout);
    writeLine(stderr, text);
    std::fflush(stderr);
}

std::string shortID(std::string_view versionID) { return std::string(versionID.substr(0, 8)); }

} // namespace twik
