#include "account/LoginPolicyAgreement.h"

#include <cmath>

#include "core/HttpsConfig.h"
#include "net/HTTPWebRequest.h"
#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/text/Utf16.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

using platform::Ref;

namespace {

// Noto Sans CJK spaces its lines about 1.45 em apart; a little more keeps the estimate on the safe side.
constexpr float kLineEm = 1.5f;
// Latin letters, digits and signs are narrower than an ideograph; 0.6 em covers the wide ones.
constexpr float kNarrowEm = 0.6f;
// The most of a text the viewer shows, in UTF-16 units: ten times the longest agreement, and little enough
// to be laid out within a frame. A longer text ends in a line that says it was cut.
constexpr size_t kMaxShownUnits = 20000;
const char* kCutMarker = "\n\n……（内容过长，以下部分未显示）";

bool IsWide(char16_t unit) {
    return (unit >= 0x1100 && unit <= 0x115F) || (unit >= 0x2E80 && unit <= 0xA4CF) ||
           (unit >= 0xAC00 && unit <= 0xD7FF) || (unit >= 0xF900 && unit <= 0xFAFF) ||
           (unit >= 0xFE30 && unit <= 0xFE4F) || (unit >= 0xFF00 && unit <= 0xFF60) ||
           (unit >= 0xFFE0 && unit <= 0xFFE6) || (unit >= 0xD800 && unit <= 0xDBFF);
}

}  // namespace

std::string LoginPolicyAgreement::TitleOf(PolicyAgreement agreement) {
    switch (agreement) {
        case PolicyAgreement::member:
            return "服务协议";
        case PolicyAgreement::privacy:
            return "隐私政策";
        case PolicyAgreement::agreement:
            return "用户协议";
        case PolicyAgreement::writeoff:
            return "注销协议";
    }
    return "";
}

std::string LoginPolicyAgreement::FileOf(PolicyAgreement agreement) {
    switch (agreement) {
        case PolicyAgreement::member:
            return "tulm_membertxt.txt";
        case PolicyAgreement::privacy:
            return "tulm_privacy.txt";
        case PolicyAgreement::agreement:
            return "tulm_user_agreement.txt";
        case PolicyAgreement::writeoff:
            return "tulm_write_off.txt";
    }
    return "";
}

float LoginPolicyAgreement::EstimatedHeight(const std::string& text, float width, int fontSize) {
    if (text.empty() || fontSize <= 0) return 0;
    const float em = static_cast<float>(fontSize);
    int lines = 1;
    float x = 0;
    for (char16_t unit : platform::Utf16::FromUtf8(text)) {
        if (unit == u'\n') {
            ++lines;
            x = 0;
            continue;
        }
        // Carriage returns draw nothing; the second half of a pair was counted with the first.
        if (unit == u'\r' || (unit >= 0xDC00 && unit <= 0xDFFF)) continue;
        float advance = IsWide(unit) ? em : kNarrowEm * em;
        if (x > 0 && x + advance > width) {
            ++lines;
            x = 0;
        }
        x += advance;
    }
    return std::ceil(static_cast<float>(lines) * kLineEm * em);
}

void LoginPolicyAgreement::SetPolicyAgreementText(int index) {
    if (index < 0 || index > static_cast<int>(PolicyAgreement::writeoff)) {
        platform::Log::Error("LoginPolicyAgreement: 没有编号为 " + std::to_string(index) + " 的协议");
        return;
    }
    auto agreement = static_cast<PolicyAgreement>(index);
    gameObject()->SetActive(true);
    if (TextTitle) TextTitle->text.clear();
    ShowBody("");
    if (TextTitle) TextTitle->text = TitleOf(agreement);

    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Name = "隐私协议\n";
    config.Url = HttpsConfig::ResourceUrl();
    config.Url.append(HttpsConfig::TextAsset).append(FileOf(agreement));
    // The viewer may be reopened on another agreement before this text arrives; only the answer to the
    // newest request may fill it, or a late one would show under the wrong title.
    int request = ++_request;
    config.TextSuccess = [self = Ref<LoginPolicyAgreement>(this), request](const std::string& text) {
        if (self && self->_request == request) self->TextSuccess(text);
    };
    HTTPWebRequest::Instance->TextGet(std::move(config));
}

void LoginPolicyAgreement::TextSuccess(const std::string& text) {
    ShowBody(text);
}

void LoginPolicyAgreement::ShowBody(const std::string& text) {
    if (!TextPolicyAgreement) return;
    // A character of b bytes is at least b / 3 units: a text of more than three bytes a unit is too long,
    // one of no more bytes than units is not, and only those between are counted.
    bool tooLong = text.size() > 3 * kMaxShownUnits ||
                   (text.size() > kMaxShownUnits && platform::Utf16::Length(text) > kMaxShownUnits);
    if (tooLong) {
        TextPolicyAgreement->text = platform::Utf16::Left(text, kMaxShownUnits) + kCutMarker;
    } else {
        TextPolicyAgreement->text = text;
    }
    auto* rect = dynamic_cast<platform::RectTransform*>(TextPolicyAgreement->transform());
    if (!rect) return;
    // Only a label with a height of its own (not stretched by its anchors) can grow with its text.
    if (rect->anchorMin.y == rect->anchorMax.y) {
        float width = rect->GetCanvasRect().width;
        rect->sizeDelta.y = EstimatedHeight(TextPolicyAgreement->text, width, TextPolicyAgreement->fontSize);
    }
    // Every text opens at its beginning.
    for (platform::GameObject* o = rect->gameObject()->parent(); o; o = o->parent()) {
        if (auto* scroll = o->GetComponent<platform::ScrollRect>()) {
            scroll->StopMovement();
            scroll->SetVerticalNormalizedPosition(1);
            break;
        }
    }
}

TERVANE_COMPONENT(LoginPolicyAgreement);
