#include "net/HTTPWebRequest.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/tools/CommonTools.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/ui/Button.h"
#include "scenes/AssetBundleManager.h"

using platform::Coroutine;
using platform::Ref;
using platform::WebRequest;

namespace {

// "{0}{1}{2}": a name, a text and a status.
std::string Compose(const std::string& name, const std::string& text, long status) {
    std::string out = name;
    out.append(text);
    out.append(std::to_string(status));
    return out;
}

std::function<void()>& LoginExpired() {
    static std::function<void()> open;
    return open;
}

template <class F, class... A>
void Fire(const F& callback, A&&... args) {
    if (callback) callback(std::forward<A>(args)...);
}

// The envelope's code and msg by key; null when the body is no JSON object or either key has another
// type (an unreadable code must not pass for a success).
std::optional<HTTPWebRequest::BackendDataCode> ReadEnvelope(const platform::Json& j) {
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    HTTPWebRequest::BackendDataCode envelope;
    if (auto it = j.find("code"); it != j.end()) {
        constexpr int64_t lo = std::numeric_limits<int32_t>::min();
        constexpr int64_t hi = std::numeric_limits<int32_t>::max();
        if (it->is_number_unsigned()) {
            if (it->get<uint64_t>() > static_cast<uint64_t>(hi)) return std::nullopt;
            envelope.code = static_cast<int32_t>(it->get<uint64_t>());
        } else if (it->is_number_integer()) {
            int64_t code = it->get<int64_t>();
            if (code < lo || code > hi) return std::nullopt;
            envelope.code = static_cast<int32_t>(code);
        } else {
            return std::nullopt;
        }
    }
    if (auto it = j.find("msg"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) return std::nullopt;
        envelope.msg = it->get<std::string>();
    }
    return envelope;
}

}  // namespace

using Download = WebRequest::DownloadKind;

namespace {

// Keeps a request's control non-interactable while the request runs, and gives it back when the answer is
// in, or when the sequence ends without one (its owner gone). A control that was not usable to begin with
// is left as it was.
class SenderHold {
  public:
    explicit SenderHold(const Ref<platform::Selectable>& sender) {
        if (sender && sender->interactable) {
            _held = sender;
            sender->interactable = false;
        }
    }
    ~SenderHold() { Release(); }
    SenderHold(const SenderHold&) = delete;
    SenderHold& operator=(const SenderHold&) = delete;
    void Release() {
        if (_held) _held->interactable = true;
        _held.Reset();
    }

  private:
    Ref<platform::Selectable> _held;
};

}  // namespace

const HTTPWebRequest::Kind HTTPWebRequest::AssetBundleKind{"HTTPWebRequest.HTTPAssetBundleGet", Method::Get,
                                                           Download::AssetBundle, false, false};
const HTTPWebRequest::Kind HTTPWebRequest::TextureKind{"HTTPWebRequest.HTTPTextureGet", Method::Get,
                                                       Download::Texture, false, false};
const HTTPWebRequest::Kind HTTPWebRequest::AudioClipKind{"HTTPWebRequest.HTTPAudioClipGet", Method::Get,
                                                         Download::AudioClip, false, false};
const HTTPWebRequest::Kind HTTPWebRequest::TextKind{"HTTPWebRequest.HTTPTextGet", Method::Get,
                                                    Download::Buffer, false, false};
const HTTPWebRequest::Kind HTTPWebRequest::GetKind{"HTTPWebRequest.HTTPGet", Method::Get, Download::Buffer,
                                                   true, true};
const HTTPWebRequest::Kind HTTPWebRequest::JsonPostKind{"HTTPWebRequest.HTTPJsonPost", Method::JsonPost,
                                                        Download::Buffer, true, true};
const HTTPWebRequest::Kind HTTPWebRequest::FormPostKind{"HTTPWebRequest.HTTPFormPost", Method::FormPost,
                                                        Download::Buffer, false, true};

void HTTPWebRequest::AssetBundleGet(HttpFromConfig config) {
    StartRequest(std::move(config), AssetBundleKind);
}

void HTTPWebRequest::TextureGet(HttpFromConfig config) {
    StartRequest(std::move(config), TextureKind);
}

void HTTPWebRequest::AudioClipGet(HttpFromConfig config) {
    StartRequest(std::move(config), AudioClipKind);
}

void HTTPWebRequest::TextGet(HttpFromConfig config) {
    StartRequest(std::move(config), TextKind);
}

void HTTPWebRequest::Get(HttpFromConfig config) {
    StartRequest(std::move(config), GetKind);
}

void HTTPWebRequest::JsonPost(HttpFromConfig config) {
    StartRequest(std::move(config), JsonPostKind);
}

void HTTPWebRequest::FormPost(HttpFromConfig config) {
    StartRequest(std::move(config), FormPostKind);
}

void HTTPWebRequest::StartRequest(HttpFromConfig config, const Kind& kind) {
    if (!_web) {
        platform::Log::Error(config.Url + "\n没有可用的网络请求系统，请求未发送");
        return;
    }
    if (kind.envelope && !config.Sender) config.Sender = platform::Button::Pressing();
    StartCoroutine(Send(std::move(config), kind), kind.name);
}

void HTTPWebRequest::AddAuthorization(WebRequest& request) {
    // Read when the request is built: a stale token of a logged-out user is never sent.
    if (GameStatic::IsLogin && GameStatic::User_token)
        request.SetRequestHeader("X-Authorization-With", *GameStatic::User_token);
}

