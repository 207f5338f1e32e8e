/*
 * Keeps the home tab's progress bar, symptom questions and notice in step with the stored records.
 * Refresh runs at start and then every second, and opens a panel only while it is hidden. Opening
 * the questions sets _session and resets _answers; the answer buttons then fill _answers and
 * ShowChoices recolours from it. Submit and skip both hand _session to SymptomRules::Answer, hide
 * the panel and refresh.
 */
#include "clinical/HomeClinical.h"

#include <algorithm>
#include <cmath>

#include "clinical/ChartCanvas.h"
#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "clinical/ClinicalStore.h"
#include "clinical/ContrastSchedule.h"
#include "clinical/SymptomRules.h"
#include "core/tools/CommonTools.h"

namespace {

constexpr const char* kGoalNoticeSeen = "goalNoticeDismissed";

}  // namespace

void HomeClinical::Start() {
    Refresh();
    // The session that just ended is recorded in the first frames of the home page.
    InvokeRepeating("Refresh", 0.2, 1.0, [this] { Refresh(); });
}

void HomeClinical::Refresh() {
    const bool dose = ClinicalSettings::DoseGoal();
    if (Progress) Progress->SetActive(dose);
    if (dose) {
        const int goal = ClinicalSettings::GoalMinutes();
        // Rounded down to whole minutes, so 29 min 59 s against a goal of 30 shows 29 and does not
        // yet count as reached.
        const int minutes =
            static_cast<int>(std::floor(ClinicalStore::Get().DaySeconds(ClinicalClock::Today()) / 60.0));
        if (TextProgress)
            TextProgress->text = "今日训练 " + std::to_string(minutes) + " / " + std::to_string(goal) +
                                 " 分钟" + (minutes >= goal ? "，已达成" : "");
        // The share is held to 0..1 so the bar stays inside its frame: 45 of 30 minutes would
        // otherwise stretch it to 1.5.
        if (ProgressFill)
            ProgressFill->anchorMax.x =
                std::clamp(static_cast<float>(minutes) / static_cast<float>(goal), 0.0f, 1.0f);
    }
    // An open panel is left alone, since filling it again each second would wipe the answers
    // chosen so far.
    if (SymptomPanel && !SymptomPanel->activeSelf()) {
        const auto pending = ClinicalSettings::SymptomCheck() ? SymptomRules::Pending() : std::nullopt;
        if (pending) {
            _session = *pending;
            std::fill(std::begin(_answers), std::end(_answers), -1);
            ShowChoices();
            SymptomPanel->SetActive(true);
        }
    }
    if (Notice && !Notice->activeSelf() && ClinicalStore::Get().HasRecords()) {
        const char* text = nullptr;
        // Both notices share one panel, and the symptom notice wins when both apply.
        if (SymptomRules::NoticeShown()) {
            text = kSymptomNotice;
        } else if (ClinicalSettings::Treatment() && ContrastSchedule::GoalReached() &&
                   !ClinicalStore::Get().Value(kGoalNoticeSeen)) {
            text = kGoalNotice;
        }
        if (text) {
            if (TextNotice) TextNotice->text = text;
            Notice->SetActive(true);
        }
    }
}

void HomeClinical::ButtonAnswer(int choice) {
    if (choice < 0 || choice >= 9) return;
    // Choice 5 is question 1 (5 / 3) with answer 2 (5 % 3). The range check above keeps the index
    // within the three answers.
    _answers[choice / 3] = choice % 3;
    ShowChoices();
}

void HomeClinical::ShowChoices() {
    for (size_t i = 0; i < Choices.size() && i < 9; ++i)
        if (Choices[i])
            Choices[i]->color = _answers[i / 3] == static_cast<int>(i % 3) ? ChartCanvas::Hex(0x4a9de0)
                                                                           : ChartCanvas::Hex(0xe8f0f7);
}

void HomeClinical::ButtonSubmit() {
    // -1 marks an unanswered question. It must not get past here, because the mapping below would
    // turn it into Symptom::None.
    if (std::any_of(std::begin(_answers), std::end(_answers), [](int a) { return a < 0; })) {
        CommonTools::WarningTip("请回答三个问题");
        return;
    }
    auto symptom = [](int a) { return a == 2 ? Symptom::Clear : a == 1 ? Symptom::ALittle : Symptom::None; };
    SymptomRules::Answer(_session,
                         SymptomAnswers{symptom(_answers[0]), symptom(_answers[1]), symptom(_answers[2])});
    if (SymptomPanel) SymptomPanel->SetActive(false);
    // Answer has already cleared the pending session, so this refresh does not reopen the panel
    // for it, but it can show a notice the answers have just raised.
    Refresh();
}

void HomeClinical::ButtonSkip() {
    SymptomRules::Answer(_session, std::nullopt);
    if (SymptomPanel) SymptomPanel->SetActive(false);
    Refresh();
}

void HomeClinical::ButtonDismissNotice() {
    // Tested in the same order as in Refresh. When both notices apply, this clears the symptom one
    // and a later refresh can still show the other.
    if (SymptomRules::NoticeShown()) {
        SymptomRules::DismissNotice();
    } else {
        ClinicalStore::Get().SetValue(kGoalNoticeSeen, "1");
    }
    if (Notice) Notice->SetActive(false);
}

TERVANE_COMPONENT(HomeClinical);
