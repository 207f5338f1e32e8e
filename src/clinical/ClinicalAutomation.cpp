/*
 * Turns JSON commands into calls on the clinical classes and answers in JSON. Register ties each
 * command name to a lambda, and bad arguments leave these as std::runtime_error. For "clinical" a
 * given "set" goes through Apply before State builds the reply, so the reply shows the values
 * after the change. State keeps nothing between calls; it reads the settings, clock, store and
 * symptom rules each time.
 */
#include "clinical/ClinicalAutomation.h"

#include <stdexcept>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "clinical/ClinicalStore.h"
#include "clinical/ContrastSchedule.h"
#include "clinical/ReportData.h"
#include "clinical/ReportDocument.h"
#include "clinical/SymptomRules.h"
#include "platform/app/Application.h"
#include "platform/automation/AutomationDriver.h"

using platform::Json;

namespace {

// A value that is not a string and a string that names no eye end in the same error. Callers test
// for the key first, since at() throws its own exception when it is missing.
Eye EyeArgument(const Json& set, const char* key) {
    const auto& v = set.at(key);
    auto eye = v.is_string() ? ClinicalSettings::ParseEye(v.get<std::string>()) : std::nullopt;
    if (!eye) throw std::runtime_error(std::string("\"") + key + "\" must be \"left\" or \"right\"");
    return *eye;
}

}  // namespace

Json ClinicalAutomation::State() {
    Json s = Json::object();
    // An uncalibrated display is reported as null, so a reader can tell it from a number.
    const auto pxPerMm = ClinicalSettings::PxPerMm();
    s["pxPerMm"] = pxPerMm ? Json(*pxPerMm) : Json(nullptr);
    s["redLens"] = ClinicalSettings::EyeName(ClinicalSettings::RedLens());
    s["layerMax"] = {{"red", ClinicalSettings::LayerMaxRed()}, {"blue", ClinicalSettings::LayerMaxBlue()}};
    const int today = ClinicalClock::Today();
    s["today"] = ClinicalClock::DayText(today);
    s["treatment"] = {{"on", ClinicalSettings::Treatment()},
                      {"weakerEye", ClinicalSettings::EyeName(ClinicalSettings::WeakerEye())},
                      {"stepPoints", ClinicalSettings::StepPoints()}};
    auto& store = ClinicalStore::Get();
    // Today's value first: asking for it stores the days up to today.
    const Json contrastToday =
        ClinicalSettings::Treatment() ? Json(ContrastSchedule::Today()) : Json(nullptr);
    // JSON object keys are strings, so the day numbers become date text here.
    Json perDay = Json::object();
    for (auto [day, percent] : store.Contrasts())
        perDay[ClinicalClock::DayText(day)] = percent;
    s["contrast"] = {
        {"today", ClinicalSettings::Treatment() ? Json(ContrastSchedule::Today()) : Json(nullptr)},
        {"days", perDay},
        {"goalReached", ClinicalSettings::Treatment() && ContrastSchedule::GoalReached()}};
    // Both ends count, so the window is 28 days: for day 20000 it runs from 19973 to 20000.
    const auto dose = store.DoseByDay(today - 27, today);
    Json days = Json::array();
    // DoseByDay has no entry for a day without sessions. Walking the days instead of the map gives
    // one entry per day, oldest first, with 0 seconds in the gaps.
    for (int d = today - 27; d <= today; ++d) {
        auto it = dose.find(d);
        days.push_back(
            {{"date", ClinicalClock::DayText(d)}, {"seconds", it == dose.end() ? 0.0 : it->second}});
    }
    s["dose"] = {{"on", ClinicalSettings::DoseGoal()},
                 {"goalMinutes", ClinicalSettings::GoalMinutes()},
                 {"days", days}};
    Json sessions = Json::array();
    for (const auto& session : store.Sessions(today - 27, today)) {
        Json j = {{"id", session.id},
                  {"scene", session.scene},
                  {"date", ClinicalClock::DayText(session.day)},
                  {"seconds", session.seconds},
                  {"skipped", session.skipped}};
        // "answers" is left out when none are stored; "skipped" then tells whether the questions
        // were passed over.
        if (session.symptoms)
            j["answers"] = {{"headache", static_cast<int>(session.symptoms->headache)},
                            {"doubleVision", static_cast<int>(session.symptoms->doubleVision)},
                            {"tiredEyes", static_cast<int>(session.symptoms->tiredEyes)}};
        sessions.push_back(j);
    }
    // "on" is the effective value: it is also true when only treatment mode is on, as is the one
    // under "dose".
    s["symptoms"] = {{"on", ClinicalSettings::SymptomCheck()},
                     {"sessions", sessions},
                     {"pending", SymptomRules::Pending() ? Json(*SymptomRules::Pending()) : Json(nullptr)}};
    s["notice"] = SymptomRules::NoticeShown();
    return s;
}

