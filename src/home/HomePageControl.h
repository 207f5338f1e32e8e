#pragma once
// The controller of the home page: at creation it reloads the session into the global state, asks once
// per device for the child's strabismus type (the first-choice panel) and sets the tabs up; it runs the
// user tab's code countdowns and password reveal, and starts scenes by name through the update driver.
#include <memory>
#include <string>

#include "core/MonoSingleton.h"
#include "home/HomePage.h"
#include "home/HomeUser.h"
#include "platform/base/Json.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"

class HomePageControl : public MonoSingleton<HomePageControl> {
  public:
    platform::Ref<platform::GameObject> FirstChoice;
    // The chosen labels, joined without a separator in the order they were switched on.
    std::string _firstChoice;
    platform::Ref<::HomePage> HomePage;
    platform::Ref<::HomeUser> HomeUser;
    platform::Ref<platform::Image> ImageBeiAn;
    std::shared_ptr<platform::Texture2D> SpriteBeiAn;

    void IsAmblyopiaSelection();
    void InitHomeSet();
    // A label toggle of the first-choice panel changed; the toggle object's name is the label.
    void FirstChoiceType(platform::Ref<platform::Toggle> toggle);
    // The panel's buttons: 0 confirm, 1 don't know.
    void FirstChoiceType(int index);
    void UserVisionLabelsSuccess(const std::string& obj);
    void CodeCountdown(platform::Ref<platform::Button> but);
    void SetInputFieldPassword(platform::Ref<platform::InputField> input);
    void UpdateImage();
    void ButtonLoadGame(std::string _scene);

    // Starts the named scene through the update driver; the empty name (no catalogue row) is only logged.
    static void LoadScene(const std::string& scene);
    // Switches a field between masked and clear and redraws it.
    static void RevealPassword(platform::Ref<platform::InputField> input);

    template <class V>
    void Reflect(V& v) {
        v("FirstChoice", FirstChoice);
        v("_firstChoice", _firstChoice);
        v("HomePage", HomePage);
        v("HomeUser", HomeUser);
        v("ImageBeiAn", ImageBeiAn);
        v("SpriteBeiAn", SpriteBeiAn);
    }
    // Scene files name handlers without overloads: the panel's buttons call "FirstChoiceTypeIndex".
    static void Handlers(platform::HandlerTable<HomePageControl>& h) {
        h.Add("FirstChoiceType", static_cast<void (HomePageControl::*)(platform::Ref<platform::Toggle>)>(
                                     &HomePageControl::FirstChoiceType));
        h.Add("FirstChoiceTypeIndex",
              static_cast<void (HomePageControl::*)(int)>(&HomePageControl::FirstChoiceType));
        h.Add("CodeCountdown", &HomePageControl::CodeCountdown);
        h.Add("SetInputFieldPassword", &HomePageControl::SetInputFieldPassword);
        h.Add("UpdateImage", &HomePageControl::UpdateImage);
        h.Add("ButtonLoadGame", &HomePageControl::ButtonLoadGame);
    }

  protected:
    void OnSingletonAwake() override;
};
