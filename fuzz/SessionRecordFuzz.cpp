// The stored session record, read back at start-up as the session store reads it: from the stored
// preference, sealed or (from older versions) in the clear.
//
// The first byte chooses how the rest is stored: as it is (a plain or a broken stored value), or sealed
// with the store's key (the JSON of a record, as a current version writes it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "KeyFolder.h"
#include "account/LoginDataManager.h"
#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "platform/app/SecureStore.h"
#include "platform/prefs/PlayerPrefs.h"

using namespace platform;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static KeyFolder keys("session");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view value(reinterpret_cast<const char*>(data) + 1, size - 1);
    GameStatic::IsLogin = false;
    GameStatic::User_token.reset();
    GameStatic::User_uid.reset();
    GameStatic::User_phone.reset();

    if (data[0] & 1) {
        auto sealed = SecureStore::Protect(value);
        FUZZ_CHECK(sealed);
        FUZZ_CHECK(SecureStore::Unprotect(*sealed) == value);
        PlayerPrefs::SetString(GameConst::MyUserInfoGameStatic, *sealed);
    } else {
        PlayerPrefs::SetString(GameConst::MyUserInfoGameStatic, value);
    }

    const bool restored = LoginDataManager::GetInstance().IsMyUserInfoGameStatic();
    FUZZ_CHECK(restored == GameStatic::IsLogin);
    if (restored) {
        FUZZ_CHECK(GameStatic::User_token && !GameStatic::User_token->empty());
        // A record once read is stored sealed, and reads back the same.
        const std::string stored = PlayerPrefs::GetString(GameConst::MyUserInfoGameStatic);
        FUZZ_CHECK(SecureStore::IsProtected(stored));
        const std::string token = *GameStatic::User_token;
        GameStatic::IsLogin = false;
        FUZZ_CHECK(LoginDataManager::GetInstance().IsMyUserInfoGameStatic());
        FUZZ_CHECK(GameStatic::User_token == token);
    }
    PlayerPrefs::DeleteKey(GameConst::MyUserInfoGameStatic);
    return 0;
}
