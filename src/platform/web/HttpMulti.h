#pragma once
// A libcurl multi handle; the package system owns one and the web-request system another. Transfers are
// added when they may start and are driven by Poll, called once per frame from the frame loop's poll step:
// one curl_multi_perform and a drain of finished transfers, never a blocking wait. Every callback runs
// inside Poll, on the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Why a transfer did not end with status 200.
enum class HttpFailure {
    None,
    Connection,  // no connection, no secure channel, a time-out, or the answer broke off
    Status,      // an answer arrived with another status
    Aborted,     // onData refused the body
    Content,     // the answer arrived but its encoding could not be undone
};

struct HttpResult {
    bool ok = false;  // transport succeeded and the status was 200
    long status = 0;
    std::string error;
    HttpFailure failure = HttpFailure::None;
    // The protocol the answer came in: 1 for HTTP/1.x, 2 for HTTP/2; 0 when none arrived.
    int httpMajor = 0;
};

enum class HttpMethod { Get, Post };

struct HttpRequest {
    std::string url;
    int timeoutSeconds = 60;
    // When above zero, bounds the whole transfer in place of timeoutSeconds.
    long timeoutMilliseconds = 0;
    HttpMethod method = HttpMethod::Get;
    // The body of a POST.
    std::string body;
    // Request header lines, "Name: value".
    std::vector<std::string> headers;
    // At most this many redirects are followed; with 0 a redirect is the answer.
    long maxRedirects = 5;
    // Waits for a connection to the host that may turn out to multiplex rather than opening another; a
    // stalled HTTP/1.1 answer then holds up the host's later transfers until it ends.
    bool waitForMultiplex = true;
    // Receives the body as it arrives; returning false aborts the transfer.
    std::function<bool(const char* data, size_t size)> onData;
    std::function<void(const HttpResult&)> onDone;
};

class HttpMulti {
  public:
    using TransferId = uint64_t;

    HttpMulti();
    ~HttpMulti();
    HttpMulti(const HttpMulti&) = delete;
    HttpMulti& operator=(const HttpMulti&) = delete;

    // Adds the transfer to the multi handle now; 0 when it could not be set up (onDone is not called).
    TransferId Start(HttpRequest request);
    // Drops a running transfer without calling its onDone.
    void Cancel(TransferId id);
    void Poll();
    size_t ActiveCount() const { return _transfers.size(); }

    using WatchId = uint64_t;
    // Runs `afterPoll` at the end of every Poll, with or without transfers, until RemovePollWatch: for a
    // caller that gathers what one poll brought and hands it on in one piece.
    WatchId AddPollWatch(std::function<void()> afterPoll);
    void RemovePollWatch(WatchId id);

    // The certificate authorities every later transfer trusts, in place of the system's (a deployment
    // behind its own CA, or a test's); empty restores the system's.
    static void SetCaFile(std::string file);

  private:
    struct Transfer;
    static size_t WriteCallback(char* data, size_t size, size_t count, void* user);
    static std::string& CaFile();
    void Drive();

    void* _multi = nullptr;
    std::map<TransferId, std::unique_ptr<Transfer>> _transfers;
    WatchId _nextWatch = 1;
    std::vector<std::pair<WatchId, std::function<void()>>> _watches;
};

}  // namespace platform
