#pragma once
// The app's single HTTP client, a persistent singleton of the first scene. Each operation takes a filled
// record, returns at once and runs the request as a timed sequence of this component: built, sent with a
// 3-second time-out, classified, logged, toasted on failure, checked against the backend envelope (API
// kinds), then the record's callbacks fire on the frame loop. Callers test `HTTPWebRequest::Instance`
// first; without an instance nothing is sent and nothing reported.
#include <cstdint>
#include <functional>
#include <string>

#include "core/MonoSingleton.h"
#include "net/HttpFromConfig.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Scheduler.h"
#include "platform/web/WebRequest.h"

namespace platform {
class WebRequestSystem;
}

class HTTPWebRequest : public MonoSingleton<HTTPWebRequest, true> {
  public:
    // The backend envelope as this layer reads it; a body without "code" reads as 0.
    struct BackendDataCode {
        int32_t code = 0;
        std::string msg;
    };

    static constexpr double TimeoutSeconds = 3.0;

    // The system every later request is sent through. NOTE: it outlives this component (the start-up owns
    // it beside the runtime); without one a request is logged and dropped.
    void SetWebRequestSystem(platform::WebRequestSystem* system) { _web = system; }

    void AssetBundleGet(HttpFromConfig config);
    void TextureGet(HttpFromConfig config);
    void AudioClipGet(HttpFromConfig config);
    void TextGet(HttpFromConfig config);
    // GET with the token header while logged in, and the envelope check.
    void Get(HttpFromConfig config);
    // POST of PostData as application/json, with the token header while logged in, and the envelope check.
    void JsonPost(HttpFromConfig config);
    // POST of FromDic url-encoded, and the envelope check.
    void FormPost(HttpFromConfig config);

    // Dispatches a finished request: the result table's Fail text and toast, or the success steps.
    void StartNetworkResult(platform::WebRequest& request, HttpFromConfig& config, bool isText);
    // The envelope check of the API kinds. False when the body is no envelope (logged): the request's
    // handling ends there, with no callback and no toast.
    static bool BackendData(platform::WebRequest& download, HttpFromConfig& config);
    // The same for a body already in hand.
    static bool BackendData(const std::string& text, HttpFromConfig& config);

    // Opens the login-expired notice after an envelope code -1. The notice belongs to the progress screen,
    // a layer above this one, so the app sets it at start-up; unset, only the toast shows.
    static void SetLoginExpired(std::function<void()> open);

  private:
    // What tells the seven kinds apart.
    enum class Method { Get, JsonPost, FormPost };
    struct Kind {
        const char* name;  // the timed sequence's name
        Method method;
        platform::WebRequest::DownloadKind download;
        bool authorized;  // the token header while logged in
        bool envelope;    // the envelope check; the body is text
    };
    static const Kind AssetBundleKind, TextureKind, AudioClipKind, TextKind, GetKind, JsonPostKind,
        FormPostKind;

    void StartRequest(HttpFromConfig config, const Kind& kind);
    // The one timed sequence of every kind: build, send, wait, dispatch.
    platform::Coroutine Send(HttpFromConfig config, Kind kind);
    static platform::WebRequest Build(const HttpFromConfig& config, const Kind& kind);
    static void AddAuthorization(platform::WebRequest& request);

    platform::WebRequestSystem* _web = nullptr;
};
