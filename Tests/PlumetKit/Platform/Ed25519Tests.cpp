/*
 * Checks that Ed25519::verify accepts the three RFC 8032 signatures and rejects each altered or
 * malformed input built from them. Every key, message and signature is written as hex and turned
 * into raw bytes by fromHex before it reaches verify.
 */
#include "Base/Ed25519.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumet {
namespace {

// Turns each pair of hex digits into one byte, so a four-digit string gives two bytes; the loop
// needs a full pair, so a lone last digit is dropped.
std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// One test vector, with every field held as hex text.
struct Vector {
    const char *publicKey;
    const char *message;
    const char *signature;
};

// The test vectors of RFC 8032, section 7.1.
const Vector rfc8032[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9"
     "b46bd25bf5f0595bbe24655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f"
     "11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984"
     "dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

// A failure prints the vector's message in hex, which tells the three vectors apart.
TEST(Ed25519, AcceptsTheSignaturesOfTheStandard) {
    for (const Vector &vector : rfc8032) {
        EXPECT_TRUE(Ed25519::verify(fromHex(vector.publicKey), fromHex(vector.message),
                                    fromHex(vector.signature)))
            << vector.message;
    }
}

// Anything changed, cut or grown makes the signature invalid, and nothing
// malformed is taken as valid or makes the check fail otherwise.
TEST(Ed25519, RefusesEverythingElse) {
    // The third vector has a non-empty message, so flippedMessage[0] below is a real byte to
    // change.
    const Vector &good = rfc8032[2];
    std::string key = fromHex(good.publicKey);
    std::string message = fromHex(good.message);
    std::string signature = fromHex(good.signature);

    std::string flippedMessage = message;
    flippedMessage[0] ^= 1;
    std::string flippedSignature = signature;
    // Flipping one bit of byte 10 alters the first half of the 64-byte signature while leaving its
    // length right.
    flippedSignature[10] ^= 0x20;
    std::string otherKey = fromHex(rfc8032[1].publicKey);
    struct Case {
        const char *what;
        std::string key, message, signature;
    };
    // The short and long cases are one byte off the 64-byte signature and the 32-byte key, so only
    // the length is wrong.
    const Case cases[] = {
        {"changed message", key, flippedMessage, signature},
        {"longer message", key, message + "x", signature},
        {"changed signature", key, message, flippedSignature},
        {"another key", otherKey, message, signature},
        {"short signature", key, message, signature.substr(0, 63)},
        {"long signature", key, message, signature + '\0'},
        {"short key", key.substr(0, 31), message, signature},
        {"empty key and signature", "", message, ""},
        {"key of zeros", std::string(32, '\0'), message, signature},
    };
    // Each case must give false, and the case's name is printed with any failure.
    for (const Case &c : cases)
        EXPECT_FALSE(Ed25519::verify(c.key, c.message, c.signature)) << c.what;
}

} // namespace
} // namespace plumet
