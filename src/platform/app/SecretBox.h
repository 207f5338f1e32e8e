#pragma once
// Authenticated encryption of short secrets for storage (XSalsa20-Poly1305 from libsodium). A sealed value
// is text: "sb1:" and the base64 of a fresh random nonce followed by the ciphertext.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SecretBox {
  public:
    using Key = std::array<unsigned char, 32>;

    static constexpr std::string_view kPrefix = "sb1:";

    static std::string Seal(const Key& key, std::string_view plaintext);
    // Nullopt for anything Seal did not produce with this key: other prefixes, bad base64, short or
    // altered data.
    static std::optional<std::string> Open(const Key& key, std::string_view sealed);
    // Only looks at the prefix; Open still has to authenticate the rest.
    static bool IsSealed(std::string_view text);
};

}  // namespace platform
