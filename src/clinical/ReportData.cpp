/*
 * Gathers a snapshot of the last 28 days for the report page and the report document, and words
 * parts of it. Collect reads the settings and the store and keeps the entries from fromDay to
 * toDay, both included. DateRange and LastResults read just the collected fields, so they need a
 * filled ReportData.
 */
#include "clinical/ReportData.h"

#include <cstdio>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "clinical/ContrastSchedule.h"
#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "platform/prefs/PlayerPrefs.h"

namespace {

const char* SymptomText(Symptom s) {
    return s == Symptom::Clear ? "很明显" : s == Symptom::ALittle ? "有一点" : "没有";
}

}  // namespace

ReportData ReportData::Collect() {
    ReportData r;
    // The nickname as the user tab shows it.
    if (platform::PlayerPrefs::HasKey(GameConst::MyUserInfoNickName)) {
        r.nickname = platform::PlayerPrefs::GetString(GameConst::MyUserInfoNickName);
    } else if (GameStatic::User_phone && !GameStatic::User_phone->empty()) {
        r.nickname = *GameStatic::User_phone;
    } else {
        r.nickname = "Orlenta";
    }
    r.toDay = ClinicalClock::Today();
    // Both ends count, hence the + 1: if today is day 100, the range is 73 to 100, which is 28
    // days.
    r.fromDay = r.toDay - kDays + 1;
    r.goalMinutes = ClinicalSettings::GoalMinutes();
    auto& store = ClinicalStore::Get();
    r.doseSeconds = store.DoseByDay(r.fromDay, r.toDay);
    std::vector<AcuityResult> acuity;
    for (const auto& a : store.AcuityResults())
        if (a.day >= r.fromDay && a.day <= r.toDay) acuity.push_back(a);
    // Filtered by date first, then reduced to one entry per eye and day, so a result outside the
    // range cannot stand in for a day inside it.
    r.acuity = ClinicalResults::BestPerEyeAndDay(acuity);
    for (const auto& s : store.StrabismusResults())
        if (s.day >= r.fromDay && s.day <= r.toDay) r.strabismus.push_back(s);
    r.treatment = ClinicalSettings::Treatment();
    if (r.treatment) {
        // The returned value is not used. The call comes before Contrasts() is read, so that
        // whatever it records for today is already in the list.
        ContrastSchedule::Today();
        for (auto [day, percent] : store.Contrasts())
            if (day >= r.fromDay && day <= r.toDay) r.contrast[day] = percent;
    }
    for (const auto& s : store.Sessions(r.fromDay, r.toDay)) {
        // Skipped sessions and sessions without a complaint leave no note, so an empty list means
        // no symptom was reported in the range.
        if (!s.symptoms || (!s.symptoms->AnyALittle() && !s.symptoms->AnyClear())) continue;
        // Drops the year and its hyphen: "2027-03-04" becomes "03-04".
        std::string note = ClinicalClock::DayText(s.day).substr(5) + " ";
        const std::pair<const char*, Symptom> answers[] = {{"头疼", s.symptoms->headache},
                                                           {"看东西重影", s.symptoms->doubleVision},
                                                           {"眼睛累", s.symptoms->tiredEyes}};
        bool first = true;
        for (auto [question, answer] : answers) {
            if (answer == Symptom::None) continue;
            // Questions answered with none are left out, giving for example "03-04
            // 头疼：有一点，眼睛累：很明显".
            note += (first ? "" : "，") + std::string(question) + "：" + SymptomText(answer);
            first = false;
        }
        r.symptomNotes.push_back(note);
    }
    return r;
}

std::string ReportData::DateRange() const {
    return ClinicalClock::DayText(fromDay) + " 至 " + ClinicalClock::DayText(toDay);
}

std::vector<std::string> ReportData::LastResults() const {
    std::vector<std::string> lines;
    std::map<std::string, ClinicalResults::EyeDay> lastAcuity;
    for (const auto& a : acuity)
        lastAcuity[a.eye] = a;  // in day order per eye: the last one stays
    for (const auto& [eye, a] : lastAcuity)
        lines.push_back("远视量化 " + eye + "：" + a.level + "（" + ClinicalClock::DayText(a.day) + "）");
    if (!strabismus.empty()) {
        // Takes the last entry as the newest, which relies on the store listing the results in day
        // order; Collect keeps that order.
        const auto& s = strabismus.back();
        lines.push_back("斜视自测 左眼：" + s.leftDirection + " " + s.leftDegree + "；右眼：" +
                        s.rightDirection + " " + s.rightDegree + "（" + ClinicalClock::DayText(s.day) + "）");
    }
    // The list is never empty, so the page and the document can print it without a case of their
    // own.
    if (lines.empty()) lines.push_back("这段时间还没有自测结果");
    return lines;
}
