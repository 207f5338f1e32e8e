#include "platform/web/HttpMulti.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/runtime/FrameWake.h"
#include "platform/runtime/ThreadSlices.h"

namespace platform {

namespace {

// libcurl's receive buffer per transfer: large enough that a fast loopback answer takes few wake-ups.
constexpr long kReceiveBufferBytes = 100 * 1024;

HttpFailure FailureOf(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return HttpFailure::None;
        case CURLE_HTTP_RETURNED_ERROR:
            return HttpFailure::Status;
        case CURLE_BAD_CONTENT_ENCODING:
            return HttpFailure::Content;
        default:
            // Resolving, connecting, TLS, time-outs, broken or garbled answers: no usable answer arrived.
            return HttpFailure::Connection;
    }
}

int MajorOf(long version) {
    return version == CURL_HTTP_VERSION_2_0 ? 2 : version == CURL_HTTP_VERSION_3 ? 3 : version ? 1 : 0;
}

}  // namespace

struct HttpMulti::Transfer {
    ~Transfer() {
        // NOTE: the easy handle points into headers, url and body, so it goes first.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    // Set by Start before the network thread sees it, then read-only.
    HttpMulti* owner = nullptr;
    TransferId id = 0;
    std::string url;
    std::string body;
    bool rangeAsked = false;
    uint64_t queue = 0;
    curl_slist* headers = nullptr;
    // The caller's onChunkAnyThread: the body goes there from the network thread, never through Poll.
    std::function<bool(std::string&&)> intake;

    // Held while the intake runs, so that a Cancel returns only once no piece is being handed over.
    std::mutex intakeMutex;
    bool intakeClosed = false;  // guarded by intakeMutex

    // The network thread's from Start on (and the destructor's).
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    int64_t received = 0;
    bool holdsSlot = false;  // counts among its queue's running transfers
    bool refused = false;    // its intake said no

    // Guarded by owner->_mutex.
    std::string waiting;  // received, not yet taken by Poll
    bool ready = false;   // its id is in owner->_ready
    bool paused = false;
    bool dropped = false;  // cancelled or refused on the main thread: nothing more is kept
    bool inQueue = false;  // waits in its queue, not yet begun
    bool finished = false;
    bool aborted = false;  // ended by its intake's refusal
    CURLcode code = CURLE_OK;
    long status = 0;
    long version = 0;
    std::string error;
};

struct HttpMulti::Arrival {
    TransferId id = 0;
    std::string bytes;
    bool finished = false;
    bool aborted = false;  // the caller refused the bytes
    CURLcode code = CURLE_OK;
    long status = 0;
    long version = 0;
    std::string error;
};

HttpMulti::HttpMulti(std::string caFile, size_t maxWaitingBytes)
    : _caFile(std::move(caFile)), _maxWaitingBytes(maxWaitingBytes > 0 ? maxWaitingBytes : 1) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURLM* multi = curl_multi_init();
    if (multi) curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    _multi = multi;
}

HttpMulti::~HttpMulti() {
    if (_thread.joinable()) {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        Wake();
        _thread.join();
    }
    auto* multi = static_cast<CURLM*>(_multi);
    for (auto& [easy, t] : _running) {
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
    _running.clear();
    _queues.clear();
    _toAdd.clear();
    _toRemove.clear();
    _toResume.clear();
    _transfers.clear();
    if (multi) curl_multi_cleanup(multi);
}

size_t HttpMulti::WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (t->intake) return Intake(*t, data, bytes);
    HttpMulti* owner = t->owner;
    std::lock_guard lock(owner->_mutex);
    if (t->dropped) return 0;  // ends the transfer; nobody hears of it
    if (t->waiting.size() >= owner->_maxWaitingBytes) {
        t->paused = true;
        return CURL_WRITEFUNC_PAUSE;  // libcurl keeps these bytes and hands them over again on resuming
    }
    if (t->received == 0) {
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->status);
        curl_easy_getinfo(t->easy, CURLINFO_HTTP_VERSION, &t->version);
    }
    if (t->waiting.empty()) {
        // One allocation for what is left of the answer (as far as it says), not a growing copy.
        curl_off_t length = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        int64_t rest = length > 0 ? static_cast<int64_t>(length) - t->received : 0;
        if (rest > static_cast<int64_t>(bytes))
            t->waiting.reserve(
                static_cast<size_t>(std::min<int64_t>(rest, static_cast<int64_t>(owner->_maxWaitingBytes))));
    }
    t->waiting.append(data, bytes);
    t->received += static_cast<int64_t>(bytes);
    owner->MarkReady(*t);
    return bytes;
}

