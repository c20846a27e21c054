#include "CommandTable.hpp"

#include "Failure.hpp"

namespace twik {

// The AI commands take their words now, so that none of them ever falls back
// to the usage text or succeeds silently; each fails until the AI side is in.
static int notAvailable(Arguments &) {
    fail("error: the AI commands are not available in this build of twik.");
}

std::vector<Command> aiCommands() {
    return {{"ai", notAvailable},       {"translate", notAvailable}, {"prompt", notAvailable},
            {"picture", notAvailable},  {"learn", notAvailable},     {"ai-prompt", notAvailable},
            {"ai-apply", notAvailable}, {"status", notAvailable}};
}

} // namespace twik
