#include "platform/prefs/PlayerPrefs.h"

#include <memory>

#include "platform/prefs/PrefsStore.h"

namespace platform {
namespace {
PrefsStore* g_store = nullptr;
std::unique_ptr<PrefsStore> g_memory;
}  // namespace

void PlayerPrefs::SetStore(PrefsStore* store) {
    g_store = store;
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
void PlayerPrefs::SetInt(std::string_view key, int32_t value) {
    Store().SetInt(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
    Store().DeleteAll();
}

}  // namespace platform
