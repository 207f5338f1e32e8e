/*
 * Tells whether a package file ships inside the app, by looking it up in a map keyed by package
 * name and then file name. The first lookup fills the map through Init and later ones reuse it,
 * until Reset clears both the map and the flag.
 */
#include "packages/StreamingAssetsHelper.h"

#include "packages/GameQueryServices.h"
#include "platform/base/Log.h"
#include "scenes/ResourcesManager.h"

void StreamingAssetsHelper::Init() {
    if (_isInit) return;
    // Set first: a missing list is not looked for again.
    _isInit = true;
    auto manifest = ResourcesManager::GetInstance().Load<BuildinFileManifest>("Configs/BuildinFileManifest");
    // With no manifest the map stays empty, so lookups answer false until Reset.
    if (!manifest) return;
    for (const auto& element : manifest->BuildinFiles) {
        // A file listed twice keeps its first entry rather than ending the index there.
        if (!_packages[element.PackageName].Elements.emplace(element.FileName, element).second)
            platform::Log::Warning("BuildinFileManifest: " + element.PackageName + "/" + element.FileName +
                                   " 重复");
    }
}

bool StreamingAssetsHelper::FileExists(const std::string& packageName, const std::string& fileName,
                                       const std::string& fileCRC32) {
    if (!_isInit) Init();
    auto package = _packages.find(packageName);
    if (package == _packages.end()) return false;
    auto element = package->second.Elements.find(fileName);
    if (element == package->second.Elements.end()) return false;
    // With CompareFileCRC off, a matching name is enough, whatever checksum the caller passes.
    if (GameQueryServices::CompareFileCRC) return element->second.FileCRC32 == fileCRC32;
    return true;
}

void StreamingAssetsHelper::Reset() {
    _isInit = false;
    _packages.clear();
}
