#pragma once
// The training tab: a tapped entry shows its instruction text and tutorial, and the start buttons hand the
// entry's scene to the update driver.
#include <string>

#include "home/HomeImageProducts.h"
#include "home/HomeVideoPlayer.h"
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

class HomeTrain : public platform::Component {
  public:
    platform::Ref<platform::GameObject> Train;
    // The tutorial picture and video of the selected entry.
    platform::Ref<HomeImageProducts> ImageProducts;
    platform::Ref<HomeVideoPlayer> VideoPlayer;
    platform::Ref<platform::Text> ImageText;
    std::string _scene;

    void OperatingInstructions(platform::Ref<platform::GameObject> game);
    void ButtonLoadGame(platform::Ref<platform::GameObject> game);
    void OnClickLoadGame();
    static std::string GetSceneName(const std::string& scene);

    template <class V>
    void Reflect(V& v) {
        v("Train", Train);
        v("ImageProducts", ImageProducts);
        v("VideoPlayer", VideoPlayer);
        v("ImageText", ImageText);
        v("_scene", _scene);
    }
    static void Handlers(platform::HandlerTable<HomeTrain>& h) {
        h.Add("OperatingInstructions", &HomeTrain::OperatingInstructions);
        h.Add("ButtonLoadGame", &HomeTrain::ButtonLoadGame);
        h.Add("OnClickLoadGame", &HomeTrain::OnClickLoadGame);
    }
};
