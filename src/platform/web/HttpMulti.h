#pragma once
// The package system's one libcurl multi handle. Transfers are added when they may start and are driven
// by Poll, called once per frame from the frame loop's poll step: one curl_multi_perform and a drain of
// finished transfers, never a blocking wait. Every callback runs inside Poll, on the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

struct HttpResult {
    bool ok = false;  // transport succeeded and the status was 200
    long status = 0;
    std::string error;
};

struct HttpRequest {
    std::string url;
    int timeoutSeconds = 60;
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

  private:
    struct Transfer;
    static size_t WriteCallback(char* data, size_t size, size_t count, void* user);

    void* _multi = nullptr;
    std::map<TransferId, std::unique_ptr<Transfer>> _transfers;
};

}  // namespace platform
