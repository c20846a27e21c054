// The YAML reader with the book loader: NUL bytes cut the input into
// "book.yaml", "characters.yaml" and the page files "pages/p01.yaml",
// "pages/p02.yaml"..., read as the files of a book folder. Every book the
// loader makes is written back, so the writers see what the readers let in.

#include "Storage/BookIO.hpp"
#include "Storage/BookIOError.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string pageFile(std::size_t number) {
    std::string digits = std::to_string(number);
    return "pages/p" + std::string(digits.size() < 2 ? 1 : 0, '0') + digits + ".yaml";
}

class InputSource : public plumet::BookSource {
  public:
    explicit InputSource(std::string_view input) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= input.size()) {
            auto end = std::min(input.find('\0', start), input.size());
            parts.emplace_back(input.substr(start, end - start));
            start = end + 1;
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::string name = i == 0   ? std::string(plumet::BookIO::bookFile)
                               : i == 1 ? std::string(plumet::BookIO::charactersFile)
                                        : pageFile(i - 1);
            files_.insert_or_assign(name, std::move(parts[i]));
        }
    }

    std::optional<std::string> data(const std::string &path) const override {
        auto found = files_.find(path);
        if (found == files_.end())
            return std::nullopt;
        return found->second;
    }

    std::vector<std::string> list(const std::string &path) const override {
        std::vector<std::string> names;
        std::string prefix = path + "/";
        for (const auto &[name, bytes] : files_)
            if (name.starts_with(prefix))
                names.push_back(name.substr(prefix.size()));
        return names;
    }

  private:
    std::map<std::string, std::string> files_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    InputSource source(std::string_view(reinterpret_cast<const char *>(data), size));
    try {
        plumet::Book book = plumet::BookIO::load(source);
        plumet::BookIO::bookYAML(book);
        plumet::BookIO::charactersYAML(book);
        for (const auto &[id, page] : book.pages)
            plumet::BookIO::pageYAML(page);
    } catch (const plumet::BookIOError &) {
        // A file that does not parse or is not a map: the loader's own answer.
    }
    return 0;
}
