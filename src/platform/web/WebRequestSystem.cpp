/*
 * Creates the HttpMulti from the certificate file name and passes every Poll call on to it.
 */
#include "platform/web/WebRequestSystem.h"

#include "platform/web/HttpMulti.h"

namespace platform {

WebRequestSystem::WebRequestSystem(std::string caFile)
    : _http(std::make_shared<HttpMulti>(std::move(caFile))) {}

WebRequestSystem::~WebRequestSystem() = default;

void WebRequestSystem::Poll() {
    _http->Poll();
}

}  // namespace platform
