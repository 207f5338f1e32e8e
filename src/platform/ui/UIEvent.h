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
#include "platform/scene/ComponentRegistry.h"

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

template <class... Args>
struct Codec<UIEvent<Args...>> {
    static Json Save(const UIEvent<Args...>& e, FieldContext& ctx) {
        Json out = Json::array();
        for (auto& b : e.bindings()) {
            Json j = Json::object();
            j["target"] = ctx.SaveReference(b.target.Get(), nullptr);
            j["component"] = b.component;
            j["handler"] = b.handler;
            j["args"] = b.args;
            out.push_back(std::move(j));
        }
        return out;
    }
    static void Load(const Json& j, UIEvent<Args...>& e, FieldContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected a list of bindings");
            return;
        }
        e.bindings().clear();
        for (auto& item : j) {
            if (!item.is_object() || !item.contains("handler") || !item["handler"].is_string() ||
                !item.contains("component") || !item["component"].is_string()) {
                ctx.Error("a binding needs \"target\", \"component\" and \"handler\"");
                continue;
            }
            EventBinding b;
            b.component = item["component"].get<std::string>();
            b.handler = item["handler"].get<std::string>();
            if (auto it = item.find("args"); it != item.end() && it->is_array()) {
                for (auto& a : *it)
                    b.args.push_back(a);
            }
            const ComponentTypeInfo* info = ComponentRegistry::Find(b.component);
            if (!info) {
                ctx.Error("binding names unknown component type '" + b.component + "'");
                continue;
            }
            auto h = info->handlers.find(b.handler);
            if (h == info->handlers.end()) {
                ctx.Error("binding names unknown handler '" + b.component + "." + b.handler + "'");
                continue;
            }
            if (h->second.arity != b.args.size()) {
                ctx.Error("handler '" + b.handler + "' takes " + std::to_string(h->second.arity) +
                          " argument(s)");
                continue;
            }
            GameObject* target = ctx.LoadReference(item.value("target", Json()));
            if (!target) {
                ctx.Error("binding of '" + b.handler + "' has no target");
                continue;
            }
            b.target = Ref<GameObject>(target);
            e.bindings().push_back(std::move(b));
        }
    }
};

}  // namespace platform
