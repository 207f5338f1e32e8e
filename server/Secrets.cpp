/*
 * Makes and checks the server's secrets with libsodium and returns them as text that can be
 * stored. Random tokens and salts, and the two BLAKE2b hashes, all pass through one hex helper,
 * while passwords use libsodium's own encoded string. The functions share no state of their own,
 * but Init must have succeeded before the others are used. A salt from NewSalt is later handed
 * back to CodeHash, which decodes it to bytes again.
 */
#include "Secrets.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
    // sodium_bin2hex writes a closing NUL and needs room for it, so 32 bytes take a buffer of 65.
    // The NUL is popped afterwards, leaving 64 digits.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

}  // namespace

void Secrets::Init() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

std::string Secrets::NewToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    std::string token = Hex(bytes, sizeof bytes);
    // A plain memset on a buffer about to go out of scope may be optimised away; sodium_memzero is
    // not.
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

std::string Secrets::TokenHash(std::string_view token) {
    unsigned char hash[crypto_generichash_BYTES];
    // No key or salt goes in, so the same token gives the same hash each time and the hash can
    // serve as a lookup key.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return Hex(hash, sizeof hash);
}

std::string Secrets::NewCode() {
    char code[7];
    // randombytes_uniform draws from 0 to 999999 without modulo bias. Leading zeros are kept, so
    // 42 becomes "000042": six digits and the NUL fill the buffer.
    std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
    return code;
}

std::string Secrets::NewSalt() {
    unsigned char salt[crypto_generichash_KEYBYTES];
    randombytes_buf(salt, sizeof salt);
    return Hex(salt, sizeof salt);
}

std::string Secrets::CodeHash(std::string_view code, std::string_view saltHex) {
    unsigned char key[crypto_generichash_KEYBYTES];
    size_t keySize = 0;
    // The decoded salt is the hash key. Text that is not hex fails in the decoding; an empty or
    // short salt decodes well and is caught by the length check.
    if (sodium_hex2bin(key, sizeof key, saltHex.data(), saltHex.size(), nullptr, &keySize, nullptr) != 0 ||
        keySize < crypto_generichash_KEYBYTES_MIN)
        throw std::runtime_error("stored code salt is damaged");
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                       key, keySize);
    return Hex(hash, sizeof hash);
}

std::optional<std::string> Secrets::HashPassword(std::string_view password) {
    char encoded[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(encoded, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    // libsodium picks a new salt on each call, so hashing one password twice gives different
    // strings. Check a password with VerifyPassword, not by comparing hashes.
    return std::string(encoded);
}

bool Secrets::VerifyPassword(std::string_view password, const std::string& encoded) {
    // crypto_pwhash_str_verify reads a NUL-terminated string of at most STRBYTES.
    if (encoded.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

bool Secrets::Equal(std::string_view a, std::string_view b) {
    // sodium_memcmp takes one length for both sides, so the sizes must match before it may read.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
