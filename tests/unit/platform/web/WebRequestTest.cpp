/*
 * Sends WebRequests to a loopback HTTP server and checks what comes back: the result class, the
 * decoded content, and the bytes the server received. Send returns a task; Capture awaits it on
 * the runtime's scheduler and fills an optional, while the test steps frames until that optional
 * has a value. An optional that stays empty therefore means the request never completed, which the
 * last two tests rely on. The WebRequestSystem has to be registered with the runtime before a
 * request is run.
 */
#include "platform/web/WebRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "platform/audio/AudioEngine.h"
#include "platform/runtime/Runtime.h"
#include "platform/web/Url.h"
#include "platform/web/WebRequestSystem.h"
#include "unit/platform/web/TestMedia.h"

using namespace platform;
using platform::test::Mp3;
using platform::test::Png;
using platform::test::Zip;
using ::test::LoopbackHttpServer;
using Result = WebRequest::Result;
using Kind = WebRequest::DownloadKind;

namespace {

// Takes the task by value so that it lives in this coroutine's frame while it is awaited. The
// target of `out` must still exist when the task finishes, since it is written only then.
Task<void> Capture(Task<Result> task, std::optional<Result>* out) {
    out->emplace(co_await std::move(task));
}

class WebRequestTest : public ::testing::Test {
  protected:
    // Sends the request and steps the frame loop until it is done (bounded).
    void Run(WebRequest& request) {
        std::optional<Result> result;
        rt.scheduler().Start(Capture(request.Send(web), &result), nullptr, "test");
        ::test::StepUntil(rt, [&] { return result.has_value(); });
        ASSERT_TRUE(result) << request.url() << " did not finish";
        // The value the task returns and the one stored in the request must agree.
        EXPECT_EQ(*result, request.result());
    }
    // Members are destroyed in reverse order: the server, then the runtime, then the system, so
    // the system outlives the runtime it is registered with.
    WebRequestSystem web;
    Runtime rt;
    LoopbackHttpServer server;

  public:
    WebRequestTest() { rt.AddService(web); }
};

TEST_F(WebRequestTest, EachOutcomeHasItsResultClassAndStatus) {
    server.Answer("/ok", 200, "hello");
    server.Answer("/empty", 204, "");
    server.Answer("/missing", 404, "the error page");
    server.Hold("/stall");
    server.Redirect("/moved", "/ok");
    // Two ways to fail before any response: a port where nothing listens, and a TLS handshake sent
    // to a server that speaks plain HTTP.
    std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()) + "/ok";
    std::string tlsOnPlain = "https://127.0.0.1:" + std::to_string(server.Port()) + "/ok";
    struct Case {
        std::string url;
        Kind kind;
        size_t maxBody;
        bool withHeader;
        Result result;
        long status;
        std::string text;
    };
    const size_t big = WebRequest::DefaultMaxBodyBytes;
    // Status 0 means that no response arrived. A 404 keeps its status, but its page is not exposed
    // as text. Once a response is in, a body that cannot be used is a DataProcessingError with
    // status 200: "hello" is neither a picture nor an archive, and its 5 bytes exceed the limit of
    // 4 by one. The redirect is followed to 200 without a caller's header, but stops at 302 with
    // one.
    const std::vector<Case> cases = {
        {server.Url("/ok"), Kind::Buffer, big, false, Result::Success, 200, "hello"},
        {server.Url("/empty"), Kind::Buffer, big, false, Result::Success, 204, ""},
        {server.Url("/missing"), Kind::Buffer, big, false, Result::ProtocolError, 404, ""},
        {refused, Kind::Buffer, big, false, Result::ConnectionError, 0, ""},
        {server.Url("/stall"), Kind::Buffer, big, false, Result::ConnectionError, 0, ""},
        {tlsOnPlain, Kind::Buffer, big, false, Result::ConnectionError, 0, ""},
        {"ftp://127.0.0.1/ok", Kind::Buffer, big, false, Result::ConnectionError, 0, ""},
        {server.Url("/ok"), Kind::Texture, big, false, Result::DataProcessingError, 200, ""},
        {server.Url("/ok"), Kind::AssetBundle, big, false, Result::DataProcessingError, 200, ""},
        {server.Url("/ok"), Kind::Buffer, 4, false, Result::DataProcessingError, 200, ""},
        {server.Url("/moved"), Kind::Buffer, big, false, Result::Success, 200, "hello"},
        // Headers of the caller (a token) are not handed to wherever a redirect points.
        {server.Url("/moved"), Kind::Buffer, big, true, Result::ProtocolError, 302, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " kind " + std::to_string(static_cast<int>(c.kind)));
        WebRequest request = WebRequest::Get(c.url);
        request.SetDownload(c.kind);
        request.SetMaxBodyBytes(c.maxBody);
        // Kept short because the stalled case ends only when this runs out.
        request.SetTimeout(0.3);
        if (c.withHeader) request.SetRequestHeader("X-Authorization-With", "token");
        Run(request);
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.responseCode(), c.status);
        EXPECT_EQ(request.text(), c.text);
        // An error text is present exactly when the result is not Success.
        EXPECT_EQ(request.error().empty(), c.result == Result::Success);
    }
}

