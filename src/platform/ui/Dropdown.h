#pragma once
// A pick-one list: options, the selected index and a value-changed event. The caption label shows the
// selected option; a click opens the list of options above everything else on its canvas, a pick sets
// the value and closes it, and a tap anywhere outside closes it.
#include <string>
#include <vector>

#include "platform/base/Vector.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Dropdown : public Selectable, public IPointerClickHandler {
  public:
    struct OptionData {
        std::string text;
        template <class V>
        void Reflect(V& v) {
            v("text", text);
        }
    };

    std::vector<OptionData> options;
    int value = 0;
    Ref<Text> captionText;
    float itemHeight = 0;  // rows of the open list; 0: as tall as the dropdown
    Color listColor{1, 1, 1, 1};
    Color selectedItemColor{0.87f, 0.93f, 1, 1};
    UIEvent<int> onValueChanged;

    void ClearOptions() { options.clear(); }
    void AddOptions(const std::vector<std::string>& texts) {
        for (auto& t : texts)
            options.push_back({t});
    }
    // Shows the selected option on the caption label.
    void RefreshShownValue();
    // Selects an option (clamped to the list) as a user would, value-changed event included.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    std::string SelectedOptionText() const {
        return value >= 0 && value < static_cast<int>(options.size())
                   ? options[static_cast<size_t>(value)].text
                   : "";
    }

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(_list); }
    // The row of an option while the list is open, else null.
    GameObject* GetItem(int index) const;
    // Scrolls the open list so that the row of an option is in view.
    void ScrollItemIntoView(int index);
    void OnPointerClick(PointerEventData&) override;

    template <class V>
    void Reflect(V& v) {
        v("options", options);
        v("value", value);
        ReflectSelectable(v);
        v("captionText", captionText);
        v("itemHeight", itemHeight);
        v("listColor", listColor);
        v("selectedItemColor", selectedItemColor);
        v("onValueChanged", onValueChanged);
    }
    void DescribeForAutomation(Json& out) const override {
        out["value"] = value;
        out["text"] = SelectedOptionText();
        out["interactable"] = interactable;
        out["expanded"] = IsExpanded();
    }
    bool SetFromAutomation(const Json& v) override {
        if (!v.is_number_integer()) return false;
        SetValue(v.get<int>());
        return true;
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { Hide(); }
    void LateUpdate() override;

  private:
    int Clamp(int v) const;
    void OnItemChosen(int index);

    Ref<GameObject> _list;
    Ref<GameObject> _blocker;
    std::vector<Ref<GameObject>> _items;
};

}  // namespace platform
