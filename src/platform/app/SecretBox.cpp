/*
 * Seals strings with a secret key and opens them again through libsodium's authenticated
 * encryption. Seal puts a random nonce, the authentication tag and the encrypted bytes into one
 * buffer and writes it as base64 behind a fixed prefix. Open undoes these steps in reverse and
 * returns the text only if the tag verifies under the given key.
 */
#include "platform/app/SecretBox.h"

#include <sodium.h>

#include <vector>

#include "platform/base/Log.h"

namespace platform {
namespace {

// libsodium takes the key as a bare pointer, so a shorter array would be read past its end.
static_assert(crypto_secretbox_KEYBYTES == std::tuple_size_v<SecretBox::Key>);

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string SecretBox::Seal(const Key& key, std::string_view plaintext) {
    // An empty result is what Open refuses, so a failure here can never be mistaken for a sealed value.
    if (!SodiumReady()) {
        Log::Error("libsodium could not be initialised; nothing can be sealed");
        return {};
    }
    std::vector<unsigned char> box(kOverhead + plaintext.size());
    unsigned char* nonce = box.data();
    // A nonce must not repeat under one key; 24 random bytes make that practically impossible, and
    // sealing the same text twice gives different results.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(), nonce,
                          key.data());

    std::string sealed(kPrefix);
    const size_t prefixSize = sealed.size();
    // The encoded length counts the terminating NUL, which the string then drops.
    sealed.resize(prefixSize + sodium_base64_ENCODED_LEN(box.size(), kVariant));
    sodium_bin2base64(sealed.data() + prefixSize, sealed.size() - prefixSize, box.data(), box.size(),
                      kVariant);
    sealed.pop_back();
    return sealed;
}

std::optional<std::string> SecretBox::Open(const Key& key, std::string_view sealed) {
    // Log lines give only the reason: the sealed text itself is a secret too.
    auto refuse = [](const char* why) {
        Log::Warning(std::string("Could not open a sealed value: ") + why);
        return std::nullopt;
    };
    if (!SodiumReady()) return refuse("libsodium could not be initialised");
    if (!IsSealed(sealed)) return refuse("not sealed");
    const std::string_view encoded = sealed.substr(kPrefix.size());

    // Four characters decode to three bytes, and the extra 3 covers a partial group: 56 characters
    // reserve 45 bytes.
    std::vector<unsigned char> box(encoded.size() / 4 * 3 + 3);
    size_t boxSize = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder tolerates trailing characters it cannot read and reports
    // where it stopped, hence the comparison.
    if (sodium_base642bin(box.data(), box.size(), encoded.data(), encoded.size(), nullptr, &boxSize, &end,
                          kVariant) != 0 ||
        end != encoded.data() + encoded.size())
        return refuse("bad base64");
    // Without this check the unsigned subtraction below would wrap to a huge size.
    if (boxSize < kOverhead) return refuse("too short");

    std::string plaintext(boxSize - kOverhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plaintext.data()),
                                   box.data() + crypto_secretbox_NONCEBYTES,
                                   boxSize - crypto_secretbox_NONCEBYTES, box.data(), key.data()) != 0)
        return refuse("altered, or sealed with another key");
    return plaintext;
}

bool SecretBox::IsSealed(std::string_view text) {
    return text.starts_with(kPrefix);
}

}  // namespace platform