TEST_F(WebRequestTest, DownloadsDecodeAsTheirKind) {
    // Audio clips need an open mixer to decode; the silent output lets this run without a sound
    // device.
    ASSERT_TRUE(AudioEngine::Open(AudioOutput::Silent));
    const std::string png = Png(3, 2), mp3 = Mp3(), zip = Zip({{"Assets/note.txt", "hello"}});
    server.Answer("/p.png", 200, png, "image/png");
    server.Answer("/s.mp3", 200, mp3, "audio/mpeg");
    server.Answer("/b.bundle", 200, zip, "application/octet-stream");
    server.Answer("/text", 200, "not audio, not a picture", "text/plain");

    WebRequest texture = WebRequest::Get(server.Url("/p.png"));
    texture.SetDownload(Kind::Texture);
    WebRequest audio = WebRequest::Get(server.Url("/s.mp3"));
    audio.SetDownload(Kind::AudioClip);
    WebRequest bundle = WebRequest::Get(server.Url("/b.bundle"));
    bundle.SetDownload(Kind::AssetBundle);
    WebRequest notAudio = WebRequest::Get(server.Url("/text"));
    notAudio.SetDownload(Kind::AudioClip);
    // All four finish while the mixer is open. Their results are examined after it is closed, so
    // the clip must keep its bytes beyond that.
    for (WebRequest* r : {&texture, &audio, &bundle, &notAudio})
        Run(*r);
    AudioEngine::Close();
    // The mixer's decoders live only while it is open.
    WebRequest noMixer = WebRequest::Get(server.Url("/s.mp3"));
    noMixer.SetDownload(Kind::AudioClip);
    // The same MP3 address succeeded above, so the closed mixer is the one difference, and the
    // error has to name it.
    Run(noMixer);
    EXPECT_EQ(noMixer.result(), Result::DataProcessingError);
    EXPECT_EQ(noMixer.audioClip(), nullptr);
    EXPECT_NE(noMixer.error().find("mixer"), std::string::npos) << noMixer.error();

    ASSERT_EQ(texture.result(), Result::Success) << texture.error();
    ASSERT_NE(texture.texture(), nullptr);
    // The texture keeps the encoded PNG as downloaded, not the pixels; the size is reported
    // separately.
    EXPECT_EQ(texture.texture()->bytes(), png);
    EXPECT_EQ(texture.textureWidth(), 3);
    EXPECT_EQ(texture.textureHeight(), 2);
    EXPECT_EQ(texture.audioClip(), nullptr);

    ASSERT_EQ(audio.result(), Result::Success) << audio.error();
    ASSERT_NE(audio.audioClip(), nullptr);
    EXPECT_EQ(audio.audioClip()->bytes(), mp3);

    ASSERT_EQ(bundle.result(), Result::Success) << bundle.error();
    ASSERT_NE(bundle.assetBundle(), nullptr);
    // The entry is stored as Assets/note.txt, yet is found by its bare name without folder or
    // extension.
    auto note = bundle.assetBundle()->LoadAsset<TextAsset>("note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "hello");

    EXPECT_EQ(notAudio.result(), Result::DataProcessingError);
    EXPECT_EQ(notAudio.audioClip(), nullptr);
}

TEST_F(WebRequestTest, PostsArriveAsSent) {
    server.Answer("/json", 200, "{}");
    server.Answer("/form", 200, "{}");
    // Characters that would be escaped in a form must reach the server unchanged in a JSON body.
    const std::string json = R"({"content":"你好 & = ?"})";
    WebRequest post = WebRequest::Post(server.Url("/json"), json, "application/json");
    post.SetRequestHeader("X-Authorization-With", "tok en");
    // A line break in a value would begin a second header line. The whole header is dropped, not
    // just the part after the break, so neither X-Evil nor X-Injected may arrive. The next header
    // goes too, since a header name cannot contain a space.
    post.SetRequestHeader("X-Evil", "a\r\nX-Injected: 1");
    post.SetRequestHeader("Bad Name", "b");
    const std::map<std::string, std::string> fields = {
        {"phone", "138 0000"}, {"q", "a&b=c"}, {"名", "值/?#"}};
    WebRequest form = WebRequest::PostForm(server.Url("/form"), fields);
    // Run returns only after its request is done, so the JSON post is received[0] and the form
    // received[1].
    Run(post);
    Run(form);
    ASSERT_EQ(post.result(), Result::Success);
    ASSERT_EQ(form.result(), Result::Success);

    auto received = server.Requests();
    ASSERT_EQ(received.size(), 2u);
    auto& jsonReq = received[0];
    auto& formReq = received[1];
    EXPECT_EQ(jsonReq.method, "POST");
    EXPECT_EQ(jsonReq.body, json);
    EXPECT_EQ(jsonReq.Header("Content-Type"), "application/json");
    EXPECT_EQ(jsonReq.Header("X-Authorization-With"), "tok en");
    EXPECT_FALSE(jsonReq.HasHeader("X-Evil"));
    EXPECT_FALSE(jsonReq.HasHeader("X-Injected"));
    EXPECT_FALSE(jsonReq.HasHeader("Bad Name"));

    EXPECT_EQ(formReq.method, "POST");
    EXPECT_EQ(formReq.Header("Content-Type"), "application/x-www-form-urlencoded");
    // The map sorts its keys by byte, which fixes the field order. A space becomes %20 rather than
    // a plus sign, the & and = inside a value become %26 and %3D, and 名 becomes its three UTF-8
    // bytes, %E5%90%8D.
    EXPECT_EQ(formReq.body, "phone=138%200000&q=a%26b%3Dc&%E5%90%8D=%E5%80%BC%2F%3F%23");
    // Decoding on the server side must give back the original fields, so the escaping loses
    // nothing.
    std::map<std::string, std::string> got(formReq.params.begin(), formReq.params.end());
    EXPECT_EQ(got, fields);
}

TEST_F(WebRequestTest, EscapedTextStaysOneQueryValueOrOnePathSegment) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Both escape functions share these expectations: letters, digits and - . _ ~ stay, and
    // everything else here is escaped byte by byte. A plus sign must become %2B, as form decoding
    // would read a bare one as a space.
    const std::vector<Case> cases = {
        {"我不知道", "%E6%88%91%E4%B8%8D%E7%9F%A5%E9%81%93"},
        {"a&x=1", "a%26x%3D1"},
        {"../a/b?c#d", "..%2Fa%2Fb%3Fc%23d"},
        {"a b+c", "a%20b%2Bc"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Url::EscapeQueryValue(c.text), c.escaped) << c.text;
        EXPECT_EQ(Url::EscapePathSegment(c.text), c.escaped) << c.text;
    }

    // The server reads the original text back, as the one query value and within the one path segment.
    server.Answer("/files/.*", 200, "");
    for (const auto& c : cases) {
        // Empty text would leave no path segment to check.
        if (c.text.empty()) continue;
        WebRequest request = WebRequest::Get(
            server.Url("/files/" + Url::EscapePathSegment(c.text) + "?v=" + Url::EscapeQueryValue(c.text)));
        Run(request);
        auto received = server.Requests();
        ASSERT_FALSE(received.empty()) << c.text;
        // The server keeps the requests of earlier rounds, so the newest is the last.
        const auto& r = received.back();
        // A question mark within the text is escaped, so the first one in the target separates
        // path and query.
        std::string rawPath = r.target.substr(0, r.target.find('?'));
        // Only the two slashes of /files/ may remain. Unescaped, "../a/b?c#d" would give four.
        EXPECT_EQ(std::count(rawPath.begin(), rawPath.end(), '/'), 2) << r.target;
        // The whole parameter set is compared, so "a&x=1" splitting into v=a and x=1 would fail.
        EXPECT_EQ(r.params, (httplib::Params{{"v", c.text}})) << r.target;
    }
}

