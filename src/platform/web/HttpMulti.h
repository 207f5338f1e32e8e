#pragma once
// A libcurl multi handle; the package system owns one and the web-request system another. Transfers are
// added when they may start and are driven by Poll, called once per frame from the frame loop's poll step:
// one curl_multi_perform and a drain of finished transfers, never a blocking wait. Every callback runs
// inside Poll, on the main thread.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/HttpFetcher.h"

namespace platform {

class HttpMulti : public HttpFetcher {
  public:
    // `caFile`: the certificate authorities its transfers trust, in place of the system's (a deployment
    // behind its own CA, or a test's); empty: the system's.
    explicit HttpMulti(std::string caFile = {});
    ~HttpMulti() override;
    HttpMulti(const HttpMulti&) = delete;
    HttpMulti& operator=(const HttpMulti&) = delete;

    // Adds the transfer to the multi handle now.
    TransferId Start(HttpRequest request) override;
    void Cancel(TransferId id) override;
    void Poll() override;
    WatchId AddPollWatch(std::function<void()> afterPoll) override;
    void RemovePollWatch(WatchId id) override;
    size_t ActiveCount() const { return _transfers.size(); }

  private:
    struct Transfer;
    static size_t WriteCallback(char* data, size_t size, size_t count, void* user);
    void Drive();

    std::string _caFile;
    void* _multi = nullptr;
    std::map<TransferId, std::unique_ptr<Transfer>> _transfers;
    WatchId _nextWatch = 1;
    std::vector<std::pair<WatchId, std::function<void()>>> _watches;
};

}  // namespace platform
