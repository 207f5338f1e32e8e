#pragma once
// The server's secrets and the forms they are stored in, on libsodium: session tokens (kept as a BLAKE2b
// hash), SMS codes (a salted keyed hash) and passwords (Argon2id, interactive limits).
#include <optional>
#include <string>
#include <string_view>

class Secrets {
  public:
    // Initialises libsodium; every other call needs it. Safe to call more than once and from any thread.
    static void Init();

    // 256 random bits as 64 lowercase hex digits.
    static std::string NewToken();
    static std::string TokenHash(std::string_view token);

    static std::string NewCode();
    static std::string NewSalt();
    static std::string CodeHash(std::string_view code, std::string_view saltHex);

    // The encoded Argon2id string (parameters and salt included), or null when the hash could not be
    // computed (out of memory).
    static std::optional<std::string> HashPassword(std::string_view password);
    static bool VerifyPassword(std::string_view password, const std::string& encoded);

    // Comparison whose time does not depend on where the texts differ.
    static bool Equal(std::string_view a, std::string_view b);
};
