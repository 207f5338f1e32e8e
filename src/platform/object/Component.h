#pragma once
// Behaviour attached to a game object. The runtime calls, in this order: Awake when the component first
// lives in an active object, OnEnable each time it becomes active and enabled, Start once before its
// first Update, Update every frame while active and enabled, OnDisable when it stops being so, and
// OnDestroy when it is destroyed (only if Awake ran).
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/JsonFwd.h"
#include "platform/base/Object.h"
#include "platform/base/Ref.h"
#include "platform/time/Scheduler.h"
#include "platform/time/Task.h"

namespace platform {

class GameObject;
class Transform;

class Component : public Object {
  public:
    ~Component() override;

    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    // The registered type name (as in scene files).
    virtual std::string_view TypeName() const;

    template <class T>
    T* GetComponent() const;

    // Timed sequences: started now, stopped when this component is destroyed or its object deactivated.
    Scheduler::RootId StartCoroutine(Coroutine routine, std::string label = "");
    void StopCoroutine(Scheduler::RootId id);
    void StopAllCoroutines();

    // Named timers in scaled time (or real time), cancelled with this component.
    void Invoke(std::string name, double delay, std::function<void()> fn, TimeKind kind = TimeKind::Scaled);
    void InvokeRepeating(std::string name, double delay, double interval, std::function<void()> fn,
                         TimeKind kind = TimeKind::Scaled);
    bool IsInvoking(std::string_view name) const;
    void CancelInvoke(std::string_view name);
    void CancelInvoke();

    // What the automation driver shows of a control behind a reference (text, on state, value...), and a
    // user-like change of it (fires the control's value-changed event). False: not such a control.
    virtual void DescribeForAutomation(Json& out) const { (void)out; }
    virtual bool SetFromAutomation(const Json& value) {
        (void)value;
        return false;
    }

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class GameObject;
    friend class Runtime;
    friend class Lifecycle;

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    bool _startQueued = false;
    bool _started = false;
    bool _destroyed = false;
};

}  // namespace platform

#include "platform/object/GameObject.h"

namespace platform {
template <class T>
T* Component::GetComponent() const {
    return _gameObject ? _gameObject->GetComponent<T>() : nullptr;
}
}  // namespace platform
