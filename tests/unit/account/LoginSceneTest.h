#pragma once
// The login page loaded from its scene file, with the app's HTTP client pointed at a loopback server that
// plays the API and the content server. Tests press the scene's own buttons and type into its own fields.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "net/HTTPWebRequest.h"
#include "platform/app/SecureStore.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/web/WebRequestSystem.h"

namespace logintest {

class LoginSceneTest : public ::testing::Test {
  protected:
    static constexpr const char* kOk = R"({"code":200,"msg":"成功"})";

    void SetUp() override {
        HttpsConfig::Hosts hosts = HttpsConfig::Defaults();
        hosts.FormalUrl = server.Url("/app");
        hosts.ResourceUrl = hosts.FallbackUrl = server.Url("");
        HttpsConfig::Use(hosts);
        server.Reset();

        dir = std::filesystem::temp_directory_path() / ("tervane-login-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        platform::SecureStore::SetKeyFile(dir / "session.key");
        platform::PlayerPrefs::SetStore(nullptr);
        GameStatic::IsLogin = false;
        GameStatic::User_token.reset();
        GameStatic::User_uid.reset();
        GameStatic::User_phone.reset();
        Navigation::SetNavigator([this](const std::string& package, const std::string& path) {
            moves.emplace_back(package, path);
        });
        CommonTools::TakeToasts();
        rt.AddService(web);
        platform::GameObject::Create("HTTPWebRequest")
            ->AddComponent<HTTPWebRequest>()
            ->SetWebRequestSystem(&web);
        LoadScene();
    }
    void TearDown() override {
        HttpsConfig::Use(HttpsConfig::Defaults());
        Navigation::SetNavigator({});
        platform::PlayerPrefs::SetStore(nullptr);
        platform::SecureStore::SetKeyFile({});
        if (!dir.empty()) std::filesystem::remove_all(dir);
        server.Release();
    }

    // Loads the page from its scene file, as a package would, and starts its components.
    void LoadScene() {
        // Not from __FILE__: ccache's base_dir turns it into a path relative to the build folder.
        auto file = std::filesystem::path(TERVANE_SOURCE_DIR) /
                    "content/packages/LoginRegister/Assets/HotUpdateResources/Tervane/"
                    "LoginRegister.scene.json";
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        auto op = rt.scenes().LoadSceneFromText("LoginRegister",
                                                "Assets/HotUpdateResources/Tervane/LoginRegister.scene.json",
                                                text.str(), nullptr, platform::LoadSceneMode::Single);
        rt.Step(1.0f / 60);
        rt.Step(1.0f / 60);
        ASSERT_TRUE(op->error.empty()) << op->error;
        ASSERT_NE(rt.scenes().GetSceneByName("LoginRegister"), nullptr);
    }

    platform::GameObject* Object(const std::string& path) {
        platform::GameObject* object = rt.scenes().FindByPath(path);
        EXPECT_NE(object, nullptr) << path;
        return object;
    }
    template <class T>
    T* Get(const std::string& path) {
        platform::GameObject* object = Object(path);
        T* component = object ? object->GetComponent<T>() : nullptr;
        EXPECT_NE(component, nullptr) << path;
        return component;
    }
    // A press as the user makes it: nothing happens on a hidden or disabled button.
    void Press(const std::string& path) {
        if (auto* button = Get<platform::Button>(path)) button->Press();
    }
    void Type(const std::string& path, const std::string& text) {
        if (auto* field = Get<platform::InputField>(path)) field->SetTextFromUser(text);
    }
    std::string Shown(const std::string& path) {
        auto* label = Get<platform::Text>(path);
        return label ? label->text : std::string();
    }
    bool Active(const std::string& path) {
        platform::GameObject* object = Object(path);
        return object && object->activeInHierarchy();
    }
    void Agree(bool on) {
        if (auto* toggle = Get<platform::Toggle>("Canvas/LoginRegister/ToggleProtocolPolicy"))
            toggle->SetIsOn(on);
    }

    // Steps the frame loop until `done` holds (bounded); the server answers on its own thread meanwhile.
    bool StepUntil(const std::function<bool()>& done) { return ::test::StepUntil(rt, done); }
    bool WaitForRequests(size_t count) {
        return StepUntil([&] { return server.Requests().size() >= count; });
    }
    // Steps until the HTTP client has handed an answer to its callbacks: it logs each answer it got, right
    // before it dispatches it. Take the log's backlog before the request.
    bool StepUntilAnswered() {
        return StepUntil([] {
            for (auto& line : platform::Log::TakeRecent())
                if (line.text.find(GameConst::WebSuccess) != std::string::npos) return true;
            return false;
        });
    }

    // One server for the whole process, started by the first test that needs it.
    static ::test::LoopbackHttpServer& SharedServer() {
        static ::test::LoopbackHttpServer server;
        return server;
    }

    ::test::LoopbackHttpServer& server = SharedServer();
    platform::WebRequestSystem web;
    platform::Runtime rt{TERVANE_TEST_DATA_DIR};
    std::filesystem::path dir;
    std::vector<std::pair<std::string, std::string>> moves;
};

}  // namespace logintest
