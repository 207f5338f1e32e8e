/*
 * Runs the boot sequence: Awake sets the global switches, the first OnEnable shows the splash and
 * starts a one-second wait, and Update then fades the splash until LoadScene moves on. _isPowerOn
 * links the steps: the coroutine raises it, and Update clears it before leaving so that later
 * frames do not navigate again.
 */
#include "core/InitScene.h"

#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "platform/app/SystemSettings.h"
#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Time.h"

using namespace platform;

namespace {
InitScene::SessionRestore& CurrentSessionRestore() {
    static InitScene::SessionRestore restore;
    return restore;
}
}  // namespace

void InitScene::SetSessionRestore(SessionRestore restore) {
    CurrentSessionRestore() = std::move(restore);
}

void InitScene::Awake() {
    CloseAndroidId();
    StatusBar::visible = true;
    StatusBar::drawnOverContent = true;
    GameStatic::UpdateMode = UpdateMode::HostPlayMode;
}

void InitScene::OnEnable() {
    // Enabling the object again must not start a second wait and fade.
    if (_enabledOnce) return;
    _enabledOnce = true;
    if (splashPanel) splashPanel->gameObject()->SetActive(true);
    StartCoroutine(InitPowerOn(), "InitPowerOn");
}

void InitScene::CloseAndroidId() {
    Analytics::enabled = false;
    Analytics::deviceStatsEnabled = false;
    Analytics::initializeOnStartup = false;
    Analytics::limitUserTracking = false;
    PerformanceReporting::enabled = false;
}

Coroutine InitScene::InitPowerOn() {
    co_await WaitForSeconds{1};
    if (splashPanel) splashPanel->alpha = 1;
    _isPowerOn = true;
}

void InitScene::Update() {
    if (!_isPowerOn) return;
    if (!splashPanel) {
        // Without the panel there is nothing to fade; waiting for it would keep the app on this scene.
        Log::Warning("启动场景缺少闪屏面板，直接进入下一场景");
        _isPowerOn = false;
        LoadScene();
        return;
    }
    // The fade is cut off at half: with frame times of 0.25, alpha goes 1, 0.75, 0.5 and the
    // second step ends it.
    float alpha = splashPanel->alpha - Time::deltaTime();
    splashPanel->alpha = alpha;
    if (alpha <= 0.5f) {
        splashPanel->alpha = 0;
        splashPanel->gameObject()->SetActive(false);
        _isPowerOn = false;
        LoadScene();
    }
}

void InitScene::LoadScene() {
    const SessionRestore& restore = CurrentSessionRestore();
    bool loggedIn = restore && restore();
    // Set before navigating, so the navigator already finds the new name in the global state.
    GameStatic::MainPackageName = loggedIn ? "HomePage" : "LoginRegister";
    Navigation::Navigate(GameStatic::MainPackageName);
}

TERVANE_COMPONENT(InitScene);
