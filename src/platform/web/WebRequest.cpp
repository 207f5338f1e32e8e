/*
 * Runs one HTTP request from its settings to a decoded answer. Start turns the settings into an
 * HttpRequest for HttpMulti, whose Poll later brings the body piece by piece and then the end, on
 * the main thread. The end is sorted by kind of failure; a usable answer is decoded as the chosen
 * download kind, and Finish then records the outcome and completes what Send's caller awaits. All
 * of this lives in a shared State, which the transfer's callbacks hold only weakly.
 */
#include "platform/web/WebRequest.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/assets/MemoryStream.h"
#include "platform/audio/AudioEngine.h"
#include "platform/base/Log.h"
#include "platform/time/Completion.h"
#include "platform/web/HttpMulti.h"
#include "platform/web/Url.h"
#include "platform/web/WebRequestSystem.h"

namespace platform {

namespace {

constexpr size_t kBundleReadBuffer = 64u << 10;

// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// above 127 may be.
bool IsTokenChar(unsigned char c) {
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return std::isalnum(c) || kSymbols.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsHeaderName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(c); });
}

// A CR or LF would end the header line and let the value begin another. The explicit length 3
// keeps the NUL in the set; without it the literal would end there. An empty value passes.
bool IsHeaderValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Header names ignore case in HTTP. The sizes are compared first, so std::equal cannot read past
// the end of b.
bool SameHeaderName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The stream reads the string's own memory without a copy, so the string must stay alive and
// unchanged until the stream is closed. Null means no stream: SDL counts in int, and it also
// refuses a size of 0.
SDL_RWops* ReadOnly(const std::string& bytes) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// Held by shared_ptr, so its address stays the same when the WebRequest moves, and a waiting
// coroutine can keep it alive.
struct WebRequest::State {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    long timeoutMilliseconds = 0;
    DownloadKind kind = DownloadKind::Buffer;
    size_t maxBodyBytes = DefaultMaxBodyBytes;

    bool started = false;
    std::weak_ptr<HttpMulti> http;
    // 0 while nothing is in flight: before Start, after a failed start and once Done has run.
    HttpMulti::TransferId transfer = 0;
    Completion<Result> done;

    Result result = Result::InProgress;
    long status = 0;
    std::string error;
    std::string received;
    bool tooLarge = false;
    std::shared_ptr<Texture2D> texture;
    int width = 0;
    int height = 0;
    std::shared_ptr<platform::AudioClip> clip;
    std::shared_ptr<platform::AssetBundle> bundle;

    // The fields are set before done completes, so whoever it resumes finds them filled. Any
    // outcome but Success empties the body, so text() holds nothing after a 404 or a failed
    // decoding.
    void Finish(Result r, std::string why) {
        result = r;
        error = std::move(why);
        if (r != Result::Success) received.clear();
        done.Complete(r);
    }

    // A successful answer's body as the download kind.
    void Decode() {
        switch (kind) {
            case DownloadKind::Buffer:
                return Finish(Result::Success, {});
            case DownloadKind::Texture:
                return DecodeTexture();
            case DownloadKind::AudioClip:
                return DecodeAudio();
            case DownloadKind::AssetBundle:
                return DecodeBundle();
        }
    }

    void DecodeTexture() {
        SDL_RWops* rw = ReadOnly(received);
        // The 1 hands the stream to SDL_image, which closes it whether or not loading succeeds.
        SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
        if (!surface)
            return Finish(Result::DataProcessingError, std::string("not a picture: ") + IMG_GetError());
        width = surface->w;
        height = surface->h;
        // The surface served to check the picture and read its size; the texture is built from the
        // encoded bytes.
        SDL_FreeSurface(surface);
        texture = std::make_shared<Texture2D>(received);
        texture->SetName(url);
        Finish(Result::Success, {});
    }

    void DecodeAudio() {
        // The mixer's decoders are only there while it is open; the app opens it at start.
        if (!AudioEngine::IsOpen())
            return Finish(Result::DataProcessingError, "no sound mixer to decode with");
        SDL_RWops* rw = ReadOnly(received);
        // Loaded only to prove that the bytes are MPEG audio. The music reads from received while
        // it is open, so it is freed before anything else happens to the body.
        Mix_Music* music = rw ? Mix_LoadMUSType_RW(rw, MUS_MP3, 1) : nullptr;
        if (!music)
            return Finish(Result::DataProcessingError, std::string("not MPEG audio: ") + Mix_GetError());
        Mix_FreeMusic(music);
        clip = std::make_shared<platform::AudioClip>(received);
        clip->SetName(url);
        Finish(Result::Success, {});
    }

