// A login answer on its road to the session: the request layer's envelope check, which parses the body
// once and hands the parsed value to the session store, as the login page wires it; the session store
// reads it into its records, sets the logged-in state and stores the session record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "KeyFolder.h"
#include "account/LoginDataManager.h"
#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/tools/CommonTools.h"
#include "net/HTTPWebRequest.h"
#include "platform/prefs/PlayerPrefs.h"

using namespace platform;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static KeyFolder keys("login");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    GameStatic::IsLogin = false;
    GameStatic::User_token.reset();
    GameStatic::User_uid.reset();

    HttpFromConfig config;
    config.Url = "http://127.0.0.1/app/code_register_login";
    config.Name = "login";
    bool success = false;
    config.ParsedSuccess = [&](const Json& parsed) {
        success = true;
        LoginDataManager::GetInstance().InitParsed(parsed);
    };
    const bool envelope = HTTPWebRequest::BackendData(body, config);
    FUZZ_CHECK(envelope || !success);
    const auto toasts = CommonTools::TakeToasts();

    // A success without a token is refused with a toast: no half session.
    const bool hasToken = GameStatic::User_token && !GameStatic::User_token->empty();
    FUZZ_CHECK(GameStatic::IsLogin == (success && hasToken));
    FUZZ_CHECK(!success || hasToken || !toasts.empty());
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
