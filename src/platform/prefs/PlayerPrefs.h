#pragma once
// The app's stored preferences, reached from anywhere: has key, get with default, set and delete, for
// strings and 32-bit integers. Every set is committed at once. Backed by the store the host opened
// (an in-memory one until then, so code and tests never find it missing).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class PrefsStore;

class PlayerPrefs {
  public:
    static bool HasKey(std::string_view key);
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    // False when the change could not be saved; the failure handler has then been told.
    static bool SetInt(std::string_view key, int32_t value);
    static bool SetString(std::string_view key, std::string_view value);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();

    // Called with the key whenever a change could not be saved, so the app can tell the user (the callers
    // of a setter are everywhere; the message is one). Empty: failures are only logged by the store.
    static void SetWriteFailureHandler(std::function<void(std::string_view key)> handler);

    // The store behind the facade; null restores a fresh in-memory store.
    static void SetStore(PrefsStore* store);
    static PrefsStore& Store();
};

}  // namespace platform
