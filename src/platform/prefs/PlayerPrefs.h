#pragma once
// The app's stored preferences, reached from anywhere: has key, get with default, set and delete, for
// strings and 32-bit integers. Every set is committed at once. Backed by the store the host opened
// (an in-memory one until then, so code and tests never find it missing).
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class PrefsStore;

class PlayerPrefs {
  public:
    static bool HasKey(std::string_view key);
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int32_t value);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // The store behind the facade; null restores a fresh in-memory store.
    static void SetStore(PrefsStore* store);
    static PrefsStore& Store();
};

}  // namespace platform
