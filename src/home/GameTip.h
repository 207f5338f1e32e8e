#pragma once
// The training-time reminder carried by every training and test scene: counts real time, taking over the
// count the previous scene left in GameStatic::TrainTime, and shows its panel once the count passes five
// minutes. Closing the panel starts the count again.
#include <string>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"

class GameTip : public platform::Component {
  public:
    platform::Ref<platform::GameObject> WarmTip;
    float _timer = 0;
    float _trainTime = 300;
    bool _running = true;

    void CloseWarmTip();
    void OpenWeiXinURL(std::string url);

    template <class V>
    void Reflect(V& v) {
        v("WarmTip", WarmTip);
        v("_timer", _timer);
        v("_trainTime", _trainTime);
        v("_running", _running);
    }
    static void Handlers(platform::HandlerTable<GameTip>& h) {
        h.Add("CloseWarmTip", &GameTip::CloseWarmTip);
        h.Add("OpenWeiXinURL", &GameTip::OpenWeiXinURL);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // NOTE: a tip destroyed before it started never took the count over, so it must not hand one back.
    bool _started = false;
};