    void DecodeBundle() {
        std::string why;
        // The stream gets its own copy of the bytes, so the bundle does not depend on received,
        // which data() still returns.
        auto stream = std::make_unique<MemoryStream>(std::vector<uint8_t>(received.begin(), received.end()));
        auto opened = AssetBundle::LoadFromStream(std::move(stream), 0, kBundleReadBuffer, &why);
        if (!opened) return Finish(Result::DataProcessingError, "not an asset bundle: " + why);
        bundle = std::move(opened);
        Finish(Result::Success, {});
    }

    void Done(const HttpResult& r) {
        // The transfer is over, so the destructor has nothing left to cancel.
        transfer = 0;
        status = r.status;
        switch (r.failure) {
            case HttpFailure::None:
                return Decode();
            case HttpFailure::Status:
                // HttpMulti reports Status for successes other than 200 too, such as 201 or 204,
                // and their bodies are decoded here. A 404, or a 302 that was not followed,
                // becomes a ProtocolError.
                if (status >= 200 && status < 300) return Decode();
                return Finish(Result::ProtocolError, r.error);
            case HttpFailure::Connection:
                return Finish(Result::ConnectionError, r.error);
            case HttpFailure::Aborted:
                // The transfer ended because onData refused a piece; tooLarge tells whether the
                // size limit was the reason.
                return Finish(Result::DataProcessingError,
                              tooLarge ? "the body is larger than " + std::to_string(maxBodyBytes) + " bytes"
                                       : r.error);
            case HttpFailure::Content:
                return Finish(Result::DataProcessingError, r.error);
        }
    }
};

WebRequest::WebRequest(std::string url) : _state(std::make_shared<State>()) {
    _state->url = std::move(url);
}

WebRequest::WebRequest(WebRequest&&) noexcept = default;
WebRequest& WebRequest::operator=(WebRequest&&) noexcept = default;

// A moved-from request has no state. One still in flight is cancelled, unless its HttpMulti has
// already gone.
WebRequest::~WebRequest() {
    if (!_state || _state->transfer == 0) return;
    if (auto http = _state->http.lock()) http->Cancel(_state->transfer);
}

WebRequest WebRequest::Get(std::string url) {
    return WebRequest(std::move(url));
}

WebRequest WebRequest::Post(std::string url, std::string body, std::string_view contentType) {
    WebRequest request(std::move(url));
    request._state->method = HttpMethod::Post;
    request._state->body = std::move(body);
    request._state->contentType = std::string(contentType);
    return request;
}

WebRequest WebRequest::PostForm(std::string url, const std::map<std::string, std::string>& fields) {
    return Post(std::move(url), Url::EncodeForm(fields), "application/x-www-form-urlencoded");
}

// A malformed header is logged and left out, and the request still goes ahead. Setting a name
// again, in whatever case, replaces the value and keeps the first spelling.
void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (!IsHeaderName(name) || !IsHeaderValue(value)) {
        Log::Error("web request: refused a malformed header for " + _state->url);
        return;
    }
    auto& headers = _state->headers;
    auto it =
        std::find_if(headers.begin(), headers.end(), [&](auto& h) { return SameHeaderName(h.first, name); });
    if (it != headers.end()) {
        it->second = std::string(value);
    } else {
        headers.emplace_back(std::string(name), std::string(value));
    }
}

void WebRequest::SetTimeout(double seconds) {
    // Written as a negation so that NaN is turned away as well as zero and negatives; the earlier
    // setting then stays.
    if (!(seconds > 0)) return;
    // Capped at a day before the conversion, and at least 1 ms, since 0 means "not set" to Start:
    // 0.0001 s rounds to 0 and becomes 1.
    _state->timeoutMilliseconds = std::max(1L, std::lround(std::min(seconds, 86400.0) * 1000));
}

