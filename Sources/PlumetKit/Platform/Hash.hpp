#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace plumet {

// SHA-256 digests and random identifiers, through OpenSSL.
namespace Hash {

using Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of some bytes.
Digest sha256(std::string_view data);

// The SHA-256 digest of a file's contents, read in pieces (a large picture is
// never held whole). Throws std::system_error when the file cannot be read or
// is no regular file (a FIFO, a device or a folder).
Digest sha256OfFile(const std::filesystem::path &path);

enum class Algorithm { sha1, sha256 };

// A digest taken in pieces as the bytes pass (a file read in chunks, a
// child's output), never needing them whole.
class Hasher {
  public:
    explicit Hasher(Algorithm algorithm);
    ~Hasher();
    Hasher(Hasher &&) noexcept;
    Hasher &operator=(Hasher &&) noexcept;

    void add(std::string_view bytes);
    // The digest of every byte added, in lower-case hexadecimal. The hasher
    // is then spent: a further `add` or `finishHex` throws std::logic_error.
    std::string finishHex();

  private:
    struct Free {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

// The 40 lower-case hexadecimal digits of the SHA-1 digest of some bytes, for
// git's own files, which name their checksums by it.
std::string sha1Hex(std::string_view data);

// The id git gives an object of `type` ("blob", "tree", "commit") holding
// `data`: the SHA-1 (`sha256` false) or SHA-256 of "<type> <size>", a NUL
// and the bytes, in lower-case hexadecimal.
std::string gitObjectID(std::string_view type, std::string_view data, bool sha256);

// Bytes written as lower-case hexadecimal, two digits per byte, high nibble first.
std::string hex(const std::uint8_t *bytes, std::size_t count);
std::string hex(const Digest &digest);

// The 64 lower-case hexadecimal digits of the SHA-256 digest of some bytes.
std::string sha256Hex(std::string_view data);

// The same of a file's contents; throws std::system_error when it cannot be read.
std::string sha256HexOfFile(const std::filesystem::path &path);

// Whether a text is exactly 64 lower-case hexadecimal digits.
bool isSHA256Hex(std::string_view text);

// Whether a text is exactly `count` lower-case hexadecimal digits, as
// `randomHex` makes them.
bool isHex(std::string_view text, std::size_t count);

// `count` lower-case hexadecimal digits from the system's secure random source.
std::string randomHex(std::size_t count);

// A fresh random UUID (RFC 4122 version 4) in its canonical lower-case form,
// 8-4-4-4-12 hexadecimal digits.
std::string randomUUID();

} // namespace Hash

} // namespace plumet
