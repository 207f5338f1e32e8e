#pragma once
// A label that says whether the screen calibration is in force: "已校准" or "未校准".
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

class CalibrationBadge : public platform::Component {
  public:
    platform::Ref<platform::Text> Label;

    template <class V>
    void Reflect(V& v) {
        v("Label", Label);
    }

  protected:
    void OnEnable() override;
};
