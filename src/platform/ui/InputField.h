#pragma once
// A one-line text entry with a placeholder, a character limit and a content type; password fields show
// their text masked.
#include <string>

#include "platform/object/Component.h"
#include "platform/ui/UIEvent.h"

namespace platform {

enum class ContentType { Standard = 0, Password = 1, EmailAddress = 2, IntegerNumber = 3 };

class InputField : public Component {
  public:
    std::string text;
    std::string placeholder;
    int characterLimit = 0;  // 0: no limit (in characters)
    ContentType contentType = ContentType::Standard;
    bool interactable = true;
    UIEvent<std::string> onValueChanged;

    // Sets the text as typing would: cut to the limit, then the value-changed event.
    void SetTextFromUser(std::string value);

    template <class V>
    void Reflect(V& v) {
        v("text", text);
        v("placeholder", placeholder);
        v("characterLimit", characterLimit);
        v("contentType", contentType);
        v("interactable", interactable);
        v("onValueChanged", onValueChanged);
    }
    void DescribeForAutomation(Json& out) const override {
        out["text"] = text;
        out["interactable"] = interactable;
    }
    bool SetFromAutomation(const Json& value) override {
        if (!value.is_string()) return false;
        SetTextFromUser(value.get<std::string>());
        return true;
    }
};

}  // namespace platform
