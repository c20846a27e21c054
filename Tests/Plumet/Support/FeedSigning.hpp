#pragma once

// A publisher's Ed25519 key for the tests, made with OpenSSL, that signs
// update feeds in the form the update checker reads.

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace plumet::testing {

class FeedSigner {
  public:
    // A key made from a fixed seed: the same seed, the same key.
    explicit FeedSigner(unsigned char seed = 7) {
        unsigned char secret[32];
        for (int i = 0; i < 32; ++i)
            secret[i] = static_cast<unsigned char>(seed * 31 + i);
        key_.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret, 32));
        if (!key_)
            throw std::runtime_error("cannot make a test key");
    }

    // The public key as the build carries it: base64 of its 32 bytes.
    QByteArray publicKey() const {
        unsigned char bytes[32];
        std::size_t length = sizeof bytes;
        EVP_PKEY_get_raw_public_key(key_.get(), bytes, &length);
        return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length)).toBase64();
    }

    QByteArray signature(const QByteArray &document) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
        unsigned char bytes[64];
        std::size_t length = sizeof bytes;
        if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(context.get(), bytes, &length,
                           reinterpret_cast<const unsigned char *>(document.constData()),
                           std::size_t(document.size())) != 1)
            throw std::runtime_error("cannot sign");
        return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length));
    }

    // The feed: the signature line, then the document.
    QByteArray feed(const QByteArray &document) const {
        return signature(document).toBase64() + "\n" + document;
    }

  private:
    struct KeyFree {
        void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, KeyFree> key_;
};

} // namespace plumet::testing
