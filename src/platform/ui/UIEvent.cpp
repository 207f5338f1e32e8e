#include "platform/ui/UIEvent.h"

#include "platform/runtime/Runtime.h"

namespace platform {
namespace {

// Arguments of bindings name objects by their path in the loaded scenes.
class BindingArgs : public FieldContext {
  public:
    bool SupportsReferences() const override { return true; }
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
    if (!info) return;
    Component* component = nullptr;
    for (auto& c : target->components())
        if (std::type_index(typeid(*c)) == info->type) {
            component = c.get();
            break;
        }
    if (!component) {
        Log::Error("event target '" + target->Path() + "' has no " + binding.component);
        return;
    }
    auto h = info->handlers.find(binding.handler);
    if (h == info->handlers.end()) return;
    std::vector<Json> args = binding.args;
    for (auto& a : args)
        if (value && a.is_string() && a.get<std::string>() == "$value") a = *value;
    BindingArgs ctx;
    if (auto error = h->second.invoke(*component, args, ctx))
        Log::Error(binding.component + "." + binding.handler + ": " + *error);
}

}  // namespace platform
