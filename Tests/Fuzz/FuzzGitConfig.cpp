// The reader of git's settings files, which a received repository brings:
// it reads any bytes to an end, each setting it gives has a section and a
// key as git names them, and it reads a text the same with a comment and a
// blank line added after it.

#include "History/GitConfig.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    plumet::GitConfig::Parsed parsed = plumet::GitConfig::parse(text);
    for (const plumet::GitSetting &setting : parsed.settings) {
        if (setting.section().empty() || setting.key().empty() || setting.line == 0)
            std::abort();
        for (char c : setting.key())
            if (c >= 'A' && c <= 'Z')
                std::abort();
    }
    if (parsed.faultLine || text.empty() || text.back() != '\n')
        return 0;
    plumet::GitConfig::Parsed longer =
        plumet::GitConfig::parse(std::string(text) + "\n# a comment\n\n");
    if (longer.settings != parsed.settings || longer.faultLine)
        std::abort();
    return 0;
}
