#pragma once
// The login session: turns a login answer into the logged-in state of GameStatic, keeps it across starts as
// one sealed stored preference (it carries the token), restores it at start-up and ends it.
#include <string>

#include "core/Singleton.h"
#include "platform/base/Json.h"

class LoginDataManager : public Singleton<LoginDataManager> {
  public:
    // The user as the login answer carries it; only token, uid and phone are used.
    struct Data {
        std::string token;
        std::string uid;
        std::string phone;
        std::string name;
        std::string gender;
        std::string age;
        std::string headImg;
        std::string nickName;
        std::string vipEndTime;

        template <class V>
        void Reflect(V& v) {
            v("token", token);
            v("uid", uid);
            v("phone", phone);
            v("name", name);
            v("gender", gender);
            v("age", age);
            v("headImg", headImg);
            v("nickName", nickName);
            v("vipEndTime", vipEndTime);
        }
    };

    // The login answer; only `data` is used.
    struct Response {
        std::string code;
        Data data;
        std::string msg;

        template <class V>
        void Reflect(V& v) {
            v("code", code);
            v("data", data);
            v("msg", msg);
        }
    };

    // The stored session record.
    struct MyUserInfoGameStatic {
        std::string Uid;
        std::string Token;
        std::string Phone;

        template <class V>
        void Reflect(V& v) {
            v("Uid", Uid);
            v("Token", Token);
            v("Phone", Phone);
        }
    };

    // Starts the session of a login answer body, stores it and moves on to the home page.
    void Init(const std::string& data);
    // The same with the body already parsed (by the request layer's envelope check), so it is read once.
    void InitParsed(const platform::Json& data);
    // Restores the stored session into GameStatic; false when there is none or it cannot be read.
    bool IsMyUserInfoGameStatic();
    // Ends the session, forgets the stored one and moves on to the login page.
    void DeleteMyUserInfoGameStatic();

  private:
    static bool Store(const MyUserInfoGameStatic& record);
    static void MoveTo(const std::string& scene);
};
