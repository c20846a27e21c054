/*
 * Verifies an Ed25519 signature over a message through OpenSSL's EVP interface, from a raw 32-byte
 * public key and a 64-byte signature. Every failure along the way, including a bad key, yields
 * false rather than an error.
 */
#include "Base/Ed25519.hpp"

#include <openssl/evp.h>

#include <memory>

namespace plumet {

namespace {

// Deleters that let unique_ptr free the OpenSSL key and context on every return path.
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

const unsigned char *bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char *>(text.data());
}

} // namespace

bool Ed25519::verify(std::string_view publicKey, std::string_view message,
                     std::string_view signature) {
    // Wrong lengths are rejected before any OpenSSL call.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKey.size()));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context)
        return false;
    // Ed25519 hashes the message itself: no digest is named, and the whole
    // message goes in one call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only a result of 1 means the signature is valid. Both 0 (a bad signature) and negative
    // values (errors) give false.
    return EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(message),
                            message.size()) == 1;
}

} // namespace plumet
