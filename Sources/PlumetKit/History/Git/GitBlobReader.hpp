#pragma once

#include "History/Git/GitBlobHash.hpp"
#include "Model/CommandError.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

class GitProgram;

// An answer of git's "cat-file --batch" that cannot be taken, naming the
// object it was for.
class GitBlobError : public CommandError {
  public:
    GitBlobError(std::size_t index, std::string id, const std::string &message)
        : CommandError(message), index_(index), id_(std::move(id)) {}

    // The request the answer was for.
    std::size_t index() const noexcept { return index_; }
    const std::string &id() const noexcept { return id_; }

  private:
    std::size_t index_;
    std::string id_;
};

// The one reader of git's answers to "cat-file --batch": for each object
// asked for, in the order asked, "<id> blob <size>\n", the bytes and "\n",
// or "<id> missing\n". Each header is judged before a byte of its blob is
// taken (the id the one asked for, a blob, no larger than the caller's
// bound for it), and each blob is handed on in chunks as git writes it,
// counted and hashed as it passes: its end is told only once as many bytes
// as the header said have come and hash to its id. Nothing is held whole
// that the caller does not keep. An answer that is cut short, malformed or
// lying is a GitBlobError naming the object, and no further end is told.
class GitBlobReader {
  public:
    struct Request {
        std::string id;        // a full object id: 40 or 64 lower-case hexadecimal digits
        std::uint64_t largest; // the most bytes the blob may hold

        bool operator==(const Request &) const = default;
    };

    // What the caller does with the blobs, told in the order asked for. A
    // blob begun and never ended (the reader threw) must not be used.
    class Receiver {
      public:
        virtual ~Receiver() = default;
        // The blob `requests[index]` holds `size` bytes, which follow.
        virtual void begin(std::size_t index, std::uint64_t size) = 0;
        virtual void bytes(std::string_view chunk) = 0;
        // All of its bytes came, as many as said and hashing to its id.
        virtual void end() = 0;
        // git holds no object of the id `requests[index]`.
        virtual void missing(std::size_t index) = 0;
    };

    // Throws GitBlobError for a request whose id is no full object id.
    GitBlobReader(std::vector<Request> requests, Receiver &receiver);
    ~GitBlobReader();
    GitBlobReader(const GitBlobReader &) = delete;
    GitBlobReader &operator=(const GitBlobReader &) = delete;

    // The next bytes of git's answer, in pieces of any size.
    void feed(std::string_view answer);
    // The answer ended: throws GitBlobError unless every object asked for
    // was answered whole.
    void finish();

    // Asks `program`'s git for the blobs in one run and hands each to
    // `receiver` as git writes it. Throws GitBlobError for an answer it
    // cannot take, CommandError "git cat-file: ..." when git fails, and what
    // the receiver throws, which ends git.
    static void read(const GitProgram &program, const std::vector<Request> &requests,
                     Receiver &receiver);

    // The same, each blob kept whole, by id (missing ones left out): only
    // for blobs small enough together to be held, a version's book files.
    static std::map<std::string, std::string> readWhole(const GitProgram &program,
                                                        const std::vector<Request> &requests);

  private:
    void take(std::string_view &answer);
    void takeHeader(std::string_view line);
    void takeBytes(std::string_view &answer);
    // The request answered now (the last once all are), and its id as a
    // message names it.
    std::size_t answered() const;
    std::string current() const;
    [[noreturn]] void refuse(const std::string &what);

    enum class Stage { header, bytes, lineEnd, failed };

    std::vector<Request> requests_;
    Receiver &receiver_;
    std::size_t next_ = 0; // the request answered now, or next
    Stage stage_ = Stage::header;
    std::string header_;
    std::uint64_t remaining_ = 0;
    std::optional<GitBlobHash> hash_;
    std::optional<GitBlobError> failure_;
};

} // namespace plumet
