/*
 * Tests the Hash helpers: SHA-256 hex digests of text held in memory; a Hasher for SHA-1 or
 * SHA-256 that takes bytes in pieces and is finished once, after which any further use throws;
 * file digests, which must equal the in-memory digest and refuse anything that is not a regular
 * file; the check that a string is a 64-digit lower-case digest; and random hex IDs and UUIDs.
 */
#include "Platform/Hash.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace plumet {
namespace {

TEST(Hash, SHA256OfKnownTexts) {
    struct Case {
        std::string data;
        const char *digest;
    };
    // The third case holds a NUL byte inside a three-byte string, so it passes only if the data is
    // hashed by its length and not up to the first zero.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string("a\0b", 3),
         "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Hash::sha256Hex(c.data), c.digest) << c.data;
        EXPECT_TRUE(Hash::isSHA256Hex(Hash::sha256Hex(c.data)));
    }
}

// A digest taken in pieces is the digest of the bytes whole, however they
// are cut, for both digests git may name its objects by.
TEST(Hash, DigestInPiecesIsTheDigestOfTheWhole) {
    struct Case {
        Hash::Algorithm algorithm;
        std::string data;
        const char *digest;
    };
    std::string million(1000000, 'a');
    const Case cases[] = {
        {Hash::Algorithm::sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {Hash::Algorithm::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {Hash::Algorithm::sha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {Hash::Algorithm::sha256, "abc",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Hash::Algorithm::sha256, million,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases) {
        // Pieces of 63 bytes straddle the 64-byte block edges of both digests. Pieces of 65536
        // bytes leave a short last piece: 1000000 − 15 × 65536 = 16960 bytes.
        for (std::size_t piece : {std::size_t(1), std::size_t(63), std::size_t(65536)}) {
            Hash::Hasher hasher(c.algorithm);
            for (std::size_t at = 0; at < c.data.size(); at += piece)
                hasher.add(std::string_view(c.data).substr(at, piece));
            EXPECT_EQ(hasher.finishHex(), c.digest) << c.data.size() << " in pieces of " << piece;
            // Once finishHex has run, the hasher is spent, so both adding more bytes and finishing
            // again must throw.
            EXPECT_THROW(hasher.add("more"), std::logic_error) << "a spent hasher took more";
            EXPECT_THROW(hasher.finishHex(), std::logic_error);
        }
    }
}

TEST(Hash, FileDigestMatchesDataDigestAcrossReadPieces) {
    testing::TemporaryFolder folder;
    std::string big;
    // Fills three million bytes with a varying pattern that includes zeros, so any piece read
    // twice or skipped changes the digest.
    for (unsigned i = 0; i < 3000000; ++i)
        big += static_cast<char>(i * 7919u % 251u);
    for (const std::string &contents : {std::string(), std::string("abc"), big}) {
        auto path = folder / "file.bin";
        testing::writeFile(path, contents);
        EXPECT_EQ(Hash::sha256HexOfFile(path), Hash::sha256Hex(contents));
    }
}

// What is not a regular file is never read: a FIFO would wait for a writer for
// ever and a device may never end.
TEST(Hash, FileDigestRefusesWhatIsNoRegularFile) {
    testing::TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const std::filesystem::path &path :
         {folder / "missing", folder.path(), folder / "fifo", std::filesystem::path("/dev/zero")}) {
        EXPECT_THROW(Hash::sha256OfFile(path), std::system_error) << path;
    }
}

TEST(Hash, RecognisesOnlyLowerCaseDigests) {
    std::string good(64, 'a');
    EXPECT_TRUE(Hash::isSHA256Hex(good));
    // The bad strings are too short, too long, upper case, a non-hex letter, a slash and a
    // path-like "../" prefix, plus the empty string.
    for (std::string bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                            std::string(63, 'a') + "g", std::string(63, 'a') + "/",
                            std::string("../") + std::string(61, 'a'), std::string()}) {
        EXPECT_FALSE(Hash::isSHA256Hex(bad)) << bad;
    }
}

TEST(Hash, RandomIDsHaveTheirFormAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto id = Hash::randomHex(8);
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}"))) << id;
        seen.insert(id);
    }
    // Fifty draws of eight digits must give more than 45 distinct IDs, which allows a few repeats
    // without failing.
    EXPECT_GT(seen.size(), 45u);
    EXPECT_EQ(Hash::randomHex(5).size(), 5u);

    // The 4 marks UUID version 4, and the first digit of the fourth group must be 8, 9, a or b.
    std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    auto first = Hash::randomUUID();
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    EXPECT_NE(first, Hash::randomUUID());
}

} // namespace
} // namespace plumet
