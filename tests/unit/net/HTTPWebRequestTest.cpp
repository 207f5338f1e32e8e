// The app's HTTP client against a loopback server with canned answers: result texts and toasts, the
// envelope check, the token header, and what the image kinds show.
#include "net/HTTPWebRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/audio/AudioEngine.h"
#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/web/WebRequestSystem.h"
#include "scenes/AssetBundleManager.h"
#include "unit/platform/web/TestMedia.h"

using namespace platform;
using ::test::LoopbackHttpServer;

namespace {

// The seven operations, as values a table can hold.
using Op = void (*)(HTTPWebRequest&, HttpFromConfig);
void Get(HTTPWebRequest& h, HttpFromConfig c) {
    h.Get(std::move(c));
}
void JsonPost(HTTPWebRequest& h, HttpFromConfig c) {
    h.JsonPost(std::move(c));
}
void FormPost(HTTPWebRequest& h, HttpFromConfig c) {
    h.FormPost(std::move(c));
}
void TextGet(HTTPWebRequest& h, HttpFromConfig c) {
    h.TextGet(std::move(c));
}
void TextureGet(HTTPWebRequest& h, HttpFromConfig c) {
    h.TextureGet(std::move(c));
}

// Each test sends a request through the client found in the first scene, steps the runtime until
// its log line appears, and then compares what the callbacks, toasts and log collected.
class HTTPWebRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        // The ASSERT lines stop the set-up before a missing client or canvas could be dereferenced
        // further down.
        ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
        Navigation::SetNavigator([](const std::string&, const std::string&) {});
        ASSERT_TRUE(HTTPWebRequest::Instance) << "the first scene holds the client";
        ASSERT_TRUE(HotUpdateCanvas::Instance);
        http = HTTPWebRequest::Instance.Get();
        rt.AddService(web);
        http->SetWebRequestSystem(&web);
        GameStatic::IsLogin = false;
        GameStatic::User_token.reset();
        // Drained last, so that toasts and log lines left by loading the scene are not counted as
        // those of the first request.
        CommonTools::TakeToasts();
        Log::TakeRecent();
    }
    void TearDown() override {
        Navigation::SetNavigator(nullptr);
        PlayerPrefs::SetStore(nullptr);
        // Login state, preferences, navigator and cached bundles are all held outside the fixture
        // and would leak into the next test.
        GameStatic::IsLogin = false;
        GameStatic::User_token.reset();
        AssetBundleManager::GetInstance().UnloadAssetBundle();
    }

    // A record whose every callback writes what it got into `calls`, in firing order.
    HttpFromConfig Record(const std::string& url, const std::string& name = "") {
        HttpFromConfig c;
        c.Name = name;
        c.Url = url;
        // Makes one recorder for each callback. The captured pointer is to a string literal, so it
        // stays valid for as long as the config lives. A callback that gets an empty text leaves
        // just its prefix, as in "Success:".
        auto text = [this](const char* which) {
            return [this, which](const std::string& s) { calls.push_back(std::string(which) + ":" + s); };
        };
        c.Success = text("Success");
        c.TextSuccess = text("TextSuccess");
        c.JsonSuccess = text("JsonSuccess");
        c.DataSuccess = text("DataSuccess");
        // Taking the toasts here shows whether one was already up when Fail ran: an empty list
        // means Fail came first. A toast raised afterwards is still there for Settle to collect.
        c.Fail = [this](const std::string& s) {
            calls.push_back("Fail:" + s);
            failBeforeToast = CommonTools::TakeToasts().empty();
        };
        c.AudioSuccess = [this](std::shared_ptr<AudioClip> clip) {
            // A null clip is recorded under another name, so a test that looks for "Audio" also
            // proves that a clip arrived.
            calls.push_back(clip ? "Audio" : "Audio:null");
        };
        c.AssetBundleSuccess = [this](std::shared_ptr<AssetBundle> b) {
            calls.push_back(b ? "Bundle" : "Bundle:null");
        };
        return c;
    }

    // Steps the frame loop until the request to `url` has been dispatched: each one logs a line that starts
    // with its URL (success or failure) before anything else of it happens, all in that same frame.
    void Settle(const std::string& url) {
        // Draining the log on every check means a line is seen once, so all lines are kept in
        // `logs`, and the loop goes on after a match to keep the rest. The newline in the prefix
        // stops "/envelope1" from matching a line of "/envelope10".
        auto seen = [&] {
            bool found = false;
            for (auto& line : Log::TakeRecent()) {
                found = found || line.text.rfind(url + "\n", 0) == 0;
                logs.push_back(std::move(line));
            }
            return found;
        };
        // A failed ASSERT leaves this helper only, not the test that called it; `toasts` then
        // still holds the list of the request before.
        ASSERT_TRUE(::test::StepUntil(rt, seen)) << url << " was not dispatched";
        toasts = CommonTools::TakeToasts();
    }
    // Searches everything gathered since `logs` was last cleared, which can span several requests.
    bool Logged(LogLevel level, const std::string& part) const {
        for (auto& line : logs)
            if (line.level == level && line.text.find(part) != std::string::npos) return true;
        return false;
    }
    bool LoginExpiredShown() const {
        return HotUpdateCanvas::Instance && HotUpdateCanvas::Instance->LoginExpired->activeInHierarchy();
    }
    // A loopback address whose port refuses the connection, so the request fails with no HTTP
    // status and its error text ends in 0.
    std::string Refused(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()) + path;
    }

    // Declared before the runtime and so destroyed after it, because the runtime holds it as a
    // service.
    WebRequestSystem web;
    Runtime rt{TERVANE_TEST_DATA_DIR};
    LoopbackHttpServer server;
    HTTPWebRequest* http = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> toasts;
    std::vector<LogLine> logs;
    bool failBeforeToast = false;
};

