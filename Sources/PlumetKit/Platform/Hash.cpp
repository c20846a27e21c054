/*
 * Computes SHA-256 and SHA-1 digests through OpenSSL's EVP interface, and makes random hex strings
 * and version-4 UUIDs from OpenSSL's random source. Digests come from a one-shot call over a
 * buffer, from a Hasher fed in pieces, or from a loop that reads a file in chunks. Each Hasher
 * owns an EVP context that finishHex frees, so it yields one digest. OpenSSL failures throw
 * std::runtime_error and file read failures throw std::system_error. Every text result goes
 * through hex, in lower case.
 */
#include "Platform/Hash.hpp"

#include "Platform/FileDescriptor.hpp"
#include "Platform/FileSystem.hpp"

#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace plumet {

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// Returns a context already set up for SHA-256, or throws, so callers never get a null or unready
// context.
DigestContext newSHA256Context() {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    return context;
}

// SHA-256 fills exactly 32 bytes, so any other length is treated as a failure, as is a failed
// finish.
Hash::Digest finish(EVP_MD_CTX *context) {
    Hash::Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

void randomBytes(unsigned char *bytes, std::size_t count) {
    // Anything but 1 from RAND_bytes throws, so callers never go on with unfilled bytes.
    if (RAND_bytes(bytes, static_cast<int>(count)) != 1)
        throw std::runtime_error("No random numbers are available");
}

} // namespace

Hash::Digest Hash::sha256(std::string_view data) {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

std::string Hash::sha1Hex(std::string_view data) {
    // Sized for the largest digest OpenSSL makes; only the first `length` bytes (20 for SHA-1)
    // become hex.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 failed");
    return hex(digest.data(), length);
}

void Hash::Hasher::Free::operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }

Hash::Hasher::Hasher(Algorithm algorithm) : context_(EVP_MD_CTX_new()) {
    // Any value other than sha256 selects SHA-1.
    const EVP_MD *method = algorithm == Algorithm::sha256 ? EVP_sha256() : EVP_sha1();
    if (!context_ || EVP_DigestInit_ex(context_.get(), method, nullptr) != 1)
        throw std::runtime_error("A digest is not available");
}

Hash::Hasher::~Hasher() = default;
Hash::Hasher::Hasher(Hasher &&) noexcept = default;
Hash::Hasher &Hash::Hasher::operator=(Hasher &&) noexcept = default;

void Hash::Hasher::add(std::string_view bytes) {
    // A null context means finishHex already ran, since it resets the context; a moved-from hasher
    // also holds null.
    if (!context_)
        throw std::logic_error("A digest was taken from this hasher already");
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("A digest failed");
}

std::string Hash::Hasher::finishHex() {
    if (!context_)
        throw std::logic_error("A digest was taken from this hasher already");
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    int finished = EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    // The context is freed before the result is checked, so the hasher is spent even when
    // finishing fails.
    context_.reset();
    if (finished != 1)
        throw std::runtime_error("A digest failed");
    return hex(digest.data(), length);
}

std::string Hash::gitObjectID(std::string_view type, std::string_view data, bool sha256) {
    Hasher hasher(sha256 ? Algorithm::sha256 : Algorithm::sha1);
    // Example: type "blob" with data "hi" gives the header "blob 2"; a NUL then follows, and the
    // header is hashed before the data.
    std::string header = std::string(type) + ' ' + std::to_string(data.size());
    // The NUL is appended as a character, so it is part of the string's size and so of the hashed
    // bytes.
    header += '\0';
    hasher.add(header);
    hasher.add(data);
    return hasher.finishHex();
}

Hash::Digest Hash::sha256OfFile(const std::filesystem::path &path) {
    struct stat info {};
    FileDescriptor fd(FileSystem::openRegularFile(path, info));
    // A negative descriptor with st_mode still zero counts as a failed open and reports errno.
    // With st_mode filled in, the path exists but is not a regular file.
    if (fd.get() < 0 && info.st_mode == 0)
        throw std::system_error(errno, std::generic_category(), "Cannot read " + path.string());
    if (fd.get() < 0)
        throw std::system_error(EINVAL, std::generic_category(),
                                "Cannot read " + path.string() + ": not a regular file");
    auto context = newSHA256Context();
    // A 1 MiB buffer keeps memory bounded whatever the file's size.
    std::vector<char> buffer(1 << 20);
    while (true) {
        ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        // A read interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::system_error(errno, std::generic_category(), "Cannot read " + path.string());
        if (got == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1)
            throw std::runtime_error("SHA-256 failed");
    }
    return finish(context.get());
}

std::string Hash::hex(const std::uint8_t *bytes, std::size_t count) {
    // Example: byte 0xa7 gives digits[0xa] = 'a', then digits[0x7] = '7'.
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

std::string Hash::hex(const Digest &digest) { return hex(digest.data(), digest.size()); }

std::string Hash::sha256Hex(std::string_view data) { return hex(sha256(data)); }

std::string Hash::sha256HexOfFile(const std::filesystem::path &path) {
    return hex(sha256OfFile(path));
}

bool Hash::isSHA256Hex(std::string_view text) { return isHex(text, 64); }

// Only lower-case letters pass, so output of hex is accepted while "ABCD" is refused.
bool Hash::isHex(std::string_view text, std::size_t count) {
    if (text.size() != count)
        return false;
    for (char c : text) {
        bool digit = c >= '0' && c <= '9';
        bool letter = c >= 'a' && c <= 'f';
        if (!digit && !letter)
            return false;
    }
    return true;
}

std::string Hash::randomHex(std::size_t count) {
    // Bytes are rounded up: count 5 takes 3 bytes, giving 6 digits, and the last digit is cut off.
    std::vector<unsigned char> bytes((count + 1) / 2);
    randomBytes(bytes.data(), bytes.size());
    return hex(bytes.data(), bytes.size()).substr(0, count);
}

std::string Hash::randomUUID() {
    std::array<unsigned char, 16> bytes{};
    randomBytes(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    // The 32 digits are split 8-4-4-4-12, so the version nibble is the first digit of the third
    // group.
    std::string digits = hex(bytes.data(), bytes.size());
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
           digits.substr(16, 4) + "-" + digits.substr(20, 12);
}

} // namespace plumet
