/*
 * Parses git cat-file --batch output as a state machine over header, bytes and line-end stages. It
 * checks each header against the request at next_, then counts, hashes and hands on the blob's
 * bytes to the Receiver as they arrive. feed accepts output split at any byte. Any refusal, or any
 * exception from the receiver, moves the reader to the failed stage and keeps a GitBlobError that
 * later feed and finish calls rethrow.
 */
#include "History/Git/GitBlobReader.hpp"

#include "History/Git/GitProgram.hpp"
#include "History/Git/GitRefs.hpp"
#include "Platform/Process.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace plumet {

// "<id> blob <size>" of the longest id and size is under a hundred bytes:
// a line longer than this is no header of git's.
static constexpr std::size_t longestHeader = 256;

// The requests written to git in pieces of about this many bytes.
static constexpr std::size_t requestPiece = std::size_t(64) << 10;

// An id as a message names it: what came from outside only as far as an id
// reaches.
static std::string named(std::string_view id) {
    // An id of any length is named in at most 64 characters, with an ellipsis when cut.
    return std::string(id.substr(0, 64)) + (id.size() > 64 ? "…" : "");
}

GitBlobReader::GitBlobReader(std::vector<Request> requests, Receiver &receiver)
    : requests_(std::move(requests)), receiver_(receiver) {
    for (std::size_t index = 0; index < requests_.size(); ++index) {
        const std::string &id = requests_[index].id;
        // A line feed in an id would ask git for another object than this.
        if (!GitRefs::idOf(id + "\n"))
            throw GitBlobError(index, id, "git cat-file: " + named(id) + " is no object id.\n");
    }
}

GitBlobReader::~GitBlobReader() = default;

std::string GitBlobReader::current() const {
    return requests_.empty() ? std::string("nothing") : named(requests_[answered()].id);
}

// Clamped to the last index, so a message after every answer still names the last request.
std::size_t GitBlobReader::answered() const { return std::min(next_, requests_.size() - 1); }

void GitBlobReader::refuse(const std::string &what) {
    stage_ = Stage::failed;
    std::size_t index = requests_.empty() ? 0 : answered();
    failure_.emplace(index, requests_.empty() ? std::string() : requests_[index].id,
                     "git cat-file: " + what + "\n");
    // The stored copy lets every later feed and finish rethrow the same error.
    throw *failure_;
}

void GitBlobReader::takeHeader(std::string_view line) {
    const Request &asked = requests_[next_];
    std::vector<std::string_view> fields;
    // Splits at every single space, so doubled spaces give empty fields, and the field-count
    // checks below refuse the line.
    while (true) {
        std::size_t blank = line.find(' ');
        fields.push_back(line.substr(0, blank));
        if (blank == std::string_view::npos)
            break;
        line.remove_prefix(blank + 1);
    }
    if (fields.front() != asked.id)
        refuse("answered for another object where " + current() + " was asked for.");
    // A missing object advances next_ before the receiver is told; no bytes or line feed follow
    // it.
    if (fields.size() == 2 && fields[1] == "missing") {
        std::size_t index = next_++;
        receiver_.missing(index);
        return;
    }
    if (fields.size() != 3)
        refuse("the answer for " + current() + " begins with a line that cannot be read.");
    if (fields[1] != "blob")
        refuse(current() + " is no file's contents.");
    std::uint64_t size = 0;
    std::string_view text = fields[2];
    // from_chars must consume the whole field; a value past the range of uint64 reports an error
    // and is refused.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        refuse("the answer for " + current() + " gives a size that cannot be read.");
    if (size > asked.largest)
        refuse(current() + " holds " + std::to_string(size) + " bytes, more than the " +
               std::to_string(asked.largest) + " it may hold.");
    // A 64-digit id means SHA-256, any other length SHA-1.
    hash_.emplace(size, asked.id.size() == 64);
    remaining_ = size;
    stage_ = size == 0 ? Stage::lineEnd : Stage::bytes;
    receiver_.begin(next_, size);
}

void GitBlobReader::takeBytes(std::string_view &answer) {
    // Takes no more than the blob still needs, leaving the rest of the piece (its line feed and
    // the next header) for the following stage.
    auto count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, answer.size()));
    std::string_view chunk = answer.substr(0, count);
    answer.remove_prefix(count);
    remaining_ -= count;
    if (remaining_ == 0)
        stage_ = Stage::lineEnd;
    hash_->add(chunk);
    receiver_.bytes(chunk);
}

