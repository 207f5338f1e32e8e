#include "app/AppWiring.h"

#include "account/LoginDataManager.h"
#include "core/InitScene.h"
#include "core/Navigation.h"
#include "core/device/ObjectSetActive.h"
#include "core/tools/CommonTools.h"
#include "net/HTTPWebRequest.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/time/Time.h"
#include "scenes/AssetBundleManager.h"
#include "scenes/MainDataManager.h"
#include "scenes/ResourcesManager.h"

void AppWiring::Connect() {
    // core: the navigator's scene catalogue, the boot's session store, the tools' content caches and the
    // back key's quit panel and stack.
    Navigation::SetCatalogue(
        [](const std::string& scene) { return MainDataManager::GetInstance().GetScenePath(scene); });
    InitScene::SetSessionRestore([] { return LoginDataManager::GetInstance().IsMyUserInfoGameStatic(); });
    CommonTools::SetCaches(
        [](const std::string& path) {
            return ResourcesManager::GetInstance().Load<platform::TemplateAsset>(path);
        },
        [] {
            AssetBundleManager::GetInstance().UnloadAssetBundle();
            ResourcesManager::GetInstance().ClearResourecrs();
        });
    ObjectSetActive::SetQuitPanel([] {
        return HotUpdateCanvas::Instance ? HotUpdateCanvas::Instance->QuitApp
                                         : platform::Ref<platform::GameObject>();
    });
    // The back key's stack lives on the persistent canvas, so it answers on every scene.
    ObjectSetActive::SetAppHandler([]() -> ObjectSetActive* {
        return HotUpdateCanvas::Instance
                   ? HotUpdateCanvas::Instance->gameObject()->GetComponent<ObjectSetActive>()
                   : nullptr;
    });
    // net: the progress screen's login-expired notice.
    HTTPWebRequest::SetLoginExpired([] {
        if (HotUpdateCanvas::Instance) HotUpdateCanvas::Instance->OpenLoginExpired();
    });
    // packages: the notice's button ends the session.
    HotUpdateCanvas::SetSessionEnd([] { LoginDataManager::GetInstance().DeleteMyUserInfoGameStatic(); });
    // platform: a choice the user made that could not be saved is said, once for a burst of keys (a session
    // record is several).
    platform::PlayerPrefs::SetWriteFailureHandler([last = -1.0](std::string_view) mutable {
        const double now = platform::Time::unscaledTime();
        if (last >= 0 && now - last < 1.0) return;
        last = now;
        CommonTools::WarningTip("保存失败，请检查存储空间后重试");
    });
}
