#include "platform/scene/ComponentRegistry.h"

#include "platform/base/Log.h"

namespace platform {
namespace {

struct Registry {
    std::map<std::string, ComponentTypeInfo, std::less<>> byName;
    std::map<std::type_index, std::string> names;
};

Registry& Get() {
    static Registry r;
    return r;
}

}  // namespace

void ComponentRegistry::Register(ComponentTypeInfo info) {
    auto& r = Get();
    r.names[info.type] = info.name;
    std::string name = info.name;
    r.byName[name] = std::move(info);
}

const ComponentTypeInfo* ComponentRegistry::Find(std::string_view name) {
    auto& r = Get();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &it->second;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::type_index type) {
    auto& r = Get();
    auto it = r.names.find(type);
    return it == r.names.end() ? nullptr : Find(it->second);
}

std::string_view ComponentRegistry::NameOf(const Component& component) {
    auto& r = Get();
    auto it = r.names.find(typeid(component));
    if (it == r.names.end()) return "Component";
    return it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Get().byName)
        out.push_back(k);
    return out;
}

}  // namespace platform
