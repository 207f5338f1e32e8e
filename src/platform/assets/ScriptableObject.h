/*
 * Each registration macro defines a static registrar whose constructor puts a loader into
 * ConfigAssetRegistry before the asset is asked for by name. AssetDecoder then finds the loader by
 * the file's "type" and runs it.
 */
#pragma once
// Configuration assets: authored records loaded from JSON files through their Reflect list. A type is
// registered once with TERVANE_CONFIG_ASSET(Type); its file names it under "type".
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/base/Asset.h"
#include "platform/reflect/Reflect.h"

namespace platform {

class ScriptableObject : public Asset {};

struct ConfigAssetTypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    // Reports problems through the FieldContext; the caller has to check its errors as well as use
    // the result.
    std::function<std::shared_ptr<ScriptableObject>(const Json&, FieldContext&)> load;
};

class ConfigAssetRegistry {
  public:
    static void Register(ConfigAssetTypeInfo info);
    static const ConfigAssetTypeInfo* Find(std::string_view name);
};

template <class T>
struct ConfigAssetRegistrar {
    explicit ConfigAssetRegistrar(const char* name) {
        ConfigAssetRegistry::Register({name, typeid(T), [](const Json& in, FieldContext& ctx) {
                                           auto asset = std::make_shared<T>();
                                           std::vector<std::string> consumed;
                                           LoadFields(in, *asset, ctx, &consumed);
                                           // "type" is exempt because it selects the loader and is
                                           // not a field of T.
                                           ReportUnknownKeys(in, consumed, {"type"}, ctx);
                                           return std::static_pointer_cast<ScriptableObject>(asset);
                                       }});
    }
};

}  // namespace platform

// NAME is pasted into a variable name, so it must be a plain identifier; use this form when T is
// qualified, as in a::B.
#define TERVANE_CONFIG_ASSET_NAMED(T, NAME) \
    static const ::platform::ConfigAssetRegistrar<T> tervane_config_registrar_##NAME(#NAME)
#define TERVANE_CONFIG_ASSET(T) TERVANE_CONFIG_ASSET_NAMED(T, T)
