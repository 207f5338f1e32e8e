#pragma once
// A one-line text entry with a placeholder, a character limit and a content type; password fields show
// their text masked, e-mail address fields take only the characters of an address. A click gives it the
// focus; while focused it takes the text typed through the input method and backspace, and shows a blinking
// caret.
#include <string>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

namespace platform {

enum class ContentType { Standard = 0, Password = 1, EmailAddress = 2, IntegerNumber = 3 };

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  public:
    std::string text;
    Ref<Text> textComponent;  // shows the text (masked for passwords)
    Ref<Text> placeholder;    // shown while the text is empty
    int characterLimit = 0;   // 0: no limit; counted in UTF-16 code units
    ContentType contentType = ContentType::Standard;
    float caretBlinkRate = 0.85f;  // seconds the caret is on, then off
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;

    // Sets the text as typing would: cut to the content type and the limit, then the value-changed event.
    void SetTextFromUser(std::string value);
    bool isFocused() const { return _focused; }
    // Gives this field the focus (through the event system when there is one), or takes it away.
    void ActivateInputField();
    void DeactivateInputField();
    // The text as the label shows it.
    std::string DisplayText() const;

    void OnPointerClick(PointerEventData&) override;
    void OnSelect() override;
    void OnDeselect() override;

    template <class V>
    void Reflect(V& v) {
        v("text", text);
        v("textComponent", textComponent);
        v("placeholder", placeholder);
        v("characterLimit", characterLimit);
        v("contentType", contentType);
        ReflectSelectable(v);
        v("caretBlinkRate", caretBlinkRate);
        v("onValueChanged", onValueChanged);
        v("onEndEdit", onEndEdit);
    }
    void DescribeForAutomation(Json& out) const override {
        out["text"] = text;
        out["interactable"] = interactable;
        out["focused"] = _focused;
    }
    bool SetFromAutomation(const Json& value) override {
        if (!value.is_string()) return false;
        SetTextFromUser(value.get<std::string>());
        return true;
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    // Keeps what the content type allows of typed text, given the text it is appended to.
    std::string Filter(std::string_view typed, std::string_view before) const;
    void Append(std::string_view typed);
    void Backspace();
    void EndEdit();
    void UpdateLabel();
    void UpdateCaret();

    bool _focused = false;
    double _focusTime = 0;
    Ref<Text> _caret;
};

}  // namespace platform