size_t HttpMulti::Intake(Transfer& t, const char* data, size_t bytes) {
    std::lock_guard lock(t.intakeMutex);
    if (t.intakeClosed) return 0;  // dropped: ends the transfer, and nobody hears of it
    bool keep = false;
    try {
        keep = t.intake(std::string(data, bytes));
    } catch (...) {
        keep = false;
    }
    if (!keep) {
        t.intakeClosed = true;
        t.refused = true;
        return 0;
    }
    t.received += static_cast<int64_t>(bytes);
    return bytes;
}

void HttpMulti::MarkReady(Transfer& t) {
    if (t.ready) return;
    t.ready = true;
    _ready.push_back(t.id);
}

void HttpMulti::MarkEnded(Transfer& t) {
    t.finished = true;
    MarkReady(t);
}

void HttpMulti::WakeFrameLoop() {
    // An end is what a waiting flow goes on with: the frame loop hands it on now, not a frame later. Bytes
    // alone wait for the next frame. NOTE: called without _mutex, which the woken main thread takes at once.
    FrameWake::Notify();
}

bool HttpMulti::StartThread() {
    if (_thread.joinable()) return true;
    try {
        _thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        Log::Error(std::string("http: cannot start the network thread: ") + e.what());
        return false;
    }
    return true;
}

void HttpMulti::Wake() {
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

HttpMulti::TransferId HttpMulti::Start(HttpRequest request) {
    if (!_multi) {
        Log::Error("http: no multi handle");
        return 0;
    }
    if (!StartThread()) return 0;
    CURL* easy = curl_easy_init();
    if (!easy) {
        Log::Error("http: curl_easy_init failed");
        return 0;
    }
    auto t = std::make_shared<Transfer>();
    static TransferId nextId = 1;  // unique across multi handles, so a stale id never matches
    t->owner = this;
    t->id = nextId++;
    t->easy = easy;
    t->url = std::move(request.url);
    t->body = std::move(request.body);
    t->rangeAsked = request.resumeFrom > 0;
    t->queue = request.queue;
    t->intake = std::move(request.onChunkAnyThread);
    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (request.maxRedirects > 0) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.maxRedirects);
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);  // an error answer's body never reaches onData
    if (request.stallSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallSeconds));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.stallSeconds));
    } else if (request.timeoutMilliseconds > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.timeoutMilliseconds);
    } else {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT,
                         static_cast<long>(request.timeoutSeconds > 0 ? request.timeoutSeconds : 60));
    }
    if (request.resumeFrom > 0)
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(request.resumeFrom));
    if (request.method == HttpMethod::Post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.data());
    }
    for (const auto& line : request.headers) {
        curl_slist* grown = curl_slist_append(t->headers, line.c_str());
        if (!grown) {
            Log::Error("http: cannot build the request headers for " + t->url);
            return 0;
        }
        t->headers = grown;
    }
    if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, request.waitForMultiplex ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!_caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, _caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpMulti::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);

    TransferId id = t->id;
    _transfers.emplace(
        id, Entry{t, std::move(request.onData), std::move(request.onChunk), std::move(request.onDone)});
    bool wake = false;
    {
        std::lock_guard lock(_mutex);
        // Transfers that wait already have woken the thread, which takes them all at once.
        wake = _toAdd.empty();
        _toAdd.push_back(std::move(t));
    }
    if (wake && _held > 0) {
        _wakeHeld = true;
    } else if (wake) {
        Wake();
    }
    return id;
}

void HttpMulti::ReleaseStarts() {
    if (_held > 0 && --_held == 0 && _wakeHeld) {
        _wakeHeld = false;
        Wake();
    }
}

void HttpMulti::Drop(const std::shared_ptr<Transfer>& transfer) {
    if (transfer->intake) {
        // Waits for a piece being handed over right now; none follows.
        std::lock_guard lock(transfer->intakeMutex);
        transfer->intakeClosed = true;
    }
    {
        std::lock_guard lock(_mutex);
        transfer->dropped = true;
        transfer->waiting = {};
        _toRemove.push_back(transfer);
    }
    Wake();
}

void HttpMulti::Cancel(TransferId id) {
    auto it = _transfers.find(id);
    if (it == _transfers.end()) return;
    Entry entry = std::move(it->second);
    _transfers.erase(it);
    Drop(entry.transfer);
}

