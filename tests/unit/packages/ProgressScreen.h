#pragma once
// The boot scene's progress screen on its own, for tests of package updates: the package system joined to the
// frame loop and to the package manager, the content hosts set, and the boot object switched off. The boot
// would otherwise move on to the login page (and make it the main package) once its splash has faded, which
// a slow machine reaches within one test.
#include <gtest/gtest.h>

#include <string>

#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/Navigation.h"
#include "packages/AssetPackageMgr.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/packages/PackageSystem.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"

namespace packagestest {

// Call inside ASSERT_NO_FATAL_FAILURE; `*canvas` is the progress screen's canvas.
inline void OpenProgressScreen(platform::Runtime& rt, platform::PackageSystem& packages,
                               const std::string& mainUrl, const std::string& fallbackUrl,
                               HotUpdateCanvas** canvas) {
    platform::PlayerPrefs::SetStore(nullptr);
    HttpsConfig::Hosts hosts = HttpsConfig::Defaults();
    hosts.ResourceUrl = mainUrl;
    hosts.FallbackUrl = fallbackUrl;
    HttpsConfig::Use(hosts);
    rt.AddService(packages);
    AssetPackageMgr::SetPackageSystem(&packages);
    ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
    ASSERT_TRUE(HotUpdateCanvas::Instance);
    *canvas = HotUpdateCanvas::Instance.Get();
    platform::GameObject* boot = rt.scenes().FindByPath("InitScene");
    ASSERT_NE(boot, nullptr);
    boot->SetActive(false);
    Navigation::SetNavigator(nullptr);
    GameStatic::UpdateMode = UpdateMode::HostPlayMode;
    GameStatic::MainPackageName = "HomePage";
}

}  // namespace packagestest
