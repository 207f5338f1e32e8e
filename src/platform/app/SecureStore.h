#pragma once
// Protects small secrets at rest (the session record) with authenticated encryption under a key that the
// platform's key store keeps: on the desktop a key file readable only by its owner, in the config folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SecureStore {
  public:
    // Where the key lives; set by the host at start-up.
    static void SetKeyFile(std::filesystem::path keyFile);
    // The sealed form of `plain`; nullopt when no key can be had (the secret must then not be stored).
    static std::optional<std::string> Protect(std::string_view plain);
    // The plain text of a sealed value; nullopt when it is not one, was tampered with, or the key is gone.
    static std::optional<std::string> Unprotect(std::string_view sealed);
    static bool IsProtected(std::string_view value);
};

}  // namespace platform
