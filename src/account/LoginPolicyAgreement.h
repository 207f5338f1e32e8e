#pragma once
// The agreement viewer of the login page: one of the four agreement texts, fetched from the content
// server each time it is opened and shown as received in a scrolling view.
#include <string>

#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

class LoginPolicyAgreement : public platform::Component {
  public:
    enum class PolicyAgreement { member = 0, privacy = 1, agreement = 2, writeoff = 3 };

    platform::Ref<platform::Text> TextTitle;
    // The scroll view's content: its height follows the text, from the top of the view.
    platform::Ref<platform::Text> TextPolicyAgreement;

    // Shows this panel with the title of agreement `index` and requests its text.
    void SetPolicyAgreementText(int index);
    void TextSuccess(const std::string& text);

    static std::string TitleOf(PolicyAgreement agreement);
    static std::string FileOf(PolicyAgreement agreement);
    // The height in canvas units that `text` takes when wrapped to `width` at `fontSize`, on the tall
    // side (labels cannot measure themselves, and a short view would hide the end of the text).
    static float EstimatedHeight(const std::string& text, float width, int fontSize);

    template <class V>
    void Reflect(V& v) {
        v("TextTitle", TextTitle);
        v("TextPolicyAgreement", TextPolicyAgreement);
    }
    static void Handlers(platform::HandlerTable<LoginPolicyAgreement>& h) {
        h.Add("SetPolicyAgreementText", &LoginPolicyAgreement::SetPolicyAgreementText);
    }

  private:
    void ShowBody(const std::string& text);

    // Counts the texts asked for, so that only the newest answer is shown.
    int _request = 0;
};
