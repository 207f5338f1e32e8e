#pragma once
// The home tab: the daily pop-up (dismissable for the rest of the day), the contact button that dials on a
// phone and copies the number elsewhere, the links to the maker's pages, and the way to the training tab.
#include <string>

#include "home/HomeBottomType.h"
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

class HomePage : public platform::Component {
  public:
    platform::Ref<HomeBottomType> BottomType;
    platform::Ref<platform::GameObject> PopupToday;
    platform::Ref<platform::Text> ButtonTextPhone;

    void ButtonGoTrain();
    void InitPopupToday();
    void ButtonPopupToday(platform::Ref<platform::Toggle> toggle);
    void InitTextSet();
    // An empty number is the deployment's customer-service number.
    void ButtonPhone(std::string phone);
    void OpenDrawClassURL();
    // An empty link is the deployment's WeChat customer-service link.
    void OpenWeiXinURL(std::string url);

    // The WeChat link and its toast, shared with the warm tip.
    static void OpenWeiXin(const std::string& url);
    // True on the builds that run on a phone, where "tel:" reaches a dialler.
    static bool IsPhoneDevice();
    // The stored-preference key of a local date: "yyyyMMdd".
    static std::string DayKey(const std::tm& day);

    template <class V>
    void Reflect(V& v) {
        v("BottomType", BottomType);
        v("PopupToday", PopupToday);
        v("ButtonTextPhone", ButtonTextPhone);
    }
    static void Handlers(platform::HandlerTable<HomePage>& h) {
        h.Add("ButtonGoTrain", &HomePage::ButtonGoTrain);
        h.Add("ButtonPopupToday", &HomePage::ButtonPopupToday);
        h.Add("ButtonPhone", &HomePage::ButtonPhone);
        h.Add("OpenDrawClassURL", &HomePage::OpenDrawClassURL);
        h.Add("OpenWeiXinURL", &HomePage::OpenWeiXinURL);
    }
};
