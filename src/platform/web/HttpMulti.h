#pragma once
// A libcurl multi handle with a network thread of its own; the package system owns one and the web-request
// system another. The thread starts with the first transfer, waits in curl_multi_poll for the sockets, and
// is woken (curl_multi_wakeup) whenever the main thread adds, cancels or resumes a transfer, so a reply is
// read the moment it arrives and the frame rate never paces the network. It keeps each transfer's received
// bytes in a buffer of the transfer's own, or hands them at once to the transfer's onChunkAnyThread (the
// platform's own data paths, such as the package downloader's file writer). Poll, called once per frame
// from the frame loop's poll step, takes those buffers and the finished transfers and runs every callback
// of the caller's, on the main thread; it never waits for the network. A transfer's end also wakes a frame
// loop that waits for its next frame (FrameWake), which polls at once.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/web/HttpFetcher.h"

namespace platform {

class HttpMulti : public HttpFetcher {
  public:
    // A transfer whose received bytes wait this long for Poll (a main thread that stalls) is paused until
    // Poll takes them, so the network never fills the memory behind a stalled frame.
    static constexpr size_t kDefaultMaxWaitingBytes = 8u << 20;

    // `caFile`: the certificate authorities its transfers trust, in place of the system's (a deployment
    // behind its own CA, or a test's); empty: the system's.
    explicit HttpMulti(std::string caFile = {}, size_t maxWaitingBytes = kDefaultMaxWaitingBytes);
    // Stops and joins the network thread; the transfers still in flight are dropped without a callback.
    ~HttpMulti() override;
    HttpMulti(const HttpMulti&) = delete;
    HttpMulti& operator=(const HttpMulti&) = delete;

    // Hands the transfer to the network thread, which adds it to the multi handle at once.
    TransferId Start(HttpRequest request) override;
    // From its return on, none of the transfer's callbacks runs.
    void Cancel(TransferId id) override;
    QueueId AddQueue(int parallel) override;
    void RemoveQueue(QueueId id) override;
    void Poll() override;
    WatchId AddPollWatch(std::function<void()> afterPoll) override;
    void RemovePollWatch(WatchId id) override;
    void HoldStarts() override { ++_held; }
    void ReleaseStarts() override;
    size_t ActiveCount() const { return _transfers.size(); }

  private:
    // Shared with the network thread; its fields say which side may touch them.
    struct Transfer;
    // Main thread: a transfer in flight and the callbacks its caller gave.
    struct Entry {
        std::shared_ptr<Transfer> transfer;
        std::function<bool(const char*, size_t)> onData;
        std::function<bool(std::string&&)> onChunk;
        std::function<void(const HttpResult&)> onDone;
    };
    // What one Poll takes of a transfer.
    struct Arrival;
    struct Queue {
        int parallel = 1;
        int running = 0;
        bool removed = false;
        std::deque<std::shared_ptr<Transfer>> waiting;  // in the order they were started
    };

    static size_t WriteCallback(char* data, size_t size, size_t count, void* user);
    // Network thread: hands received bytes to the transfer's onChunkAnyThread.
    static size_t Intake(Transfer& transfer, const char* data, size_t bytes);
    void Run();
    bool StartThread();
    void Wake();
    // Main thread: tells the network thread to drop the transfer; nothing more of it arrives.
    void Drop(const std::shared_ptr<Transfer>& transfer);
    void Deliver();
    // Network thread, with _mutex held: the transfer has something for the next Poll.
    void MarkReady(Transfer& transfer);
    // Network thread, with _mutex held: the transfer has ended; WakeFrameLoop follows, once _mutex is free.
    void MarkEnded(Transfer& transfer);
    // Network thread: wakes a frame loop that waits for its next frame (FrameWake), to take what has ended.
    static void WakeFrameLoop();
    // Network thread: adds the transfer to the multi handle, or ends it at once when that fails.
    void Begin(const std::shared_ptr<Transfer>& transfer);
    // Network thread: a transfer of `queue` has ended or was dropped; begins the next waiting one.
    void FreeSlot(uint64_t queue);

    std::string _caFile;
    size_t _maxWaitingBytes;
    void* _multi = nullptr;

    // Main thread.
    std::map<TransferId, Entry> _transfers;
    WatchId _nextWatch = 1;
    std::vector<std::pair<WatchId, std::function<void()>>> _watches;
    std::thread _thread;
    // HoldStarts depth, and whether a start waits for the network thread's wake at the release.
    int _held = 0;
    bool _wakeHeld = false;

    // Network thread (and the destructor, once it has joined): the transfers in the multi handle, and
    // whether one was added since the last curl_multi_perform.
    std::map<void*, std::shared_ptr<Transfer>> _running;
    bool _begun = false;

    // Guarded by _mutex: what the main thread asks of the network thread, and what it has for the main
    // thread (the ids of transfers with bytes or an end since the last Poll).
    std::mutex _mutex;
    std::vector<std::shared_ptr<Transfer>> _toAdd;
    std::vector<std::shared_ptr<Transfer>> _toRemove;
    std::vector<std::shared_ptr<Transfer>> _toResume;
    std::vector<TransferId> _ready;
    std::map<QueueId, Queue> _queues;
    QueueId _nextQueue = 1;
    bool _stop = false;
};

}  // namespace platform
