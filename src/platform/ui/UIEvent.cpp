/*
 * Turns event bindings into handler calls and converts them to and from JSON. LoadBindings checks
 * each entry against the component registry and keeps it only if the component, handler, argument
 * count and target all hold; a bad entry is reported and skipped without stopping the rest.
 * InvokeBinding looks the component and handler up again by name at each call, because a binding
 * stores only names, arguments and a reference to the target object.
 */
#include "platform/ui/UIEvent.h"

#include "platform/runtime/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {
namespace {

// Arguments of bindings name objects by their path in the loaded scenes.
class BindingArgs : public FieldContext {
  public:
    bool SupportsReferences() const override { return true; }
    // A null reference is a valid empty one and reports nothing; a value that is not a string, or
    // a path that finds no object, gives nullptr with an error.
    GameObject* LoadReference(const Json& value) override {
        if (value.is_null()) return nullptr;
        if (!value.is_string()) {
            Error("expected an object path");
            return nullptr;
        }
        GameObject* o = Runtime::Get().scenes().FindByPath(value.get<std::string>());
        if (!o) Error("no object at path '" + value.get<std::string>() + "'");
        return o;
    }
};

}  // namespace

void InvokeBinding(const EventBinding& binding, const Json* value) {
    GameObject* target = binding.target.Get();
    if (!target) return;  // the target is gone: nothing to call
    const ComponentTypeInfo* info = ComponentRegistry::Find(binding.component);
    // Unknown types, and unknown handlers below, are passed over silently here; LoadBindings
    // reports them when it reads a binding.
    if (!info) return;
    Component* component = nullptr;
    for (auto& c : target->components())
        if (const Component& candidate = *c; std::type_index(typeid(candidate)) == info->type) {
            component = c.get();
            break;
        }
    if (!component) {
        Log::Error("event target '" + target->Path() + "' has no " + binding.component);
        return;
    }
    auto h = info->handlers.find(binding.handler);
    if (h == info->handlers.end()) return;
    // Works on a copy so that the binding keeps its "$value" placeholder for the next call.
    // Arguments ["$value", 3] with the value true become [true, 3]; without a value the string is
    // passed on as it is.
    std::vector<Json> args = binding.args;
    for (auto& a : args)
        if (value && a.is_string() && a.get<std::string>() == "$value") a = *value;
    BindingArgs ctx;
    if (auto error = h->second.invoke(*component, args, ctx))
        Log::Error(binding.component + "." + binding.handler + ": " + *error);
}

}  // namespace platform

namespace platform {

Json SaveBindings(const std::vector<EventBinding>& bindings, FieldContext& ctx) {
    Json out = Json::array();
    for (auto& b : bindings) {
        Json j = Json::object();
        j["target"] = ctx.SaveReference(b.target.Get(), nullptr);
        j["component"] = b.component;
        j["handler"] = b.handler;
        j["args"] = b.args;
        out.push_back(std::move(j));
    }
    return out;
}

void LoadBindings(const Json& j, std::vector<EventBinding>& bindings, FieldContext& ctx) {
    if (!j.is_array()) {
        ctx.Error("expected a list of bindings");
        return;
    }
    // Comes after the array check, so input of the wrong type leaves the existing bindings alone,
    // while an empty array removes them.
    bindings.clear();
    for (auto& item : j) {
        if (!item.is_object() || !item.contains("handler") || !item["handler"].is_string() ||
            !item.contains("component") || !item["component"].is_string()) {
            ctx.Error("a binding needs \"target\", \"component\" and \"handler\"");
            continue;
        }
        EventBinding b;
        b.component = item["component"].get<std::string>();
        b.handler = item["handler"].get<std::string>();
        // "args" may be left out, which suits a handler that takes none.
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
        // A "$value" placeholder counts as one argument, since it is replaced one for one when the
        // event fires.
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
        bindings.push_back(std::move(b));
    }
}

}  // namespace platform