void WebRequest::SetDownload(DownloadKind kind) {
    _state->kind = kind;
}

void WebRequest::SetMaxBodyBytes(size_t bytes) {
    _state->maxBodyBytes = bytes;
}

void WebRequest::Start(WebRequestSystem& system) {
    auto& s = *_state;
    // A request runs once; a second Start changes nothing, and Send after Start just waits for the
    // same answer.
    if (s.started) return;
    s.started = true;
    HttpRequest request;
    request.url = s.url;
    request.method = s.method;
    request.body = s.body;
    if (s.timeoutMilliseconds > 0) request.timeoutMilliseconds = s.timeoutMilliseconds;
    // Each request stands alone: one that stalls must not hold up the next one to the same server.
    request.waitForMultiplex = false;
    // NOTE: libcurl sends custom headers to whatever host a redirect names, so a request that carries
    // headers of its caller (a session token) is never redirected; the redirect is its answer.
    if (!s.headers.empty()) request.maxRedirects = 0;
    for (const auto& [name, value] : s.headers) {
        // "Name:" alone would remove the header; "Name;" sends it empty.
        request.headers.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    // These headers go into request alone, not into s.headers, so a plain POST does not lose its
    // redirects by the rule above.
    if (s.method == HttpMethod::Post) {
        bool own = std::any_of(s.headers.begin(), s.headers.end(),
                               [](auto& h) { return SameHeaderName(h.first, "Content-Type"); });
        if (!own) request.headers.push_back("Content-Type: " + s.contentType);
        request.headers.push_back("Expect:");  // no 100-continue round trip before the body
    }
    std::weak_ptr<State> weak = _state;
    request.onData = [weak](const char* bytes, size_t size) {
        auto state = weak.lock();
        if (!state) return false;
        // Compares with the room left, which avoids overflow in a sum; the min keeps the
        // subtraction from wrapping if the limit was lowered below what has arrived. With a limit
        // of 100 and 90 received, 10 more bytes fit and 11 are refused.
        if (size > state->maxBodyBytes - std::min(state->maxBodyBytes, state->received.size())) {
            state->tooLarge = true;
            return false;
        }
        state->received.append(bytes, size);
        return true;
    };
    request.onDone = [weak](const HttpResult& result) {
        if (auto state = weak.lock()) state->Done(result);
    };
    s.http = system._http;
    // Start runs no callback itself, they come from Poll, so the id is stored before Done can
    // reset it.
    s.transfer = system._http->Start(std::move(request));
    // An id of 0 means that onDone will never come, so the request is finished here or its waiter
    // would wait forever.
    if (s.transfer == 0) s.Finish(Result::ConnectionError, "the request could not be started");
}

// Not a coroutine itself, so the request starts at the call, whenever the task is awaited.
Task<WebRequest::Result> WebRequest::Send(WebRequestSystem& system) {
    Start(system);
    return WaitFor(_state);
}

// Takes the state by value: the coroutine's frame owns a share, so the WebRequest may be moved
// while the task waits.
Task<WebRequest::Result> WebRequest::WaitFor(std::shared_ptr<State> state) {
    Completion<Result> done = state->done;
    co_return co_await done;
}

const std::string& WebRequest::url() const {
    return _state->url;
}
WebRequest::Result WebRequest::result() const {
    return _state->result;
}
bool WebRequest::isDone() const {
    return _state->result != Result::InProgress;
}
long WebRequest::responseCode() const {
    return _state->status;
}
const std::string& WebRequest::error() const {
    return _state->error;
}
// The same bytes as data(). They grow while the answer arrives and are final once isDone().
const std::string& WebRequest::text() const {
    return _state->received;
}
const std::string& WebRequest::data() const {
    return _state->received;
}
std::shared_ptr<Texture2D> WebRequest::texture() const {
    return _state->texture;
}
// Stays 0 until a picture has been decoded, as does the height.
int WebRequest::textureWidth() const {
    return _state->width;
}
int WebRequest::textureHeight() const {
    return _state->height;
}
std::shared_ptr<platform::AudioClip> WebRequest::audioClip() const {
    return _state->clip;
}
std::shared_ptr<platform::AssetBundle> WebRequest::assetBundle() const {
    return _state->bundle;
}

}  // namespace platform
