/*
 * Seals small secrets for storage and opens them again with one key, which the key store fetches
 * afresh for each call from the file set at start-up.
 */
#include "platform/app/SecureStore.h"

#include "platform/app/KeyStore.h"
#include "platform/app/SecretBox.h"
#include "platform/base/Log.h"

namespace platform {
namespace {
// Empty until SetKeyFile runs; Key then logs an error and Protect returns nullopt.
std::filesystem::path g_keyFile;

std::optional<std::array<unsigned char, 32>> Key() {
    if (g_keyFile.empty()) {
        Log::Error("no key store is set up; secrets cannot be protected");
        return std::nullopt;
    }
    return KeyStore(g_keyFile).GetOrCreateKey();
}
}  // namespace

void SecureStore::SetKeyFile(std::filesystem::path keyFile) {
    g_keyFile = std::move(keyFile);
}

std::optional<std::string> SecureStore::Protect(std::string_view plain) {
    auto key = Key();
    if (!key) return std::nullopt;
    return SecretBox::Seal(*key, plain);
}

std::optional<std::string> SecureStore::Unprotect(std::string_view sealed) {
    // Checked before the key is fetched, so a value that was never sealed neither reaches the key
    // store nor logs an error.
    if (!SecretBox::IsSealed(sealed)) return std::nullopt;
    auto key = Key();
    if (!key) return std::nullopt;
    return SecretBox::Open(*key, sealed);
}

bool SecureStore::IsProtected(std::string_view value) {
    return SecretBox::IsSealed(value);
}

}  // namespace platform
