#include "scenes/ResourcesManager.h"

void ResourcesManager::ClearResourecrs() {
    // The caches go first: the engine unloads at once and keeps whatever is still referenced, so asking
    // it while the caches hold their assets would release none of them.
    if (!_resourcesDict.empty()) _resourcesDict.clear();
    if (!_resourceDict.empty()) _resourceDict.clear();
    if (platform::Runtime::TryGet()) platform::Resources::UnloadUnusedAssets();
}
