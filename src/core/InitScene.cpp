#include "core/InitScene.h"

#include "account/LoginDataManager.h"
#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "platform/app/SystemSettings.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Time.h"
#include "scenes/MainDataManager.h"

using namespace platform;

void InitScene::Awake() {
    CloseAndroidId();
    StatusBar::visible = true;
    StatusBar::drawnOverContent = true;
    GameStatic::UpdateMode = UpdateMode::HostPlayMode;
}

void InitScene::OnEnable() {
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
    float alpha = splashPanel ? splashPanel->alpha : 1.f;
    alpha -= Time::deltaTime();
    if (splashPanel) splashPanel->alpha = alpha;
    if (alpha <= 0.5f) {
        if (splashPanel) {
            splashPanel->alpha = 0;
            splashPanel->gameObject()->SetActive(false);
        }
        _isPowerOn = false;
        LoadScene();
    }
}

void InitScene::LoadScene() {
    bool loggedIn = LoginDataManager::GetInstance().IsMyUserInfoGameStatic();
    GameStatic::MainPackageName = loggedIn ? "HomePage" : "LoginRegister";
    if (Navigation::HasNavigator())
        Navigation::Navigate(GameStatic::MainPackageName,
                             MainDataManager::GetInstance().GetScenePath(GameStatic::MainPackageName));
}

TERVANE_COMPONENT(InitScene);
