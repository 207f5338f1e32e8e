#include "home/GameTip.h"

#include "core/GameStatic.h"
#include "core/device/ObjectSetActive.h"
#include "home/HomePage.h"
#include "platform/time/Time.h"

void GameTip::Start() {
    _timer = GameStatic::TrainTime;
    _started = true;
}

void GameTip::Update() {
    if (!_running) {
        // Closed by the back key rather than its button: the same as the button.
        if (WarmTip && !WarmTip->activeSelf()) CloseWarmTip();
        return;
    }
    // Real time: a paused game or a slowed clock still counts as time in front of the screen.
    _timer += platform::Time::unscaledDeltaTime();
    if (_timer > _trainTime) {
        _running = false;
        if (WarmTip) WarmTip->SetActive(true);
        ObjectSetActive::Join(WarmTip);
    }
}

void GameTip::OnDestroy() {
    if (_started) GameStatic::TrainTime = _timer;
}

void GameTip::CloseWarmTip() {
    _timer = 0;
    _running = true;
    if (WarmTip) WarmTip->SetActive(false);
}

void GameTip::OpenWeiXinURL(std::string url) {
    HomePage::OpenWeiXin(url);
}

TERVANE_COMPONENT(GameTip);
