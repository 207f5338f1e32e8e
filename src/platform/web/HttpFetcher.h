#pragma once
// What starts HTTP transfers and hands their bytes and results to callbacks on the main thread, from its
// Poll in the frame loop. HttpMulti is the real one (libcurl); tests answer from a table of their own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Why a transfer did not end with status 200.
enum class HttpFailure {
    None,
    Connection,  // no connection, no secure channel, a time-out, or the answer broke off
    Status,      // an answer arrived with another status
    Aborted,     // onData, onChunk or onChunkAnyThread refused the body
    Content,     // the answer arrived but its encoding could not be undone
};

struct HttpResult {
    bool ok = false;  // transport succeeded and the status was 200
    long status = 0;
    std::string error;
    HttpFailure failure = HttpFailure::None;
    // The protocol the answer came in: 1 for HTTP/1.x, 2 for HTTP/2; 0 when none arrived.
    int httpMajor = 0;
    // A request with resumeFrom got the whole body (status 200) instead of the range: nothing was kept.
    bool rangeIgnored = false;
};

enum class HttpMethod { Get, Post };

struct HttpRequest {
    std::string url;
    int timeoutSeconds = 60;
    // When above zero, bounds the whole transfer in place of timeoutSeconds.
    long timeoutMilliseconds = 0;
    // When above zero, the transfer ends only when no byte has arrived for this long (and connecting takes
    // at most this long), however long it runs in all; in place of both limits above.
    int stallSeconds = 0;
    // When above zero, asks for the body from this byte on (a range request); a 206 answer is then a
    // success, and its body starts at that byte.
    int64_t resumeFrom = 0;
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
    // A queue of the fetcher's (AddQueue) or 0: the transfers of one queue run at most its `parallel` at
    // once, in the order they were started.
    uint64_t queue = 0;
    // Receives the body as it arrives; returning false aborts the transfer.
    std::function<bool(const char* data, size_t size)> onData;
    // In place of onData: receives the body in pieces that it may keep (move away), so a caller that hands
    // the bytes on (to a file writer) copies nothing; returning false aborts the transfer.
    std::function<bool(std::string&& bytes)> onChunk;
    // In place of both, for a platform back end that hands the body to threads of its own (the package
    // downloader's file writer): receives the pieces on whatever thread reads them (HttpMulti's network
    // thread), so it may touch only what is safe from any thread, and nothing of the app's runs in it.
    // Returning false aborts the transfer. Every piece has been handed over before onDone runs, and none is
    // once Cancel has returned.
    std::function<bool(std::string&& bytes)> onChunkAnyThread;
    std::function<void(const HttpResult&)> onDone;
};

class HttpFetcher {
  public:
    using TransferId = uint64_t;
    using WatchId = uint64_t;
    using QueueId = uint64_t;

    virtual ~HttpFetcher() = default;

    // Starts the transfer now; 0 when it could not be set up (onDone is not called).
    virtual TransferId Start(HttpRequest request) = 0;
    // Drops a running transfer without calling its onDone.
    virtual void Cancel(TransferId id) = 0;
    // A queue that runs at most `parallel` of its transfers at once. The others wait in the fetcher, not yet
    // begun (no time-out of theirs runs), and the next one begins the moment one of the queue ends, without
    // waiting for the next Poll. A waiting transfer counts as started: Cancel drops it.
    virtual QueueId AddQueue(int parallel) = 0;
    // The queue goes once its transfers have ended; later transfers of it run unqueued.
    virtual void RemoveQueue(QueueId id) = 0;
    // Drives the transfers without blocking; every callback runs inside it.
    virtual void Poll() = 0;
    // Runs `afterPoll` at the end of every Poll, with or without transfers, until RemovePollWatch: for a
    // caller that gathers what one poll brought and hands it on in one piece.
    virtual WatchId AddPollWatch(std::function<void()> afterPoll) = 0;
    virtual void RemovePollWatch(WatchId id) = 0;
    // Transfers started between HoldStarts and ReleaseStarts (nested: the outermost pair) are handed to the
    // network together at the release, so requests that are waited for side by side go out at the same
    // moment instead of one waking the network and the next one waiting for it to look again.
    virtual void HoldStarts() {}
    virtual void ReleaseStarts() {}
};

// Holds a fetcher's starts for as long as it lives.
class HeldStarts {
  public:
    explicit HeldStarts(HttpFetcher& http) : _http(http) { _http.HoldStarts(); }
    ~HeldStarts() { _http.ReleaseStarts(); }
    HeldStarts(const HeldStarts&) = delete;
    HeldStarts& operator=(const HeldStarts&) = delete;

  private:
    HttpFetcher& _http;
};

}  // namespace platform
