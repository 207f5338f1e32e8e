/*
 * Connects a component to the scheduler, which holds its coroutines and timers, and to Lifecycle,
 * which runs its callbacks. Both kinds of work are registered with the component as owner, so they
 * can be cancelled together. The game object sets _gameObject on attaching; until then the
 * component counts as inactive and cannot start coroutines.
 */
#include "platform/object/Component.h"

#include "platform/base/Log.h"
#include "platform/object/Lifecycle.h"
#include "platform/object/Transform.h"
#include "platform/object/TypeNames.h"

namespace platform {

Component::~Component() {
    // Work left behind would outlive its owner. The scheduler itself may be absent at this point,
    // hence the null check.
    if (auto* s = Scheduler::CurrentOrNull()) {
        s->StopOwner(this);
        s->CancelTimers(this);
    }
}

Transform* Component::transform() const {
    return _gameObject ? _gameObject->transform() : nullptr;
}

std::string_view Component::TypeName() const {
    // typeid of the object itself gives its most derived type, so subclasses need no override to
    // be named.
    const std::string* name = TypeNames::Find(typeid(*this));
    return name ? std::string_view(*name) : std::string_view("Component");
}

void Component::SetEnabled(bool enabled) {
    Lifecycle::SetEnabled(this, enabled);
}

bool Component::IsActiveAndEnabled() const {
    return _enabled && _gameObject && _gameObject->activeInHierarchy() && !_destroyed;
}

Scheduler::RootId Component::StartCoroutine(Coroutine routine, std::string label) {
    if (!_gameObject || !_gameObject->activeInHierarchy() || _destroyed) {
        Log::Warning("coroutine not started: object '" + (_gameObject ? _gameObject->name() : "") +
                     "' is inactive");
        return 0;
    }
    if (label.empty()) label = std::string(TypeName());
    return Scheduler::Current().Start(std::move(routine), this, std::move(label));
}

void Component::StopCoroutine(Scheduler::RootId id) {
    Scheduler::Current().Stop(id);
}

void Component::StopAllCoroutines() {
    if (auto* s = Scheduler::CurrentOrNull()) s->StopOwner(this);
}

// Unlike StartCoroutine this does not ask for an active object, and Lifecycle::Deactivate stops
// coroutines but not timers.
void Component::Invoke(std::string name, double delay, std::function<void()> fn, TimeKind kind) {
    Scheduler::Current().AddTimer(this, std::move(name), delay, -1, kind, std::move(fn));
}

void Component::InvokeRepeating(std::string name, double delay, double interval, std::function<void()> fn,
                                TimeKind kind) {
    // Invoke passes -1 for a timer without repeats, so a negative interval is raised to 0 here.
    Scheduler::Current().AddTimer(this, std::move(name), delay, std::max(0.0, interval), kind, std::move(fn));
}

bool Component::IsInvoking(std::string_view name) const {
    return Scheduler::Current().HasTimer(this, name);
}

void Component::CancelInvoke(std::string_view name) {
    Scheduler::Current().CancelTimer(this, name);
}

void Component::CancelInvoke() {
    Scheduler::Current().CancelTimers(this);
}

}  // namespace platform
