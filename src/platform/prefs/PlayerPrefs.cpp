/*
 * Forwards static preference calls to one process-wide store: the host's if set, otherwise an
 * in-memory one created on first use. Reads pass straight through, while sets and deletes go
 * through Reported, which tells the handler of a failure and still returns the store's result.
 */
#include "platform/prefs/PlayerPrefs.h"

#include <memory>

#include "platform/prefs/PrefsStore.h"

namespace platform {
namespace {
// Borrowed: the host must keep it alive until SetStore replaces it.
PrefsStore* g_store = nullptr;
std::unique_ptr<PrefsStore> g_memory;
std::function<void(std::string_view)> g_onWriteFailure;

bool Reported(bool saved, std::string_view key) {
    if (!saved && g_onWriteFailure) {
        // A copy: the handler may replace itself.
        auto handler = g_onWriteFailure;
        handler(key);
    }
    return saved;
}
}  // namespace

void PlayerPrefs::SetWriteFailureHandler(std::function<void(std::string_view key)> handler) {
    g_onWriteFailure = std::move(handler);
}

void PlayerPrefs::SetStore(PrefsStore* store) {
    g_store = store;
    // The next Store() call then builds an empty one; references to the old one end here.
    if (!store) g_memory.reset();
}

PrefsStore& PlayerPrefs::Store() {
    if (g_store) return *g_store;
    if (!g_memory) g_memory = std::make_unique<PrefsStore>(":memory:");
    return *g_memory;
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return Store().HasKey(key);
}
int32_t PlayerPrefs::GetInt(std::string_view key, int32_t d) {
    return Store().GetInt(key, d);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view d) {
    return Store().GetString(key, d);
}
bool PlayerPrefs::SetInt(std::string_view key, int32_t value) {
    return Reported(Store().SetInt(key, value), key);
}
bool PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    return Reported(Store().SetString(key, value), key);
}
bool PlayerPrefs::DeleteKey(std::string_view key) {
    return Reported(Store().DeleteKey(key), key);
}
bool PlayerPrefs::DeleteAll() {
    // No single key is concerned, so the handler gets "*".
    return Reported(Store().DeleteAll(), "*");
}

}  // namespace platform
