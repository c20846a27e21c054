#pragma once

#include <string_view>

// Ed25519 signatures, checked the way a publisher's update feed is: the
// publisher signs with a private key kept to themselves and the program holds
// the matching public key. Declared here for the programs; implemented over
// OpenSSL in Platform/Ed25519.cpp.
namespace plumet::Ed25519 {

// True when `signature` (64 bytes) is a valid Ed25519 signature of `message`
// by the key `publicKey` (its 32 raw bytes). A key or signature of another
// length, or one that OpenSSL refuses, is simply not valid.
bool verify(std::string_view publicKey, std::string_view message, std::string_view signature);

} // namespace plumet::Ed25519
