#include "Failure.hpp"

#include "Usage.hpp"

#include <filesystem>
#include <system_error>

namespace twik {

void fail(std::string message) { throw Failure(std::move(message)); }

void failWithUsage() { throw Failure(usage()); }

std::string describe(const std::exception &error) {
    // The file system's own text reads "filesystem error: <step>: <reason>
    // [path]"; the author needs the reason and the file.
    if (auto *fileError = dynamic_cast<const std::filesystem::filesystem_error *>(&error)) {
        std::string text = fileError->code().message();
        if (!fileError->path1().empty())
            text += ": " + fileError->path1().string();
        return text;
    }
    return error.what();
}

} // namespace twik
