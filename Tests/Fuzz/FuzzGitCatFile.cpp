// The reader of git's "cat-file --batch" answers, whose bytes come from a
// repository that came with the book. The input is the objects asked for,
// one a line (an id, and a blank and the most bytes it may hold), then a
// NUL, then the answer. Whatever the answer, the reader tells the end of a
// blob only when its bytes are as many as its header said, within their
// bound, and hash to the id asked for; it refuses the rest with an error
// naming the object; and it reads the answer the same however it comes in
// pieces.

#include "History/Git/GitBlobReader.hpp"
#include "Platform/Hash.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plumet::GitBlobReader;

// What the reader told, checked as it is told.
class Checker : public GitBlobReader::Receiver {
  public:
    explicit Checker(const std::vector<GitBlobReader::Request> &requests) : requests_(requests) {}

    void begin(std::size_t index, std::uint64_t size) override {
        if (open_ || index >= requests_.size() || (told_ && index <= last_) ||
            size > requests_[index].largest)
            std::abort();
        open_ = true;
        told_ = true;
        last_ = index;
        size_ = size;
        bytes_.clear();
        log += "begin " + std::to_string(index) + " " + std::to_string(size) + "\n";
    }
    void bytes(std::string_view chunk) override {
        if (!open_ || chunk.empty() || bytes_.size() + chunk.size() > size_)
            std::abort();
        bytes_ += chunk;
    }
    void end() override {
        if (!open_ || bytes_.size() != size_ ||
            plumet::Hash::gitObjectID("blob", bytes_, requests_[last_].id.size() == 64) !=
                requests_[last_].id)
            std::abort();
        open_ = false;
        log += "end " + bytes_ + "\n";
    }
    void missing(std::size_t index) override {
        if (open_ || index >= requests_.size() || (told_ && index <= last_))
            std::abort();
        told_ = true;
        last_ = index;
        log += "missing " + std::to_string(index) + "\n";
    }

    std::string log;

  private:
    const std::vector<GitBlobReader::Request> &requests_;
    bool open_ = false;
    bool told_ = false;
    std::size_t last_ = 0;
    std::uint64_t size_ = 0;
    std::string bytes_;
};

std::vector<GitBlobReader::Request> requestsOf(std::string_view text) {
    std::vector<GitBlobReader::Request> requests;
    while (!text.empty()) {
        std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        std::uint64_t largest = 1 << 20;
        std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos) {
            std::from_chars(line.data() + blank + 1, line.data() + line.size(), largest);
            line = line.substr(0, blank);
        }
        requests.push_back({std::string(line), largest});
    }
    return requests;
}

// The log of what the reader told, and its error, fed in pieces of `piece`
// bytes (0: in pieces of every size from 1 up, in turn).
std::string readIn(const std::vector<GitBlobReader::Request> &requests, std::string_view answer,
                   std::size_t piece) {
    Checker checker(requests);
    std::string outcome;
    try {
        GitBlobReader reader(requests, checker);
        for (std::size_t at = 0, size = 1; at < answer.size(); at += size, ++size) {
            if (piece)
                size = piece;
            reader.feed(answer.substr(at, size));
        }
        reader.finish();
        outcome = "whole";
    } catch (const plumet::GitBlobError &error) {
        if (!error.message().starts_with("git cat-file: ") || error.message().size() > 400 ||
            (!requests.empty() && error.index() >= requests.size()))
            std::abort();
        outcome = error.message();
    }
    return checker.log + outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    std::size_t split = input.find('\0');
    if (split == std::string_view::npos)
        return 0;
    const std::vector<GitBlobReader::Request> requests = requestsOf(input.substr(0, split));
    std::string_view answer = input.substr(split + 1);
    std::string whole = readIn(requests, answer, answer.size() + 1);
    if (readIn(requests, answer, 1) != whole || readIn(requests, answer, 0) != whole)
        std::abort();
    return 0;
}
