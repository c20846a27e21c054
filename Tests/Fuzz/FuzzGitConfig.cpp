// The reader of git's settings files, which a received repository brings:
// it reads any bytes to an end, each setting it gives splits into its parts
// as git names them (the section may be empty: git reads "[.name]" as a
// section whose name begins with a dot, and a key written before any section
// as a name without one), every name has a key in lower case unless a NUL cut
// it short (git reads names as C strings), and it reads a text the same with a comment and
// a blank line added after it.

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
    const bool holdsNUL = text.find('\0') != std::string_view::npos;
    for (const plumet::GitSetting &setting : parsed.settings) {
        if ((setting.key().empty() && !holdsNUL) || setting.line == 0)
            std::abort();
        std::optional<std::string_view> subsection = setting.subsection();
        std::string whole = std::string(setting.section()) +
                            (subsection ? std::string(".").append(*subsection) : std::string()) +
                            "." + std::string(setting.key());
        // A name without a dot is a key written before any section.
        bool alone = setting.name.find('.') == std::string::npos;
        if (alone && (!setting.section().empty() || subsection || setting.key() != setting.name))
            std::abort();
        if (!alone && whole != setting.name)
            std::abort();
        // A key is read in lower case; a name a NUL cut short may end in a
        // subsection instead.
        for (char c : setting.key())
            if (c >= 'A' && c <= 'Z' && !holdsNUL)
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
