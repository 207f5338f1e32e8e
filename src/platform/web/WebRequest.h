#pragma once
// One HTTP(S) request of the app: GET or POST with headers and a body, a time-out for the whole request,
// and the answer as text, bytes or a decoded texture, MPEG audio clip or asset bundle. Requests are sent
// through a WebRequestSystem, whose multi handle the frame loop's poll step drives without blocking;
// `co_await request.Send(system)` resumes on the main thread in the frame the request finished.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/TextAsset.h"
#include "platform/time/Task.h"

namespace platform {

class WebRequestSystem;

class WebRequest {
  public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
    // What a successful answer's body is decoded as; a body that does not decode is a data processing error.
    enum class DownloadKind { Buffer, Texture, AudioClip, AssetBundle };

    static constexpr size_t DefaultMaxBodyBytes = 64u << 20;

    static WebRequest Get(std::string url);
    // A POST of `body` (sent as it is, UTF-8 for text) with the given content type.
    static WebRequest Post(std::string url, std::string body, std::string_view contentType);
    // A POST of the fields url-encoded, as "application/x-www-form-urlencoded".
    static WebRequest PostForm(std::string url, const std::map<std::string, std::string>& fields);

    WebRequest(WebRequest&&) noexcept;
    WebRequest& operator=(WebRequest&&) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    // A request still in flight is dropped.
    ~WebRequest();

    // Adds or replaces a header. A name that is not an HTTP token, or a value with a line break, would
    // let the text write further headers: such a header is refused (logged without its value).
    void SetRequestHeader(std::string_view name, std::string_view value);
    // Bounds the whole request, from Send to the last byte.
    void SetTimeout(double seconds);
    void SetDownload(DownloadKind kind);
    // A body longer than this is a data processing error.
    void SetMaxBodyBytes(size_t bytes);

    // Sends the request through `system` (once; later calls only wait) and completes with its result. A
    // request dropped while in flight, or whose system is gone, never completes.
    Task<Result> Send(WebRequestSystem& system);

    const std::string& url() const;
    Result result() const;
    bool isDone() const;
    // The HTTP status of the answer; 0 when none arrived.
    long responseCode() const;
    // What went wrong, for the log; empty on success.
    const std::string& error() const;
    // The body of a successful answer, empty otherwise; text() is the same bytes, read as UTF-8.
    const std::string& text() const;
    const std::string& data() const;
    // The decoded answer of the download kind; null for other kinds and on failure.
    std::shared_ptr<Texture2D> texture() const;
    int textureWidth() const;
    int textureHeight() const;
    std::shared_ptr<platform::AudioClip> audioClip() const;
    std::shared_ptr<platform::AssetBundle> assetBundle() const;

  private:
    struct State;
    explicit WebRequest(std::string url);
    void Start(WebRequestSystem& system);
    static Task<Result> WaitFor(std::shared_ptr<State> state);

    std::shared_ptr<State> _state;
};

}  // namespace platform