TEST_F(HTTPWebRequestTest, EnvelopeDecidesSuccessOrTheToast) {
    struct Case {
        std::string body;
        bool success;
        std::vector<std::string> toasts;
        bool loginExpired;
    };
    // Code 200, code 0 and a missing code count as success. 199 and 201 sit on both sides of 200
    // to show that it is an exact match and not a range. Code -1 shows the bare message without
    // the "Code:" prefix and opens the login dialog.
    const std::vector<Case> cases = {
        {R"({"code":200,"msg":"成功","data":{"uid":"7"}})", true, {}, false},
        {R"({"code":0,"msg":""})", true, {}, false},
        {R"({"msg":"no code"})", true, {}, false},
        {R"({"code":1,"msg":"失败"})", false, {"Code:1,Msg:失败"}, false},
        {R"({"code":199,"msg":"失败"})", false, {"Code:199,Msg:失败"}, false},
        {R"({"code":201,"msg":"失败"})", false, {"Code:201,Msg:失败"}, false},
        {R"({"code":500,"msg":"失败"})", false, {"Code:500,Msg:失败"}, false},
        {R"({"code":-1,"msg":"登录已过期，请重新登录"})", false, {"登录已过期，请重新登录"}, true},
    };
    // Each body has a path of its own, so Settle can tell the log line of one row from that of
    // another.
    for (size_t i = 0; i < cases.size(); ++i)
        server.Answer("/envelope" + std::to_string(i), 200, cases[i].body, "application/json");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.body);
        calls.clear();
        // The dialog stays open once shown, so it is closed before each row to make the check
        // below speak of this row alone.
        HotUpdateCanvas::Instance->LoginExpired->SetActive(false);
        std::string path = "/envelope" + std::to_string(i);
        http->JsonPost(Record(server.Url(path)));
        Settle(server.Url(path));

        std::vector<std::string> expected;
        // Success fires before the text callbacks, and the comparison below is exact, so a change
        // of order fails the test.
        if (c.success) expected.push_back("Success:" + c.body);
        // The text callbacks see the body whatever the envelope said.
        for (const char* which : {"TextSuccess:", "JsonSuccess:", "DataSuccess:"})
            expected.push_back(which + c.body);
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(LoginExpiredShown(), c.loginExpired);
        // The number logged is the HTTP status, so a row whose envelope says 500 still logs 200.
        EXPECT_TRUE(Logged(LogLevel::Info, server.Url(path) + "\n请求成功:200"));
    }
}

TEST_F(HTTPWebRequestTest, ABodyThatIsNoEnvelopeEndsTheRequestSilently) {
    // Not JSON, not an object, a code that is a string, a msg that is a number, and a code of
    // 2^32. The last does not fit 32 bits; cut down to them it would become 0 and pass as success.
    const std::vector<std::string> bodies = {"<html>busy</html>", "[1,2]", R"({"code":"200"})",
                                             R"({"code":200,"msg":5})", R"({"code":4294967296})"};
    for (size_t i = 0; i < bodies.size(); ++i)
        server.Answer("/odd" + std::to_string(i), 200, bodies[i]);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(bodies[i]);
        calls.clear();
        logs.clear();
        std::string path = "/odd" + std::to_string(i);
        http->Get(Record(server.Url(path)));
        Settle(server.Url(path));
        // Unlike an envelope with a failing code, which still reaches the text callbacks, these
        // bodies reach no callback at all.
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(toasts.empty());
        EXPECT_TRUE(Logged(LogLevel::Error, server.Url(path)));
        for (auto& line : logs)
            EXPECT_EQ(line.text.find(bodies[i]), std::string::npos) << "the body is never logged";
    }
}

