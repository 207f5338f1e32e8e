#pragma once
// Cache of the assets built into the app, by resource path: each path is loaded from the engine once
// (a path that found nothing is remembered as null too) until ClearResourecrs empties the caches.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "platform/assets/Resources.h"
#include "platform/base/Asset.h"
#include "platform/runtime/Runtime.h"

class ResourcesManager : public Singleton<ResourcesManager> {
  public:
    // Null when nothing of type T is built in at `path`, or when `path` was first loaded as another type
    // (the cache is keyed by path alone).
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        if (auto it = _resourceDict.find(path); it != _resourceDict.end())
            return std::dynamic_pointer_cast<T>(it->second);
        // Without a running engine there is nowhere to load from; not remembered, so a later call can.
        if (!platform::Runtime::TryGet()) return nullptr;
        std::shared_ptr<T> loaded = platform::Resources::Load<T>(path);
        _resourceDict[path] = loaded;
        return loaded;
    }

    // Every asset of type T under the folder `path`, in file order.
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAll(const std::string& path) {
        std::vector<std::shared_ptr<T>> out;
        if (auto it = _resourcesDict.find(path); it != _resourcesDict.end()) {
            for (auto& asset : it->second)
                if (auto t = std::dynamic_pointer_cast<T>(asset)) out.push_back(std::move(t));
            return out;
        }
        if (!platform::Runtime::TryGet()) return out;
        out = platform::Resources::LoadAll<T>(path);
        _resourcesDict[path] = std::vector<std::shared_ptr<platform::Asset>>(out.begin(), out.end());
        return out;
    }

    // Empties both caches and has the engine drop every built-in asset that nothing holds any more.
    void ClearResourecrs();

  private:
    std::map<std::string, std::shared_ptr<platform::Asset>> _resourceDict;
    std::map<std::string, std::vector<std::shared_ptr<platform::Asset>>> _resourcesDict;
};
