#include "platform/web/HttpMulti.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/Log.h"

namespace platform {

struct HttpMulti::Transfer {
    // NOTE: the easy handle points into headers and request.body, so it is cleaned up first.
    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
    }

    TransferId id = 0;
    CURL* easy = nullptr;
    HttpRequest request;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool aborted = false;
};

namespace {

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

}  // namespace

HttpMulti::HttpMulti(std::string caFile) : _caFile(std::move(caFile)) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURLM* multi = curl_multi_init();
    if (multi) curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    _multi = multi;
}

HttpMulti::~HttpMulti() {
    for (auto& [id, t] : _transfers) {
        curl_multi_remove_handle(static_cast<CURLM*>(_multi), t->easy);
        curl_easy_cleanup(t->easy);
    }
    _transfers.clear();
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

size_t HttpMulti::WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    bool keep = true;
    try {  // nothing may unwind through libcurl
        keep = !t->request.onData || t->request.onData(data, bytes);
    } catch (...) {
        keep = false;
    }
    if (!keep) {
        t->aborted = true;
        return 0;
    }
    return bytes;
}

HttpMulti::TransferId HttpMulti::Start(HttpRequest request) {
    if (!_multi) {
        Log::Error("http: no multi handle");
        return 0;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        Log::Error("http: curl_easy_init failed");
        return 0;
    }
    auto t = std::make_unique<Transfer>();
    static TransferId nextId = 1;  // unique across multi handles, so a stale id never matches
    t->id = nextId++;
    t->easy = easy;
    t->request = std::move(request);
    curl_easy_setopt(easy, CURLOPT_URL, t->request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (t->request.maxRedirects > 0) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, t->request.maxRedirects);
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);  // an error answer's body never reaches onData
    if (t->request.stallSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t->request.stallSeconds));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t->request.stallSeconds));
    } else if (t->request.timeoutMilliseconds > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, t->request.timeoutMilliseconds);
    } else {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT,
                         static_cast<long>(t->request.timeoutSeconds > 0 ? t->request.timeoutSeconds : 60));
    }
    if (t->request.resumeFrom > 0)
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(t->request.resumeFrom));
    if (t->request.method == HttpMethod::Post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request.body.data());
    }
    for (const auto& line : t->request.headers) {
        curl_slist* grown = curl_slist_append(t->headers, line.c_str());
        if (!grown) {
            Log::Error("http: cannot build the request headers for " + t->request.url);
            curl_easy_cleanup(easy);
            return 0;
        }
        t->headers = grown;
    }
    if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, t->request.waitForMultiplex ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!_caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, _caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpMulti::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), easy) != CURLM_OK) {
        Log::Error("http: cannot add transfer for " + t->request.url);
        curl_easy_cleanup(easy);
        return 0;
    }
    TransferId id = t->id;
    _transfers.emplace(id, std::move(t));
    return id;
}

void HttpMulti::Cancel(TransferId id) {
    auto it = _transfers.find(id);
    if (it == _transfers.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(_multi), it->second->easy);
    curl_easy_cleanup(it->second->easy);
    _transfers.erase(it);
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
    Drive();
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

void HttpMulti::Drive() {
    if (!_multi || _transfers.empty()) return;
    auto* multi = static_cast<CURLM*>(_multi);
    int running = 0;
    curl_multi_perform(multi, &running);
    std::vector<std::pair<TransferId, CURLcode>> finished;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (t) finished.emplace_back(t->id, msg->data.result);
    }
    // Callbacks run after the drain, with the transfer gone, so they may start or cancel others.
    for (auto [id, code] : finished) {
        auto it = _transfers.find(id);
        if (it == _transfers.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        _transfers.erase(it);
        HttpResult result;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &result.status);
        long version = 0;
        curl_easy_getinfo(t->easy, CURLINFO_HTTP_VERSION, &version);
        result.httpMajor = version == CURL_HTTP_VERSION_2_0 ? 2
                           : version == CURL_HTTP_VERSION_3 ? 3
                           : version                        ? 1
                                                            : 0;
        result.failure = FailureOf(code);
        if (code == CURLE_HTTP_RETURNED_ERROR) {
            result.error = "HTTP status " + std::to_string(result.status);
        } else if (code != CURLE_OK) {
            // libcurl refuses a whole body where it asked for a range before any of it is handed on.
            result.rangeIgnored = code == CURLE_RANGE_ERROR;
            if (t->aborted) result.failure = HttpFailure::Aborted;
            result.error = t->aborted ? "transfer aborted"
                                      : (t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code));
        } else if (result.status != 200 && !(result.status == 206 && t->request.resumeFrom > 0)) {
            result.failure = HttpFailure::Status;
            result.error = "HTTP status " + std::to_string(result.status);
        } else {
            result.ok = true;
        }
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        if (!t->request.onDone) continue;
        try {
            t->request.onDone(result);
        } catch (const std::exception& e) {
            Log::Error(std::string("http: completion handler threw: ") + e.what());
        }
    }
}

}  // namespace platform