// Works in two passes: the first checks the input and fills optionals, the second stores those
// that were filled. Keys it does not know are ignored.
void ClinicalAutomation::Apply(const Json& set) {
    if (!set.is_object()) throw std::runtime_error("\"set\" must be an object");
    // Check everything first, so a bad value changes nothing.
    std::optional<Eye> redLens, weakerEye;
    std::optional<bool> treatment, doseGoal, symptomCheck;
    std::optional<int> goalMinutes, stepPoints;
    if (set.contains("redLens")) redLens = EyeArgument(set, "redLens");
    if (set.contains("weakerEye")) weakerEye = EyeArgument(set, "weakerEye");
    // An absent key leaves the optional empty, which later means "do not touch this setting". Only
    // a JSON boolean passes; 1 or "true" is refused.
    auto flag = [&](const char* key, std::optional<bool>& out) {
        if (!set.contains(key)) return;
        if (!set.at(key).is_boolean())
            throw std::runtime_error(std::string("\"") + key + "\" must be true or false");
        out = set.at(key).get<bool>();
    };
    flag("treatment", treatment);
    flag("doseGoal", doseGoal);
    flag("symptomCheck", symptomCheck);
    if (set.contains("goalMinutes")) {
        const auto& v = set.at("goalMinutes");
        // The type test comes first, so get<int>() is reached only for integers; 30.5 or "30" is
        // refused. The message spells out the limits and must change together with kGoalMinutesMin
        // and kGoalMinutesMax.
        if (!v.is_number_integer() || v.get<int>() < ClinicalSettings::kGoalMinutesMin ||
            v.get<int>() > ClinicalSettings::kGoalMinutesMax)
            throw std::runtime_error("\"goalMinutes\" must be a whole number from 10 to 120");
        goalMinutes = v.get<int>();
    }
    if (set.contains("stepPoints")) {
        const auto& v = set.at("stepPoints");
        // This is the same set of values that SetStepPoints accepts, so the two must be changed
        // together.
        if (!v.is_number_integer() || (v.get<int>() != 0 && v.get<int>() != 5 && v.get<int>() != 10))
            throw std::runtime_error("\"stepPoints\" must be 0, 5 or 10");
        stepPoints = v.get<int>();
    }
    if (redLens) ClinicalSettings::SetRedLens(*redLens);
    if (weakerEye) ClinicalSettings::SetWeakerEye(*weakerEye);
    // The results of this setter and the next can be ignored, as their ranges were checked above.
    if (goalMinutes) ClinicalSettings::SetGoalMinutes(*goalMinutes);
    if (stepPoints) ClinicalSettings::SetStepPoints(*stepPoints);
    // These conditions ask whether a value was given, not whether it is true: {"doseGoal": false}
    // passes the test and stores false.
    if (doseGoal) ClinicalSettings::SetDoseGoal(*doseGoal);
    if (symptomCheck) ClinicalSettings::SetSymptomCheck(*symptomCheck);
    if (treatment) ClinicalSettings::SetTreatment(*treatment);
}

void ClinicalAutomation::Register(platform::AutomationDriver& driver) {
    driver.AddCommand("clinical", [](const Json& c) {
        if (c.contains("set")) Apply(c.at("set"));
        return Json{{"clinical", State()}};
    });
    // The app going to the background and coming back, as a phone would report it.
    driver.AddCommand("background", [](const Json& c) {
        // The end() test must stay first, since the other operand dereferences the iterator.
        const auto v = c.find("on");
        if (v == c.end() || !v->is_boolean()) throw std::runtime_error("\"on\" (true or false) is required");
        platform::Application::SetInBackground(v->get<bool>());
        return Json{{"background", platform::Application::InBackground()}};
    });
    driver.AddCommand("report", [](const Json& c) {
        const auto pdf = c.find("pdf");
        if (pdf == c.end() || !pdf->is_string() || pdf->get<std::string>().empty())
            throw std::runtime_error("\"pdf\" (a path) is required");
        std::string png;
        if (auto p = c.find("png"); p != c.end()) {
            if (!p->is_string()) throw std::runtime_error("\"png\" must be a path");
            png = p->get<std::string>();
        }
        // The files and the reply use this one collected set of data, so the nickname and date
        // range returned are those handed to the writer.
        const ReportData data = ReportData::Collect();
        std::string error;
        if (!ReportDocument::Write(data, pdf->get<std::string>(), png, &error))
            throw std::runtime_error("the report could not be written: " + error);
        return Json{{"pdf", pdf->get<std::string>()},
                    {"png", png},
                    {"nickname", data.nickname},
                    {"dateRange", data.DateRange()}};
    });
    driver.AddCommand("calibrate", [](const Json& c) {
        const auto v = c.find("pxPerMm");
        // The calibration is stored inside this condition. SetPxPerMm comes last, so it runs only
        // for a number, and its refusal of a value out of range ends in the same error.
        if (v == c.end() || !v->is_number() || !ClinicalSettings::SetPxPerMm(v->get<float>()))
            throw std::runtime_error("\"pxPerMm\" must be a number from 1 to 40");
        return Json{{"clinical", State()}};
    });
    driver.AddCommand("clock", [](const Json& c) {
        const auto v = c.find("date");
        // A missing key, a value that is not a string and an impossible date all become an empty
        // optional, so one check covers them.
        auto day =
            v != c.end() && v->is_string() ? ClinicalClock::ParseDay(v->get<std::string>()) : std::nullopt;
        if (!day) throw std::runtime_error("\"date\" must be a date \"YYYY-MM-DD\"");
        ClinicalClock::SetTestDay(*day);
        // The date is read back through the clock rather than echoed from the input.
        return Json{{"date", ClinicalClock::DayText(ClinicalClock::Today())}};
    });
}
