// The login answer's body on its road to the session: read into the session store's records, the
// logged-in state set from it and the session record stored.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "account/LoginDataManager.h"
#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "platform/app/SecureStore.h"
#include "platform/prefs/PlayerPrefs.h"

using namespace platform;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tervane-fuzz-login-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    SecureStore::SetKeyFile(dir / "session.key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    GameStatic::IsLogin = false;
    GameStatic::User_token.reset();
    GameStatic::User_uid.reset();

    LoginDataManager::GetInstance().Init(body);
    if (GameStatic::IsLogin) {
        // What was started is what a restart restores.
        FUZZ_CHECK(GameStatic::User_token);
        const std::string token = *GameStatic::User_token;
        if (!token.empty()) {
            GameStatic::IsLogin = false;
            FUZZ_CHECK(LoginDataManager::GetInstance().IsMyUserInfoGameStatic());
            FUZZ_CHECK(GameStatic::User_token == token);
        }
    }
    PlayerPrefs::DeleteKey(GameConst::MyUserInfoGameStatic);
    return 0;
}