TEST_F(HTTPWebRequestTest, FailuresGiveTheFailTextThenTheToast) {
    // The body alone would pass as a success envelope, so this row shows that the HTTP status is
    // judged first.
    server.Answer("/missing", 404, R"({"code":0})");
    // The answer has status 200 but cannot be decoded as an image, so the failure arises while
    // processing the data and its text ends in 200.
    server.Answer("/text", 200, "not a picture");
    struct Case {
        std::string name;
        std::string url;
        Op op;
        std::string fail;
        std::string toast;
    };
    // Texts are built as name, kind of error, colon, status. The name goes in front as it stands,
    // including its line break in the third row.
    const std::vector<Case> cases = {
        {"", server.Url("/missing"), JsonPost, "收到连接协议定义的错误:404", "收到连接协议定义的错误:404"},
        {"", Refused("/login"), JsonPost, "请求无法连接或无法建立安全通道:0",
         "请求无法连接或无法建立安全通道:0"},
        {"隐私协议\n", Refused("/tulm_privacy.txt"), TextGet, "隐私协议\n请求无法连接或无法建立安全通道:0",
         "隐私协议\n请求无法连接或无法建立安全通道:0"},
        // The data-processing Fail text alone goes without the name.
        {"教程", server.Url("/text"), TextureGet, "处理接收到的数据损坏或格式不正确:200",
         "教程处理接收到的数据损坏或格式不正确:200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        calls.clear();
        failBeforeToast = false;
        c.op(*http, Record(c.url, c.name));
        Settle(c.url);
        EXPECT_EQ(calls, std::vector<std::string>{"Fail:" + c.fail}) << "no body callback, no Success";
        EXPECT_TRUE(failBeforeToast);
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
    }
}

TEST_F(HTTPWebRequestTest, AServerThatNeverAnswersTimesOutAsAConnectionError) {
    // The request is held without an answer, so no status ever arrives and the text ends in 0. The
    // wait in Settle has to outlast the client's own time limit.
    server.Hold("/slow");
    http->Get(Record(server.Url("/slow")));
    Settle(server.Url("/slow"));
    EXPECT_EQ(calls, std::vector<std::string>{"Fail:请求无法连接或无法建立安全通道:0"});
    EXPECT_EQ(toasts, std::vector<std::string>{"请求无法连接或无法建立安全通道:0"});
}

TEST_F(HTTPWebRequestTest, TheTokenGoesOnlyWithApiCallsWhileLoggedIn) {
    server.Answer("/api", 200, R"({"code":0})");
    const std::string json = R"({"phone":"138 0000 0000"})";
    // The form value "138 0000&x=1" in escaped form: the space becomes %20, & becomes %26 and =
    // becomes %3D, so the value cannot add a second field.
    const std::string form = "phone=138%200000%26x%3D1";
    struct Case {
        Op op;
        bool loggedIn;
        bool header;
        std::string contentType;
        std::string body;
    };
    const std::vector<Case> cases = {
        {Get, true, true, "", ""},
        {JsonPost, true, true, "application/json", json},
        {FormPost, true, false, "application/x-www-form-urlencoded", form},
        {TextGet, true, false, "", ""},
        {TextureGet, true, false, "", ""},
        // Logged out, the old token still held is not sent.
        {Get, false, false, "", ""},
        {JsonPost, false, false, "application/json", json},
    };
    // The token stays set for all rows and only IsLogin changes, which proves that the flag, not
    // the presence of a token, decides.
    GameStatic::User_token = "tok-123";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        GameStatic::IsLogin = cases[i].loggedIn;
        HttpFromConfig config = Record(server.Url("/api"));
        // Both kinds of payload are filled in for every operation, so the expected bodies also
        // show that each sends just its own and the GETs send none.
        config.PostData = json;
        config.FromDic = {{"phone", "138 0000&x=1"}};
        cases[i].op(*http, std::move(config));
        Settle(server.Url("/api"));
        auto received = server.Requests();
        // The server keeps all requests, so row i must leave i + 1 of them; this also guarantees
        // that back() exists.
        ASSERT_EQ(received.size(), i + 1);
        const auto& r = received.back();
        EXPECT_EQ(r.HasHeader("X-Authorization-With"), cases[i].header);
        EXPECT_EQ(r.Header("X-Authorization-With"), cases[i].header ? "tok-123" : "");
        EXPECT_EQ(r.Header("Content-Type"), cases[i].contentType);
        EXPECT_EQ(r.body, cases[i].body);
    }
    // `logs` is never cleared in this test, so the search covers the lines of every row.
    for (auto& line : logs)
        EXPECT_EQ(line.text.find("tok-123"), std::string::npos) << "the token is never logged";
}