HttpMulti::QueueId HttpMulti::AddQueue(int parallel) {
    std::lock_guard lock(_mutex);
    QueueId id = _nextQueue++;
    _queues[id].parallel = parallel < 1 ? 1 : parallel;
    return id;
}

void HttpMulti::RemoveQueue(QueueId id) {
    std::lock_guard lock(_mutex);
    auto it = _queues.find(id);
    if (it == _queues.end()) return;
    it->second.removed = true;
    if (it->second.running == 0 && it->second.waiting.empty()) _queues.erase(it);
}

void HttpMulti::Begin(const std::shared_ptr<Transfer>& t) {
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), t->easy) == CURLM_OK) {
        _running.emplace(t->easy, t);
        _begun = true;
        return;
    }
    {
        std::lock_guard lock(_mutex);
        t->code = CURLE_FAILED_INIT;
        t->error = "cannot add the transfer for " + t->url;
        MarkEnded(*t);
    }
    WakeFrameLoop();
    if (t->holdsSlot) {
        t->holdsSlot = false;
        FreeSlot(t->queue);
    }
}

void HttpMulti::FreeSlot(uint64_t queue) {
    std::shared_ptr<Transfer> next;
    {
        std::lock_guard lock(_mutex);
        auto it = _queues.find(queue);
        if (it == _queues.end()) return;
        Queue& q = it->second;
        --q.running;
        while (!next && !q.waiting.empty()) {
            std::shared_ptr<Transfer> t = std::move(q.waiting.front());
            q.waiting.pop_front();
            t->inQueue = false;
            if (t->dropped) continue;
            ++q.running;
            t->holdsSlot = true;
            next = std::move(t);
        }
        if (!next && q.removed && q.running == 0 && q.waiting.empty()) _queues.erase(it);
    }
    if (next) Begin(next);
}

HttpMulti::WatchId HttpMulti::AddPollWatch(std::function<void()> afterPoll) {
    WatchId id = _nextWatch++;
    _watches.emplace_back(id, std::move(afterPoll));
    return id;
}

void HttpMulti::RemovePollWatch(WatchId id) {
    std::erase_if(_watches, [id](const auto& w) { return w.first == id; });
}

void HttpMulti::Poll() {
    Deliver();
    // A watch may remove itself or another one: each runs only while it is still there.
    std::vector<WatchId> ids;
    for (const auto& w : _watches)
        ids.push_back(w.first);
    for (WatchId id : ids) {
        auto it =
            std::find_if(_watches.begin(), _watches.end(), [id](const auto& w) { return w.first == id; });
        if (it == _watches.end()) continue;
        auto afterPoll = it->second;
        afterPoll();
    }
}

void HttpMulti::Deliver() {
    if (_transfers.empty()) return;
    std::vector<Arrival> arrivals;
    bool resume = false;
    {
        std::lock_guard lock(_mutex);
        arrivals.reserve(_ready.size());
        for (TransferId id : _ready) {
            auto it = _transfers.find(id);
            if (it == _transfers.end()) continue;
            Transfer& t = *it->second.transfer;
            t.ready = false;
            Arrival a;
            a.id = id;
            a.bytes.swap(t.waiting);
            a.finished = t.finished;
            a.aborted = t.aborted;
            a.code = t.code;
            a.status = t.status;
            a.version = t.version;
            a.error = t.error;
            if (t.paused && !t.finished) {
                _toResume.push_back(it->second.transfer);
                resume = true;
            }
            arrivals.push_back(std::move(a));
        }
        _ready.clear();
    }
    if (resume) Wake();

    // The bytes first, then the ends, as one curl_multi_perform and the drain after it would; callbacks
    // may start or cancel transfers, so each looks its transfer up again.
    for (Arrival& a : arrivals) {
        if (a.bytes.empty()) continue;
        auto it = _transfers.find(a.id);
        if (it == _transfers.end()) continue;
        Entry& entry = it->second;
        bool keep = true;
        try {  // a refusal or a throw ends the transfer, as a refusal inside libcurl's callback did
            if (entry.onChunk) {
                keep = entry.onChunk(std::move(a.bytes));
            } else if (entry.onData) {
                keep = entry.onData(a.bytes.data(), a.bytes.size());
            }
        } catch (...) {
            keep = false;
        }
        a.bytes = {};
        if (keep) continue;
        // The entry may have gone inside the callback.
        it = _transfers.find(a.id);
        if (it == _transfers.end()) continue;
        Drop(it->second.transfer);
        a.finished = true;
        a.aborted = true;
        a.code = CURLE_WRITE_ERROR;
        a.error = "transfer aborted";
    }
    for (const Arrival& a : arrivals) {
        if (!a.finished) continue;
        auto it = _transfers.find(a.id);
        if (it == _transfers.end()) continue;
        Entry entry = std::move(it->second);
        _transfers.erase(it);
        HttpResult result;
        result.status = a.status;
        result.httpMajor = MajorOf(a.version);
        result.failure = FailureOf(a.code);
        if (a.code == CURLE_HTTP_RETURNED_ERROR) {
            result.error = "HTTP status " + std::to_string(result.status);
        } else if (a.code != CURLE_OK) {
            // libcurl refuses a whole body where it asked for a range before any of it is handed on.
            result.rangeIgnored = a.code == CURLE_RANGE_ERROR;
            if (a.aborted) result.failure = HttpFailure::Aborted;
            result.error = a.error;
        } else if (result.status != 200 && !(result.status == 206 && entry.transfer->rangeAsked)) {
            result.failure = HttpFailure::Status;
            result.error = "HTTP status " + std::to_string(result.status);
        } else {
            result.ok = true;
        }
        if (!entry.onDone) continue;
        try {
            entry.onDone(result);
        } catch (const std::exception& e) {
            Log::Error(std::string("http: completion handler threw: ") + e.what());
        }
    }
}

