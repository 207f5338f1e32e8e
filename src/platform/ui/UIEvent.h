#pragma once
// An event of a UI control (a click, a new value). Listeners come from code, and bindings from scene
// files: a target object, a component type on it, a registered handler, and fixed arguments, where the
// argument "$value" stands for the event's value.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/reflect/Reflect.h"

namespace platform {

struct EventBinding {
    Ref<GameObject> target;
    std::string component;
    std::string handler;
    std::vector<Json> args;
};

// Calls a binding's handler with its arguments ("$value" replaced by `value`). Errors are logged.
void InvokeBinding(const EventBinding& binding, const Json* value);

template <class... Args>
class UIEvent {
  public:
    void AddListener(std::function<void(Args...)> fn) { _listeners.push_back(std::move(fn)); }
    void RemoveAllListeners() { _listeners.clear(); }
    std::vector<EventBinding>& bindings() { return _bindings; }
    const std::vector<EventBinding>& bindings() const { return _bindings; }

    void Invoke(Args... args) {
        // Copies: a handler may change the listeners or destroy the control.
        auto listeners = _listeners;
        auto bindings = _bindings;
        for (auto& fn : listeners)
            fn(args...);
        if constexpr (sizeof...(Args) == 0) {
            for (auto& b : bindings)
                InvokeBinding(b, nullptr);
        } else {
            Json value = ToJson(std::get<0>(std::forward_as_tuple(args...)));
            for (auto& b : bindings)
                InvokeBinding(b, &value);
        }
    }

  private:
    template <class T>
    static Json ToJson(const T& v) {
        FieldContext ctx;
        return Codec<std::decay_t<T>>::Save(v, ctx);
    }
    std::vector<std::function<void(Args...)>> _listeners;
    std::vector<EventBinding> _bindings;
};

// A UI event's bindings in files, for every event type alike.
Json SaveBindings(const std::vector<EventBinding>& bindings, FieldContext& ctx);
void LoadBindings(const Json& in, std::vector<EventBinding>& bindings, FieldContext& ctx);

template <class... Args>
struct Codec<UIEvent<Args...>> {
    static Json Save(const UIEvent<Args...>& e, FieldContext& ctx) { return SaveBindings(e.bindings(), ctx); }
    static void Load(const Json& j, UIEvent<Args...>& e, FieldContext& ctx) {
        LoadBindings(j, e.bindings(), ctx);
    }
};

}  // namespace platform
