#include "account/LoginDataManager.h"

#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "core/ResourceStatic.h"
#include "core/tools/CommonTools.h"
#include "platform/app/SecureStore.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/reflect/JsonUtility.h"

using platform::Json;
using platform::JsonUtility;
using platform::Log;
using platform::PlayerPrefs;
using platform::SecureStore;

namespace {

// The answer's text fields may come as numbers (a numeric uid, say); they are read as their JSON text
// rather than lost.
const char* const kLoginFailed = "登录失败，请稍后重试";

void NumbersAsText(Json& value) {
    if (value.is_number() || value.is_boolean()) value = value.dump();
}

}  // namespace

void LoginDataManager::Init(const std::string& data) {
    std::optional<Json> body = JsonUtility::Parse(data);
    InitParsed(body ? *body : Json());
}

void LoginDataManager::InitParsed(const Json& data) {
    if (!data.is_object()) {
        Log::Error("登录返回内容无法解析，未开始会话");
        return;
    }
    Json body = data;
    for (const char* key : {"code", "msg"})
        if (auto it = body.find(key); it != body.end()) NumbersAsText(*it);
    if (auto it = body.find("data"); it != body.end() && it->is_object())
        for (auto& [key, value] : it->items())
            NumbersAsText(value);

    Response response;
    // Lenient: a field of another shape keeps its default and the rest is still read.
    JsonUtility::FromJsonValue(body, response);
    if (response.data.token.empty()) {
        // A session without a token would send an empty authorisation header and be unreadable at the next
        // start: the login page stays and nothing is kept.
        Log::Error("登录返回内容缺少令牌，未开始会话");
        CommonTools::WarningTip(kLoginFailed);
        return;
    }

    GameStatic::User_uid = response.data.uid;
    GameStatic::User_token = response.data.token;
    GameStatic::IsLogin = true;

    Store({response.data.uid, response.data.token, response.data.phone});
    MoveTo(ResourceStatic::SceneName::HomePage);
}

bool LoginDataManager::IsMyUserInfoGameStatic() {
    const std::string& key = GameConst::MyUserInfoGameStatic;
    if (!PlayerPrefs::HasKey(key)) return false;
    // The stored value is never logged: it carries the token.
    std::string stored = PlayerPrefs::GetString(key);
    std::string json;
    bool legacyPlain = false;
    if (SecureStore::IsProtected(stored)) {
        std::optional<std::string> plain = SecureStore::Unprotect(stored);
        if (!plain) {
            Log::Error("已保存的登录信息无法解密，按未登录处理");
            return false;
        }
        json = std::move(*plain);
    } else if (!stored.empty() && stored.front() == '{') {
        json = std::move(stored);
        legacyPlain = true;
    } else {
        Log::Error("已保存的登录信息格式无法识别，按未登录处理");
        return false;
    }

    MyUserInfoGameStatic record;
    if (!JsonUtility::FromJson(json, record) || record.Token.empty()) {
        Log::Error("已保存的登录信息无法读取，按未登录处理");
        return false;
    }
    if (legacyPlain) {
        // Records of older versions were kept in the clear; seal them now that they have been read.
        if (auto sealed = SecureStore::Protect(JsonUtility::ToJson(record))) {
            PlayerPrefs::SetString(key, *sealed);
        } else {
            Log::Warning("旧版登录信息暂时无法加密，保持原样");
        }
    }

    GameStatic::User_uid = record.Uid;
    GameStatic::User_token = record.Token;
    GameStatic::User_phone = record.Phone;
    GameStatic::IsLogin = true;
    return true;
}

void LoginDataManager::DeleteMyUserInfoGameStatic() {
    GameStatic::IsLogin = false;
    if (PlayerPrefs::HasKey(GameConst::MyUserInfoGameStatic))
        PlayerPrefs::DeleteKey(GameConst::MyUserInfoGameStatic);
    MoveTo(ResourceStatic::SceneName::LoginRegister);
}

bool LoginDataManager::Store(const MyUserInfoGameStatic& record) {
    std::optional<std::string> sealed = SecureStore::Protect(JsonUtility::ToJson(record));
    if (!sealed) {
        // The token is not written in the clear; this session lasts until the app ends. A session stored
        // before this login must not come back in its place at the next start.
        Log::Error("登录信息无法加密保存，本次登录仅在本次运行期间有效");
        if (PlayerPrefs::HasKey(GameConst::MyUserInfoGameStatic))
            PlayerPrefs::DeleteKey(GameConst::MyUserInfoGameStatic);
        return false;
    }
    PlayerPrefs::SetString(GameConst::MyUserInfoGameStatic, *sealed);
    return true;
}

void LoginDataManager::MoveTo(const std::string& scene) {
    Navigation::Navigate(scene);
}
