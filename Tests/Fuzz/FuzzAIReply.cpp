// The AI reply reader: an answer split into prose and command lines, whose
// commands are then parsed as a script.

#include "AI/AIReply.hpp"
#include "Commands/CommandParser.hpp"
#include "Model/CommandError.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    auto reply =
        plumet::AIReply::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    try {
        plumet::CommandParser::parse(reply.commands);
    } catch (const plumet::CommandError &) {
        // A text body that is never closed.
    }
    return 0;
}
