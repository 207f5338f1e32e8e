#pragma once
// The daily dose against the goal: the last 7 days as a bar chart (minutes per day, the goal as a line)
// and the last 28 days as a calendar strip (a square per day: goal met, some play, none). Drawn into two
// containers of the report page each time it is shown.
#include <map>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

class DoseCharts : public platform::Component {
  public:
    platform::Ref<platform::GameObject> Bars;   // 7-day bar chart
    platform::Ref<platform::GameObject> Strip;  // 28-day calendar strip
    platform::Ref<platform::Text> TextSummary;

    void Draw();

    template <class V>
    void Reflect(V& v) {
        v("Bars", Bars);
        v("Strip", Strip);
        v("TextSummary", TextSummary);
    }

  protected:
    void OnEnable() override;
};
