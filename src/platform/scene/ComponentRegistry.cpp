/*
 * Keeps one map from type name to ComponentTypeInfo and runs a type's field operations through its
 * walk function. A lookup by C++ type first asks TypeNames for the name, then the map. Static
 * registrar objects fill the map before main, as the macro on the last line does for Transform.
 */
#include "platform/scene/ComponentRegistry.h"

#include "platform/base/Log.h"
#include "platform/object/Transform.h"
#include "platform/object/TypeNames.h"

namespace platform {
namespace {

struct Registry {
    std::map<std::string, ComponentTypeInfo, std::less<>> byName;
};

Registry& Get() {
    // Built on first use, so a registrar in another source file may run before this file's own
    // globals exist.
    static Registry r;
    return r;
}

FieldList FieldsOf(const ComponentTypeInfo& info, Component& c) {
    // The pointer must be erased as a Component*, since WalkComponentFields casts it back to
    // Component* before going down to the type.
    return {static_cast<void*>(&c), info.walk};
}

}  // namespace

void ComponentTypeInfo::Load(Component& c, const Json& in, FieldContext& ctx,
                             std::vector<std::string>& consumed) const {
    // A type without fields leaves `consumed` untouched.
    if (walk) FieldsOf(*this, c).Load(in, ctx, &consumed);
}

Json ComponentTypeInfo::Save(Component& c, FieldContext& ctx) const {
    return walk ? FieldsOf(*this, c).Save(ctx) : Json::object();
}

std::optional<Json> ComponentTypeInfo::Get(Component& c, std::string_view field, FieldContext& ctx) const {
    if (!walk) return std::nullopt;
    return FieldsOf(*this, c).Get(field, ctx);
}

bool ComponentTypeInfo::Set(Component& c, std::string_view field, const Json& value,
                            FieldContext& ctx) const {
    return walk && FieldsOf(*this, c).Set(field, value, ctx);
}

std::optional<std::string> HandlerInfo::invoke(Component& target, const std::vector<Json>& args,
                                               FieldContext& ctx) const {
    // Checked here because HandlerTable indexes the arguments without a check of its own. Two
    // parameters and one argument give "expects 2 argument(s), got 1".
    if (args.size() != arity)
        return "expects " + std::to_string(arity) + " argument(s), got " + std::to_string(args.size());
    return call(method, target, args, ctx);
}

void ComponentRegistry::Register(ComponentTypeInfo info) {
    auto& r = Get();
    TypeNames::Set(info.type, info.name);
    std::string name = info.name;
    // A later registration under the same name replaces the earlier one.
    r.byName[name] = std::move(info);
}

// The pointer stays good while other types register, since map nodes do not move.
const ComponentTypeInfo* ComponentRegistry::Find(std::string_view name) {
    auto& r = Get();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &it->second;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::type_index type) {
    const std::string* name = TypeNames::Find(type);
    return name ? Find(*name) : nullptr;
}

std::string_view ComponentRegistry::NameOf(const Component& component) {
    const std::string* name = TypeNames::Find(typeid(component));
    return name ? std::string_view(*name) : std::string_view("Component");
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Get().byName)
        out.push_back(k);
    return out;
}

}  // namespace platform

// The one component type below the scene layer.
TERVANE_COMPONENT_NAMED(platform::Transform, Transform);
