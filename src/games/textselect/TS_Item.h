#pragma once
// One option button of the fill-in-the-blank game: whether it holds the right answer, and the press that
// hands that to the scene's controller while answers are taken.
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"

class TS_GameManager;

class TS_Item : public platform::Component {
  public:
    bool IsAsner = false;
    platform::Ref<TS_GameManager> tS_GameManager;

    void But_Item();

    template <class V>
    void Reflect(V& v) {
        v("IsAsner", IsAsner);
    }
    static void Handlers(platform::HandlerTable<TS_Item>& h) { h.Add("But_Item", &TS_Item::But_Item); }

  protected:
    void Start() override;
};