void GitBlobReader::feed(std::string_view answer) {
    if (failure_)
        throw *failure_;
    try {
        // Each take consumes at least one byte or throws, so the loop ends.
        while (!answer.empty())
            take(answer);
    } catch (...) {
        // The receiver's own failures end the reading as the reader's do.
        stage_ = Stage::failed;
        // An exception from the receiver is no GitBlobError, so one naming the request is recorded
        // here; the receiver's own exception is still the one that propagates.
        if (!failure_)
            failure_.emplace(
                answered(), requests_.empty() ? std::string() : requests_[answered()].id,
                "git cat-file: the answer for " + current() + " could not be taken in.\n");
        throw;
    }
}

void GitBlobReader::take(std::string_view &answer) {
    if (next_ == requests_.size())
        refuse("went on after the answer for " + current() + ".");
    switch (stage_) {
    case Stage::header: {
        std::size_t lineEnd = answer.find('\n');
        // With no line feed, the whole piece is header text, kept in header_ until a later piece
        // ends the line.
        std::size_t taken = std::min(lineEnd, answer.size());
        // Checked before appending, so a line without a line feed cannot grow header_ past
        // longestHeader.
        if (header_.size() + taken > longestHeader)
            refuse("the answer for " + current() + " begins with a line that cannot be read.");
        header_.append(answer.substr(0, taken));
        answer.remove_prefix(taken);
        if (lineEnd == std::string_view::npos)
            return;
        answer.remove_prefix(1);
        std::string line = std::move(header_);
        header_.clear();
        takeHeader(line);
        return;
    }
    case Stage::bytes:
        takeBytes(answer);
        return;
    case Stage::lineEnd:
        if (answer.front() != '\n')
            refuse("the answer for " + current() + " does not end where its size says.");
        answer.remove_prefix(1);
        // The end is told only once the line feed is seen and the bytes hash to the id that was
        // asked for.
        if (hash_->id() != requests_[next_].id)
            refuse("gave bytes for " + current() + " that are not that object's.");
        hash_.reset();
        stage_ = Stage::header;
        ++next_;
        receiver_.end();
        return;
    case Stage::failed:
        throw *failure_;
    }
}

void GitBlobReader::finish() {
    if (failure_)
        throw *failure_;
    // An answer that stops before every request was answered is an error, even when git reported
    // success.
    if (next_ < requests_.size())
        refuse("ended before the whole answer for " + current() + ".");
}

namespace {

// Every blob kept whole, by id.
class Keeper : public GitBlobReader::Receiver {
  public:
    // requests_ refers to the caller's vector, which must outlive the Keeper, as it does in
    // readWhole.
    explicit Keeper(const std::vector<GitBlobReader::Request> &requests) : requests_(requests) {}

    void begin(std::size_t index, std::uint64_t size) override {
        index_ = index;
        bytes_.clear();
        bytes_.reserve(static_cast<std::size_t>(size));
    }
    void bytes(std::string_view chunk) override { bytes_.append(chunk); }
    void end() override { kept.insert_or_assign(requests_[index_].id, std::move(bytes_)); }
    void missing(std::size_t) override {}

    std::map<std::string, std::string> kept;

  private:
    const std::vector<GitBlobReader::Request> &requests_;
    std::size_t index_ = 0;
    std::string bytes_;
};

} // namespace

void GitBlobReader::read(const GitProgram &program, const std::vector<Request> &requests,
                         Receiver &receiver) {
    // With no requests no git is run, and no reader is built over an empty list.
    if (requests.empty())
        return;
    GitBlobReader reader(requests, receiver);
    ProcessStreams streams;
    // Ids are written whenever the joined lines reach requestPiece bytes, so the buffer never
    // holds much more than one piece.
    streams.input = [&requests](const ProcessStreams::Write &write) {
        std::string lines;
        for (const Request &request : requests) {
            lines += request.id;
            lines += '\n';
            if (lines.size() >= requestPiece) {
                write(lines);
                lines.clear();
            }
        }
        write(lines);
    };
    streams.output = [&reader](std::string_view chunk) { reader.feed(chunk); };
    const std::vector<std::string> arguments{"cat-file", "--batch"};
    GitProgram::Result result = program.run(arguments, streams);
    // git's own word on why it stopped says more than where its answer did.
    if (!result.succeeded && !result.errorOutput.empty())
        throw GitProgram::failure(arguments, result);
    // finish also runs when git failed without saying why, so an answer cut short is reported as
    // the reader's error naming the object.
    reader.finish();
    if (!result.succeeded)
        throw GitProgram::failure(arguments, result);
}

std::map<std::string, std::string> GitBlobReader::readWhole(const GitProgram &program,
                                                            const std::vector<Request> &requests) {
    Keeper keeper(requests);
    read(program, requests, keeper);
    return std::move(keeper.kept);
}

} // namespace plumet
