/*
 * Decides when symptom answers raise the notice, and keeps the notice and the waiting session as
 * values in the store. Answer ties these together: it saves the answers, clears the waiting
 * session and then applies the rule to the latest answered sessions.
 */
#include "clinical/SymptomRules.h"

#include <string>

namespace {

constexpr const char* kNotice = "notice";
constexpr const char* kPending = "pendingSymptoms";

}  // namespace

bool SymptomRules::CallsForNotice(const std::vector<TrainingSession>& lastAnswered) {
    // Only a new complaint raises the notice: a session without one never brings back a dismissed notice.
    int withSymptom = 0, seen = 0;
    for (const auto& s : lastAnswered) {
        if (!s.symptoms) continue;
        const bool any = s.symptoms->AnyALittle() || s.symptoms->AnyClear();
        // Only the newest answered session can raise the notice by itself; a clear symptom in an
        // older one merely adds to the count.
        if (seen == 0) {
            if (s.symptoms->AnyClear()) return true;
            if (!any) return false;
        }
        // Counts before stepping, so five answered sessions pass and a sixth ends the loop.
        if (seen++ >= kWindow) break;
        withSymptom += any ? 1 : 0;
    }
    // Newest first, "a little, none, a little, none, clear" counts 3 and raises the notice.
    return withSymptom >= kALittleCount;
}

void SymptomRules::Answer(int64_t session, const std::optional<SymptomAnswers>& answers) {
    auto& store = ClinicalStore::Get();
    store.SetSymptoms(session, answers);
    ClearPending();
    // The answers must be saved first, because LastAnswered reads them back from the store. A
    // skipped session never raises the notice.
    if (answers && CallsForNotice(store.LastAnswered(kWindow))) store.SetValue(kNotice, "1");
}

bool SymptomRules::NoticeShown() {
    return ClinicalStore::Get().Value(kNotice) == "1";
}

void SymptomRules::DismissNotice() {
    ClinicalStore::Get().DeleteValue(kNotice);
}

std::optional<int64_t> SymptomRules::Pending() {
    auto value = ClinicalStore::Get().Value(kPending);
    if (!value) return std::nullopt;
    // A stored value that is not a number, or is too large, counts as no waiting session.
    try {
        return std::stoll(*value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void SymptomRules::SetPending(int64_t session) {
    ClinicalStore::Get().SetValue(kPending, std::to_string(session));
}

void SymptomRules::ClearPending() {
    ClinicalStore::Get().DeleteValue(kPending);
}
