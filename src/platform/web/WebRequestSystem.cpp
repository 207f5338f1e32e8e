#include "platform/web/WebRequestSystem.h"

#include "platform/web/HttpMulti.h"

namespace platform {

WebRequestSystem::WebRequestSystem() : _http(std::make_shared<HttpMulti>()) {}

WebRequestSystem::~WebRequestSystem() = default;

void WebRequestSystem::Poll() {
    _http->Poll();
}

}  // namespace platform
