/*
 * Keeps the table from type name to loader; registering a name again replaces its entry.
 */
#include "platform/assets/ScriptableObject.h"

namespace platform {
namespace {
std::map<std::string, ConfigAssetTypeInfo, std::less<>>& Types() {
    // Created on first use, so static registrars in other source files can run in any order.
    static std::map<std::string, ConfigAssetTypeInfo, std::less<>> types;
    return types;
}
}  // namespace

void ConfigAssetRegistry::Register(ConfigAssetTypeInfo info) {
    std::string name = info.name;
    Types()[name] = std::move(info);
}

const ConfigAssetTypeInfo* ConfigAssetRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : &it->second;
}

}  // namespace platform