WebRequest HTTPWebRequest::Build(const HttpFromConfig& config, const Kind& kind) {
    WebRequest request = kind.method == Method::JsonPost
                             ? WebRequest::Post(config.Url, config.PostData, "application/json")
                         : kind.method == Method::FormPost ? WebRequest::PostForm(config.Url, config.FromDic)
                                                           : WebRequest::Get(config.Url);
    request.SetDownload(kind.download);
    if (kind.authorized) AddAuthorization(request);
    request.SetTimeout(TimeoutSeconds);
    return request;
}

// NOTE: the sequence sends and dispatches inline. Handing the record by value to a nested coroutine inside
// the co_await would make it a temporary of that expression, which g++ 12 can destroy twice.
Coroutine HTTPWebRequest::Send(HttpFromConfig config, Kind kind) {
    SenderHold hold(config.Sender);
    WebRequest request = Build(config, kind);
    co_await request.Send(*_web);
    // Usable again before the callbacks run: a sent code's countdown locks its button anew.
    hold.Release();
    StartNetworkResult(request, config, kind.envelope);
}

void HTTPWebRequest::StartNetworkResult(WebRequest& request, HttpFromConfig& config, bool isText) {
    const long status = request.responseCode();
    const WebRequest::Result result = request.result();
    if (result == WebRequest::Result::InProgress) {
        CommonTools::WarningTip(Compose(config.Name, GameConst::WebInProgress, status));
        return;
    }
    if (result != WebRequest::Result::Success) {
        std::string failText;
        std::string toast;
        switch (result) {
            case WebRequest::Result::ConnectionError:
                toast = failText = Compose(config.Name, GameConst::WebConnectionError, status);
                break;
            case WebRequest::Result::ProtocolError:
                toast = failText = Compose(config.Name, GameConst::WebProtocolError, status);
                break;
            case WebRequest::Result::DataProcessingError:
                failText = Compose("", GameConst::WebDataProcessingError, status);
                toast = Compose(config.Name, GameConst::WebDataProcessingError, status);
                break;
            default:
                toast = failText = Compose(config.Name, GameConst::WebNull, status);
                break;
        }
        std::string line = config.Url;
        line.append("\n").append(toast);
        if (!request.error().empty()) line.append(" (").append(request.error()).append(")");
        platform::Log::Warning(line);
        Fire(config.Fail, failText);
        CommonTools::WarningTip(toast);
        return;
    }

    std::string line = config.Url;
    line.append("\n").append(config.Name).append(GameConst::WebSuccess).append(std::to_string(status));
    platform::Log::Info(line);
    if (isText && !BackendData(request, config)) return;

    // These run whatever the envelope said; the typed ones only when the body decoded as their kind.
    Fire(config.TextSuccess, request.text());
    Fire(config.JsonSuccess, request.text());
    if (auto clip = request.audioClip()) Fire(config.AudioSuccess, clip);
    Fire(config.DataSuccess, request.data());
    if (auto bundle = request.assetBundle()) Fire(config.AssetBundleSuccess, bundle);

    if (config.Image && config.AbName.empty()) {
        // The sprite is the whole texture, pivot in its centre: the image draws the texture as it is.
        if (auto texture = request.texture()) {
            config.Image->sprite = texture;
            Fire(config.Success, std::string());
        }
    }
    if (!config.AbName.empty()) {
        if (auto bundle = request.assetBundle()) {
            AssetBundleManager::GetInstance().AddAssetBundle(config.AbName, bundle);
            auto sprite = AssetBundleManager::GetInstance().SingLoadAB<platform::Texture2D>(config.AbName);
            if (config.Image && sprite) {
                config.Image->sprite = sprite;
                Fire(config.Success, std::string());
            }
        }
    }
}

bool HTTPWebRequest::BackendData(WebRequest& download, HttpFromConfig& config) {
    return BackendData(download.text(), config);
}

bool HTTPWebRequest::BackendData(const std::string& text, HttpFromConfig& config) {
    // Parsed once here; a caller that reads the body gets this value (ParsedSuccess).
    const platform::Json body = platform::Json::parse(text, nullptr, false);
    auto envelope = ReadEnvelope(body);
    if (!envelope) {
        // The body itself stays out of the log: it may carry the session token.
        std::string line = config.Url;
        line.append("\n返回数据不是有效的响应格式");
        platform::Log::Error(line);
        return false;
    }
    std::string line = config.Url;
    line.append("\ncode:").append(std::to_string(envelope->code)).append(",msg:").append(envelope->msg);
    platform::Log::Warning(line);

    if (envelope->code == 0 || envelope->code == 200) {
        Fire(config.Success, text);
        Fire(config.ParsedSuccess, body);
    } else if (envelope->code == -1) {
        std::string toast = config.Name;
        toast.append(envelope->msg);
        CommonTools::WarningTip(toast);
        if (const auto& open = LoginExpired()) open();
    } else {
        std::string toast = config.Name;
        toast.append("Code:").append(std::to_string(envelope->code)).append(",Msg:").append(envelope->msg);
        CommonTools::WarningTip(toast);
    }
    return true;
}

void HTTPWebRequest::SetLoginExpired(std::function<void()> open) {
    LoginExpired() = std::move(open);
}

TERVANE_COMPONENT(HTTPWebRequest);
