// The reader of git's settings files, which a received repository brings:
// it reads any bytes to an end, each setting it gives has a key and splits
// into its parts as git names them (the section may be empty: git reads
// "[.name]" as a section whose name begins with a dot), and it reads a text
// the same with a comment and a blank line added after it.

#include "History/Git/Received/GitConfig.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    plumet::GitConfig::Parsed parsed = plumet::GitConfig::parse(text);
    for (const plumet::GitSetting &setting : parsed.settings) {
        if (setting.key().empty() || setting.line == 0)
            std::abort();
        std::optional<std::string_view> subsection = setting.subsection();
        std::string whole = std::string(setting.section()) +
                            (subsection ? std::string(".").append(*subsection) : std::string()) +
                            "." + std::string(setting.key());
        if (whole != setting.name)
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
