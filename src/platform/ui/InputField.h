#pragma once
// A text entry with a placeholder, a character limit and a content type; password fields show their text
// masked, e-mail address fields take only the characters of an address, digit fields only digits. A click
// gives it the focus; while focused it takes the text typed through the input method and backspace, shows
// the input method's unfinished composition after the text, and a blinking caret. A single-line field
// keeps its label on one line that scrolls to keep the caret in view; a multi-line one wraps, takes line
// breaks and keeps its last line in view. The label never paints outside its rectangle.
#include <string>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

namespace platform {

enum class ContentType {
    Standard = 0,
    Password = 1,
    EmailAddress = 2,
    IntegerNumber = 3,
    Digits = 4,  // 0-9 only (phone numbers, codes); full-width digits are taken as plain ones
};
enum class LineType { SingleLine = 0, MultiLine = 1 };

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IScrollHandler {
  public:
    std::string text;
    Ref<Text> textComponent;  // shows the text (masked for passwords)
    Ref<Text> placeholder;    // shown while the text is empty
    int characterLimit = 0;   // 0: no limit; counted in UTF-16 code units
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    float caretBlinkRate = 0.85f;  // seconds the caret is on, then off
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;

    // Sets the text as typing would: cut to the content type and the limit, then the value-changed event.
    void SetTextFromUser(std::string value);
    bool isFocused() const { return _focused; }
    // Gives this field the focus (through the event system when there is one), or takes it away.
    void ActivateInputField();
    void DeactivateInputField();
    // The text as the label shows it (without the composition).
    std::string DisplayText() const;
    // The input method's unfinished text while focused, as the label shows it after the text.
    std::string DisplayComposition() const;

    void OnPointerClick(PointerEventData&) override;
    void OnSelect() override;
    void OnDeselect() override;
    // The wheel scrolls a multi-line field's text when it is taller than the field.
    void OnScroll(PointerEventData& eventData) override;
    bool WantsEvent(EventTriggerType type) const override {
        return type != EventTriggerType::Scroll || lineType == LineType::MultiLine;
    }

    template <class V>
    void Reflect(V& v) {
        v("text", text);
        v("textComponent", textComponent);
        v("placeholder", placeholder);
        v("characterLimit", characterLimit);
        v("contentType", contentType);
        v("lineType", lineType);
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

  private:
    // Keeps what the content type allows of typed text, given the text it is appended to.
    std::string Filter(std::string_view typed, std::string_view before) const;
    void Append(std::string_view typed);
    void Backspace();
    void AppendLineBreak();
    void EndEdit();
    void UpdateLabel();
    void UpdateCaret();

    bool _focused = false;
    double _focusTime = 0;
};

}  // namespace platform
