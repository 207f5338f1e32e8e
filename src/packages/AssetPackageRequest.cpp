#include "packages/AssetPackageRequest.h"

#include "core/Navigation.h"
#include "packages/AssetPackageMgr.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/base/Log.h"
#include "scenes/MainDataManager.h"

using platform::Task;

void AssetPackageRequest::OnSingletonAwake() {
    Navigation::SetNavigator([self = platform::Ref<AssetPackageRequest>(this)](const std::string& package,
                                                                               const std::string& path) {
        if (self) self->UpdatePackage(package, path);
    });
    _navigator = true;
}

void AssetPackageRequest::OnDestroy() {
    // Only the registered instance unregisters; a removed duplicate never got here.
    if (_navigator) Navigation::SetNavigator(nullptr);
    StopFlows();
}

void AssetPackageRequest::StopFlows() {
    if (_updateFlow) StopCoroutine(*_updateFlow);
    if (_loadFlow) StopCoroutine(*_loadFlow);
    _updateFlow.reset();
    _loadFlow.reset();
}

void AssetPackageRequest::UpdatePackage(const std::string& package, const std::string& path) {
    // NOTE: stopping a flow destroys its frame, and with it its downloader and its pending callbacks, so
    // the earlier flow can neither report, nor show the failure dialog, nor start its scene load.
    ++_generation;
    StopFlows();
    if (HotUpdateCanvas::Instance) HotUpdateCanvas::Instance->InitLoadSceneAsync();
    _package = package;
    _path = path;
    // The flow may end before StartCoroutine returns (nothing to wait for); the id is then already gone,
    // which StopCoroutine ignores.
    _updateFlow =
        StartCoroutine(AssetPackageMgr::UpdatePackage(package, this), "AssetPackageRequest.UpdatePackage");
}

void AssetPackageRequest::OnMessage(const std::string& msg) {
    if (HotUpdateCanvas::Instance) HotUpdateCanvas::Instance->SetSliderProgress(msg);
}

void AssetPackageRequest::OnProgress(float progress) {
    if (HotUpdateCanvas::Instance) HotUpdateCanvas::Instance->SetSliderProgress(progress);
}

void AssetPackageRequest::OnVersion(const std::string& ver) {
    std::string line = "课程名称:" + MainDataManager::GetInstance().GetChinaSceneName(_package).value_or("") +
                       "\n版本信息:" + ver;
    if (HotUpdateCanvas::Instance) HotUpdateCanvas::Instance->SetSliderVersion(line);
}

void AssetPackageRequest::OnUpdateFinish(bool result, const std::optional<std::string>& error) {
    if (error) platform::Log::Error("OnUpdateFinish:" + *error);
    if (result) LoadSceneAsync();
}

void AssetPackageRequest::LoadSceneAsync() {
    if (_loadFlow) StopCoroutine(*_loadFlow);
    _loadFlow =
        StartCoroutine(LoadSceneFlow(_generation, _path, _package), "AssetPackageRequest.LoadSceneAsync");
}

Task<void> AssetPackageRequest::LoadSceneFlow(uint64_t generation, std::string path, std::string package) {
    platform::OperationResult loaded =
        co_await AssetPackageMgr::LoadScene(std::move(path), false, std::move(package));
    if (generation != _generation) co_return;
    if (!loaded.ok) {
        // The panel stays under the dialog, as after a failed download: there is no scene to show.
        AssetPackageMgr::ShowSceneLoadFailure(loaded.error, this);
        co_return;
    }
    if (HotUpdateCanvas::Instance) HotUpdateCanvas::Instance->CloseLoadSceneAsync();
}

TERVANE_COMPONENT(AssetPackageRequest);
