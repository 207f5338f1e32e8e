#pragma once
// What a component implements to hear that another collider began to overlap a collider of its object.
// Sent after the frame's trigger step, to every active and enabled component of each of the two objects.
namespace platform {

class Collider2D;

class ITriggerEnter2DHandler {
  public:
    virtual ~ITriggerEnter2DHandler() = default;
    // `other` is valid for this call only; keep a Ref to hold on to it.
    virtual void OnTriggerEnter2D(Collider2D* other) = 0;
};

}  // namespace platform
