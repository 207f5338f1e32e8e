#pragma once
// A pick-one list: options, the selected index and a value-changed event.
#include <string>
#include <vector>

#include "platform/object/Component.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Dropdown : public Component {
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
    bool interactable = true;
    UIEvent<int> onValueChanged;

    void ClearOptions() { options.clear(); }
    void AddOptions(const std::vector<std::string>& texts) {
        for (auto& t : texts)
            options.push_back({t});
    }
    void RefreshShownValue() {}
    void SetValue(int v) {
        if (options.empty())
            v = 0;
        else
            v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
        if (v == value) return;
        value = v;
        onValueChanged.Invoke(v);
    }
    std::string captionText() const {
        return value >= 0 && value < static_cast<int>(options.size())
                   ? options[static_cast<size_t>(value)].text
                   : "";
    }

    template <class V>
    void Reflect(V& v) {
        v("options", options);
        v("value", value);
        v("interactable", interactable);
        v("onValueChanged", onValueChanged);
    }
    void DescribeForAutomation(Json& out) const override {
        out["value"] = value;
        out["text"] = captionText();
        out["interactable"] = interactable;
    }
    bool SetFromAutomation(const Json& v) override {
        if (!v.is_number_integer()) return false;
        SetValue(v.get<int>());
        return true;
    }
};

}  // namespace platform
