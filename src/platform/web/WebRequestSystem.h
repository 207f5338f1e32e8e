#pragma once
// The network of the app's web requests: one libcurl multi handle of their own, apart from the package
// system's, so neither one's transfers wait behind the other's connections. Owned beside the runtime, which
// polls it (Runtime::AddService); a request is sent through it with `request.Send(system)`.
#include <memory>
#include <string>

#include "platform/runtime/FrameService.h"

namespace platform {

class HttpMulti;

class WebRequestSystem : public FrameService {
  public:
    // `caFile`: the certificate authorities its requests trust in place of the system's; empty: the system's.
    explicit WebRequestSystem(std::string caFile = {});
    // Drops every request still in flight; none of them completes.
    ~WebRequestSystem();

    void Poll() override;

  private:
    friend class WebRequest;
    // NOTE: requests hold it weakly, so one that outlives the system finds it gone instead of dangling.
    std::shared_ptr<HttpMulti> _http;
};

}  // namespace platform