TEST_F(HTTPWebRequestTest, TextureShowsInTheImageOnlyWhenThereIsOne) {
    const std::string png = platform::test::Png(4, 3);
    server.Answer("/PlaneWars.jpg", 200, png, "image/png");
    auto* image = GameObject::Create("Tutorial")->AddComponent<Image>();

    HttpFromConfig withImage = Record(server.Url("/PlaneWars.jpg"));
    withImage.Image = image;
    http->TextureGet(std::move(withImage));
    Settle(server.Url("/PlaneWars.jpg"));
    ASSERT_NE(image->sprite, nullptr);
    // The path ends in .jpg while the content is PNG; the sprite must hold the bytes exactly as
    // served.
    EXPECT_EQ(image->sprite->bytes(), png);
    // Success comes last and with an empty text, since an image request has no body text to pass
    // on.
    EXPECT_EQ(calls.back(), "Success:");

    calls.clear();
    // The same download again, now with no image to show it in.
    http->TextureGet(Record(server.Url("/PlaneWars.jpg")));
    Settle(server.Url("/PlaneWars.jpg"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Success:"), 0) << "nothing shown, no Success";
    EXPECT_TRUE(toasts.empty());
}

TEST_F(HTTPWebRequestTest, BundleIsCachedUnderItsNameAndShowsItsSprite) {
    const std::string png = platform::test::Png(2, 2);
    // The bundle is a zip with a single picture, which is the one the image must end up showing.
    server.Answer("/tutorial.bundle", 200, platform::test::Zip({{"Assets/Tutorial.png", png}}));
    auto* image = GameObject::Create("Tutorial")->AddComponent<Image>();
    HttpFromConfig config = Record(server.Url("/tutorial.bundle"));
    config.AbName = "Tutorial";
    config.Image = image;
    http->AssetBundleGet(std::move(config));
    Settle(server.Url("/tutorial.bundle"));

    EXPECT_TRUE(AssetBundleManager::GetInstance().ContainsKeyAB("Tutorial"));
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->bytes(), png);
    // Guards the index below: with fewer than two calls, size() - 2 would wrap around to a huge
    // number.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "Bundle");
    EXPECT_EQ(calls.back(), "Success:");
}

TEST_F(HTTPWebRequestTest, AudioClipArrivesDecoded) {
    // The engine is open while the clip is decoded. A failed Settle returns only from itself, so
    // Close below is still reached.
    ASSERT_TRUE(AudioEngine::Open(AudioOutput::Silent));
    server.Answer("/tone.mp3", 200, platform::test::Mp3(), "audio/mpeg");
    http->AudioClipGet(Record(server.Url("/tone.mp3")));
    Settle(server.Url("/tone.mp3"));
    AudioEngine::Close();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Audio"), 1);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(HTTPWebRequestTest, ARequestOfAClientThatIsGoneReportsNothing) {
    server.Hold("/slow");
    // The request must have reached the server before the client is destroyed; otherwise the test
    // would show only that nothing was sent.
    http->Get(Record(server.Url("/slow")));
    ::test::StepUntil(rt, [&] { return !server.Requests().empty(); });
    ASSERT_EQ(server.Requests().size(), 1u);
    // `http` dangles from here on and must not be used again in this test.
    DestroyImmediate(http->gameObject());
    EXPECT_FALSE(HTTPWebRequest::Instance);
    // Thirty frames of 1/60 s give half a second in which a late callback or toast could show up.
    for (int i = 0; i < 30; ++i)
        rt.Step(1.0f / 60);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(CommonTools::TakeToasts().empty());
}

TEST_F(HTTPWebRequestTest, WithoutAWebRequestSystemNothingIsSentOrReported) {
    // The server is ready with a success answer, so a request sent by mistake would show up in
    // both `calls` and the server's list.
    server.Answer("/app/x", 200, R"({"code":200})");
    http->SetWebRequestSystem(nullptr);
    http->JsonPost(Record(server.Url("/app/x")));
    for (int i = 0; i < 30; ++i)
        rt.Step(1.0f / 60);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(CommonTools::TakeToasts().empty());
    bool logged = false;
    // The error line that starts with the URL is the one trace such a request leaves.
    for (auto& line : Log::TakeRecent())
        logged |= line.level == LogLevel::Error && line.text.rfind(server.Url("/app/x") + "\n", 0) == 0;
    EXPECT_TRUE(logged);
}

}  // namespace
