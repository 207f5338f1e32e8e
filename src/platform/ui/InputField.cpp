/*
 * Edits a line or block of text at its end while the field has focus. Focus is requested through
 * the event system if there is one and arrives in OnSelect; Update then feeds backspace, typed
 * text and return into `text`, passing typed text through Filter. A change refreshes the label
 * before onValueChanged runs, and EndEdit closes the edit with onEndEdit. LateUpdate brings label
 * and caret up to date again, since an input method's composition is shown but is not part of
 * `text`.
 */
#include "platform/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/object/Objects.h"
#include "platform/text/Utf16.h"
#include "platform/text/Utf8.h"
#include "platform/time/Time.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasure.h"

namespace platform {
namespace {

// What an e-mail address field takes: ASCII letters and digits, the signs an address may hold unquoted,
// one "@" and no two dots in a row. `before` and `typed` are the text so far.
bool IsAddressCharacter(std::string_view cp, std::string_view before, std::string_view typed) {
    if (cp.size() != 1) return false;
    char c = cp[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    if (c == '@')
        return before.find('@') == std::string_view::npos && typed.find('@') == std::string_view::npos;
    if (c == '.') {
        // The previous character may come from this batch or from the text before it: after "a." a
        // further dot is refused, while a leading dot passes.
        char last = !typed.empty() ? typed.back() : !before.empty() ? before.back() : '\0';
        return last != '.';
    }
    return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

}  // namespace

// Returns only what may be added from `typed`; `before` is context for rules that depend on
// position, and is not part of the result.
std::string InputField::Filter(std::string_view typed, std::string_view before) const {
    std::string clean = Utf8::Sanitize(typed);  // no broken sequences reach the text
    std::string out;
    Utf8::ForEach(clean, [&](Utf8::Char c, std::string_view cp) {
        bool newline = cp == "\n" && lineType == LineType::MultiLine && contentType == ContentType::Standard;
        if (cp.size() == 1 && (static_cast<unsigned char>(cp[0]) < 0x20 || cp[0] == 0x7F) && !newline) return;
        if (contentType == ContentType::Digits) {
            // Full-width digits become ASCII ones, U+FF15 to '5'. They take several bytes, so this
            // must precede the single-byte check.
            if (c.codePoint >= 0xFF10 && c.codePoint <= 0xFF19) {
                out += static_cast<char>('0' + (c.codePoint - 0xFF10));
                return;
            }
            if (cp.size() != 1 || cp[0] < '0' || cp[0] > '9') return;
        }
        if (contentType == ContentType::IntegerNumber) {
            bool digit = cp.size() == 1 && cp[0] >= '0' && cp[0] <= '9';
            // A minus counts only as the very first character, so "-5-" yields "-5".
            bool sign = cp == "-" && before.empty() && out.empty();
            if (!digit && !sign) return;
        }
        if (contentType == ContentType::EmailAddress && !IsAddressCharacter(cp, before, out)) return;
        out += cp;
    });
    return out;
}

// Replaces the whole text, hence the empty context for the filter. Filtering comes before the
// limit so that refused characters use up none of it, and a value that ends up equal to the
// current text sends no event.
void InputField::SetTextFromUser(std::string value) {
    value = Filter(value, "");
    if (characterLimit > 0) value = Utf16::Left(value, static_cast<size_t>(characterLimit));
    if (value == text) return;
    text = std::move(value);
    UpdateLabel();
    onValueChanged.Invoke(text);
}

void InputField::Append(std::string_view typed) {
    // Some input methods send editing keys inside the text: backspace as '\b', return as a line break.
    size_t start = 0;
    // Runs one step past the end so that the last stretch is flushed too. "ab\bc" adds "ab",
    // removes the "b", then adds "c", leaving "ac".
    for (size_t i = 0; i <= typed.size(); ++i) {
        if (i < typed.size() && typed[i] != '\b' && typed[i] != '\n' && typed[i] != '\r') continue;
        std::string kept = Filter(typed.substr(start, i - start), text);
        if (!kept.empty()) {
            std::string next = text + kept;
            if (characterLimit > 0) next = Utf16::Left(next, static_cast<size_t>(characterLimit));
            if (next != text) {
                text = std::move(next);
                UpdateLabel();
                onValueChanged.Invoke(text);
            }
        }
        // A listener called just above may have ended the edit; the rest of the input is then
        // dropped.
        if (i == typed.size() || !_focused) return;
        if (typed[i] == '\b') {
            Backspace();
        } else if (lineType == LineType::MultiLine) {
            // A "\r\n" pair makes one break: the '\r' is skipped when '\n' follows.
            if (typed[i] == '\n' || i + 1 >= typed.size() || typed[i + 1] != '\n') AppendLineBreak();
        } else {
            DeactivateInputField();
            return;
        }
        start = i + 1;
    }
}

// Content types other than Standard add nothing here, so `next` equals `text` and no event is
// sent; the same happens when the limit is already reached.
void InputField::AppendLineBreak() {
    std::string next = text + (contentType == ContentType::Standard ? "\n" : "");
    if (characterLimit > 0) next = Utf16::Left(next, static_cast<size_t>(characterLimit));
    if (next == text) return;
    text = std::move(next);
    UpdateLabel();
    onValueChanged.Invoke(text);
}

void InputField::Backspace() {
    if (text.empty()) return;
    // Erases from the start of the last character, since cutting a single byte could leave a
    // broken UTF-8 sequence.
    text.erase(Utf8::LastCharStart(text));
    UpdateLabel();
    onValueChanged.Invoke(text);
}

std::string InputField::DisplayText() const {
    if (contentType == ContentType::Password) return std::string(Utf8::Length(text), '*');
    return text;
}

std::string InputField::DisplayComposition() const {
    if (!_focused) return {};
    std::string composing = Utf8::Sanitize(Input::compositionString());
    if (contentType == ContentType::Password) return std::string(Utf8::Length(composing), '*');
    return composing;
}

// Going through the event system keeps its selected object and this field's focus in step; without
// one the field focuses itself.
void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (auto* events = EventSystem::current()) {
        events->SetSelectedGameObject(gameObject());
    } else {
        OnSelect();
    }
}

void InputField::DeactivateInputField() {
    if (!_focused) return;
    auto* events = EventSystem::current();
    if (events && events->currentSelectedGameObject() == gameObject()) events->SetSelectedGameObject(nullptr);
    // If clearing the selection has already led to OnDeselect, `_focused` is false by now and this
    // call does nothing, so onEndEdit runs once.
    EndEdit();
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnScroll(PointerEventData& eventData) {
    Text* label = textComponent.Get();
    auto* rt = label ? dynamic_cast<RectTransform*>(label->transform()) : nullptr;
    if (!rt || lineType != LineType::MultiLine) return;
    Rect rect = rt->GetCanvasRect();
    float hidden = TextMeasure::PreferredHeight(*label, rect.width) - rect.height;
    if (hidden <= 0) {
        label->scrollOffset = 0;
        return;
    }
    // Two lines a step; the wheel up shows what is above, whichever end the text shows by itself.
    float step = 2.0f * 1.45f * static_cast<float>(label->fontSize);
    float towardsTop = eventData.scrollDelta.y * step;
    // The offset counts from the end that the text shows by itself, so its sign flips with
    // editing. At font size 20 a step is 58: one notch up from 0 gives 58 while editing, capped at
    // `hidden`, and stays 0 otherwise.
    float offset = label->scrollOffset + (label->editing ? towardsTop : -towardsTop);
    label->scrollOffset = std::clamp(offset, 0.0f, hidden);
}

void InputField::OnSelect() {
    if (_focused || !IsInteractable()) return;
    _focused = true;
    // Blinking is timed from here, so the caret starts in its visible half.
    _focusTime = Time::unscaledTime();
    UpdateLabel();
    UpdateCaret();
}

void InputField::OnDeselect() {
    EndEdit();
}

void InputField::EndEdit() {
    if (!_focused) return;
    // Cleared before the listeners run, so that a listener which ends the edit again returns at
    // the check above.
    _focused = false;
    UpdateCaret();
    UpdateLabel();
    onEndEdit.Invoke(text);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable() {
    // The event system does not reach a hidden field, so the field ends its own edit. The end-of-edit
    // event waits for the next frame: a deactivation may be the first step of destroying the scene, and
    // then the listeners' owners may be gone already; a destroyed field sends nothing.
    if (_focused) {
        // Must come before the selection is cleared: an OnDeselect arriving from there then finds
        // no edit to end and cannot send onEndEdit during the deactivation.
        _focused = false;
        auto* events = EventSystem::current();
        if (events && events->currentSelectedGameObject() == gameObject())
            events->SetSelectedGameObject(nullptr);
        UpdateLabel();
        if (events) {
            Ref<InputField> self(this);
            // The text is read when this runs, so listeners get its value at that time, not the
            // one at the deactivation.
            events->PostLater(this, [self] {
                if (self) self->onEndEdit.Invoke(self->text);
            });
        }
    }
    UpdateCaret();
    Selectable::OnDisable();
}

void InputField::Update() {
    if (!_focused) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    if (Input::GetBackspaceDown()) Backspace();
    if (!Input::inputString().empty()) Append(Input::inputString());
    // Focus is checked again because the typed text, or a listener it called, may already have
    // ended the edit.
    if (_focused && Input::GetReturnDown()) {
        if (lineType == LineType::MultiLine) {
            AppendLineBreak();
        } else {
            DeactivateInputField();
        }
    }
}

// The composition and the blink phase change without any edit, so both are refreshed here after
// Update.
void InputField::LateUpdate() {
    UpdateLabel();
    UpdateCaret();
    Selectable::LateUpdate();
}

void InputField::UpdateLabel() {
    if (Text* label = textComponent.Get()) {
        std::string composing = DisplayComposition();
        std::string shown = DisplayText() + composing;
        // New text or a change of focus shows the text's own end again.
        if (label->text != shown || label->editing != _focused) label->scrollOffset = 0;
        if (label->text != shown) label->text = std::move(shown);
        // Counted in bytes of the shown form, so for a password it is the number of stars at the
        // end of the label.
        label->compositionLength = composing.size();
        // What a person typed is never markup.
        label->richText = false;
        label->overflow = lineType == LineType::MultiLine ? TextOverflow::Wrap : TextOverflow::SingleLine;
        label->editing = _focused;
    }
    // The composition counts as text here: the hint would otherwise sit under it.
    bool empty = text.empty() && (!_focused || Input::compositionString().empty());
    if (Text* hint = placeholder.Get(); hint && hint->enabled() != empty) hint->SetEnabled(empty);
}

void InputField::UpdateCaret() {
    Text* label = textComponent.Get();
    if (!label) return;
    bool on = false;
    if (_focused && IsActiveAndEnabled()) {
        double phase = std::fmod(Time::unscaledTime() - _focusTime, 2.0 * caretBlinkRate);
        // With a rate of 0.5 the cycle is 1: at 1.3 after focus the phase is 0.3 and the caret
        // shows, at 1.7 it is hidden. A rate of 0 or less keeps it on, whatever fmod returned.
        on = caretBlinkRate <= 0 || phase < caretBlinkRate;
    }
    label->caretShown = on;
}

}  // namespace platform
