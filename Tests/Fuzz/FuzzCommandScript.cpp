// The command-script parser: a script as the author or an AI reply writes it,
// split into commands, their words and the numbers the verbs read from them.

#include "Commands/CommandNumbers.hpp"
#include "Commands/CommandParser.hpp"
#include "Model/CommandError.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view script(reinterpret_cast<const char *>(data), size);
    try {
        for (const auto &command : plumet::CommandParser::parse(script)) {
            plumet::CommandParser::tokenize(command.source);
            for (const auto &word : command.args) {
                plumet::CommandNumbers::parse(word);
                plumet::CommandNumbers::parseInteger(word);
            }
        }
    } catch (const plumet::CommandError &) {
        // A text body that is never closed.
    }
    return 0;
}
