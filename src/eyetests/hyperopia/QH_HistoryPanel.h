#pragma once
// The list of the stored hyperopia drills: one row of ten labels per record (number, the five captions,
// the three counts and the date stamp), newest first, or the no-data picture when nothing is stored.
// It refreshes itself each time it is shown.
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"

class QH_HistoryPanel : public platform::Component {
  public:
    // One row: ten children, each holding a text label. Kept outside Content.
    platform::Ref<platform::GameObject> RowTemplate;
    platform::Ref<platform::GameObject> Image_NoData;
    platform::Ref<platform::GameObject> Content;

    template <class V>
    void Reflect(V& v) {
        v("RowTemplate", RowTemplate);
        v("Image_NoData", Image_NoData);
        v("Content", Content);
    }

    void Refresh();

  protected:
    void OnEnable() override;

  private:
    void FitContent();
};