TEST_F(WebRequestTest, RequestsInFlightDoNotHoldUpOthersAndADroppedOneNeverCompletes) {
    server.Hold("/stall");
    server.Answer("/ok", 200, "fine");
    // Held by pointer so that it can be destroyed in the middle of its transfer.
    auto stalled = std::make_unique<WebRequest>(WebRequest::Get(server.Url("/stall")));
    std::optional<Result> stalledResult;
    rt.scheduler().Start(Capture(stalled->Send(web), &stalledResult), nullptr, "stalled");
    ::test::StepUntil(rt, [&] { return !server.Requests().empty(); });
    // The server has the first request and is holding it, so the next one really runs beside it.
    ASSERT_EQ(server.Requests().size(), 1u);

    WebRequest next = WebRequest::Get(server.Url("/ok"));
    Run(next);
    EXPECT_EQ(next.text(), "fine");
    EXPECT_FALSE(stalledResult);

    // Destroys the request while Capture still awaits it; stalledResult must stay empty from here
    // on.
    stalled.reset();
    // Twenty frames with a little real time between them give a late completion the chance to show
    // itself.
    for (int i = 0; i < 20; ++i) {
        rt.Step(::test::kFrameSeconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(stalledResult);
}

TEST_F(WebRequestTest, ARequestThatOutlivesItsSystemNeverCompletesAndCancelsNothing) {
    server.Hold("/stall");
    // A separate system, because this one has to die while the runtime and the request live on.
    auto own = std::make_unique<WebRequestSystem>();
    rt.AddService(*own);
    WebRequest request = WebRequest::Get(server.Url("/stall"));
    std::optional<Result> result;
    rt.scheduler().Start(Capture(request.Send(*own), &result), nullptr, "orphaned");
    ::test::StepUntil(rt, [&] { return !server.Requests().empty(); });
    ASSERT_EQ(server.Requests().size(), 1u);

    // The service is taken off the runtime before it is destroyed, so the frames stepped below
    // cannot reach a dead object. The request itself is destroyed at the end of the test, after
    // its system.
    rt.RemoveService(*own);
    own.reset();
    for (int i = 0; i < 20; ++i)
        rt.Step(::test::kFrameSeconds);
    EXPECT_FALSE(result);
    EXPECT_FALSE(request.isDone());
}

}  // namespace