void HttpMulti::Run() {
    // Its work is short and the main thread waits for it: it runs as soon as it wakes.
    PreferShortSlices();
    auto* multi = static_cast<CURLM*>(_multi);
    std::vector<std::shared_ptr<Transfer>> add;
    std::vector<std::shared_ptr<Transfer>> remove;
    std::vector<std::shared_ptr<Transfer>> resume;
    std::vector<std::pair<CURL*, CURLcode>> done;
    for (;;) {
        {
            std::lock_guard lock(_mutex);
            if (_stop) return;
            add.swap(_toAdd);
            remove.swap(_toRemove);
            resume.swap(_toResume);
        }
        // Adds before removes: a transfer cancelled right after its start comes in both of one batch.
        for (auto& t : add) {
            {
                std::lock_guard lock(_mutex);
                auto q = t->queue ? _queues.find(t->queue) : _queues.end();
                if (q != _queues.end() && !q->second.removed) {
                    if (q->second.running >= q->second.parallel) {
                        q->second.waiting.push_back(t);
                        t->inQueue = true;
                        continue;
                    }
                    ++q->second.running;
                    t->holdsSlot = true;
                }
            }
            Begin(t);
        }
        for (auto& t : remove) {
            {
                std::lock_guard lock(_mutex);
                if (t->inQueue) {
                    auto q = _queues.find(t->queue);
                    if (q != _queues.end()) std::erase(q->second.waiting, t);
                    t->inQueue = false;
                    continue;
                }
            }
            if (!t->easy || _running.erase(t->easy) == 0) continue;
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
            if (t->holdsSlot) {
                t->holdsSlot = false;
                FreeSlot(t->queue);
            }
        }
        for (auto& t : resume) {
            if (!t->easy || !_running.count(t->easy)) continue;
            {
                std::lock_guard lock(_mutex);
                t->paused = false;
            }
            // NOTE: may run the write callback at once, which takes _mutex.
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
        add.clear();
        remove.clear();
        resume.clear();

        int running = 0;
        _begun = false;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE) done.emplace_back(msg->easy_handle, msg->data.result);
        for (auto [easy, code] : done) {
            auto it = _running.find(easy);
            if (it == _running.end()) continue;
            std::shared_ptr<Transfer> t = std::move(it->second);
            _running.erase(it);
            long status = 0;
            long version = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
            std::string error;
            if (t->refused)
                error = "transfer aborted";
            else if (code != CURLE_OK && code != CURLE_HTTP_RETURNED_ERROR)
                error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            t->easy = nullptr;
            bool ended = false;
            {
                std::lock_guard lock(_mutex);
                ended = !t->dropped;
                if (ended) {
                    t->aborted = t->refused;
                    t->code = t->refused ? CURLE_WRITE_ERROR : code;
                    t->status = status;
                    t->version = version;
                    t->error = std::move(error);
                    MarkEnded(*t);
                }
            }
            if (ended) WakeFrameLoop();
            // The queue's next transfer begins now, not a frame later.
            if (t->holdsSlot) {
                t->holdsSlot = false;
                FreeSlot(t->queue);
            }
        }
        done.clear();
        // A transfer begun since the last perform is driven at once.
        if (_begun) continue;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace platform
