#pragma once
// A service owned beside the runtime (the web requests' network, the package system) that the frame loop
// polls once a frame, in its poll step, after the input back ends. It joins with Runtime::AddService.
namespace platform {

class FrameService {
  public:
    // Never blocks: it drives what is in flight and hands finished work to its callers.
    virtual void Poll() = 0;

  protected:
    FrameService() = default;
    ~FrameService() = default;
    FrameService(const FrameService&) = delete;
    FrameService& operator=(const FrameService&) = delete;
};

}  // namespace platform
