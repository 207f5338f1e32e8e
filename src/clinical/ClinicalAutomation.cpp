#include "clinical/ClinicalAutomation.h"

#include <stdexcept>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "platform/automation/AutomationDriver.h"

using platform::Json;

namespace {

Eye EyeArgument(const Json& set, const char* key) {
    const auto& v = set.at(key);
    auto eye = v.is_string() ? ClinicalSettings::ParseEye(v.get<std::string>()) : std::nullopt;
    if (!eye) throw std::runtime_error(std::string("\"") + key + "\" must be \"left\" or \"right\"");
    return *eye;
}

}  // namespace

Json ClinicalAutomation::State() {
    Json s = Json::object();
    const auto pxPerMm = ClinicalSettings::PxPerMm();
    s["pxPerMm"] = pxPerMm ? Json(*pxPerMm) : Json(nullptr);
    s["redLens"] = ClinicalSettings::EyeName(ClinicalSettings::RedLens());
    s["layerMax"] = {{"red", ClinicalSettings::LayerMaxRed()}, {"blue", ClinicalSettings::LayerMaxBlue()}};
    s["today"] = ClinicalClock::DayText(ClinicalClock::Today());
    return s;
}

void ClinicalAutomation::Apply(const Json& set) {
    if (!set.is_object()) throw std::runtime_error("\"set\" must be an object");
    // Check everything first, so a bad value changes nothing.
    std::optional<Eye> redLens;
    if (set.contains("redLens")) redLens = EyeArgument(set, "redLens");
    if (redLens) ClinicalSettings::SetRedLens(*redLens);
}

void ClinicalAutomation::Register(platform::AutomationDriver& driver) {
    driver.AddCommand("clinical", [](const Json& c) {
        if (c.contains("set")) Apply(c.at("set"));
        return Json{{"clinical", State()}};
    });
    driver.AddCommand("calibrate", [](const Json& c) {
        const auto v = c.find("pxPerMm");
        if (v == c.end() || !v->is_number() || !ClinicalSettings::SetPxPerMm(v->get<float>()))
            throw std::runtime_error("\"pxPerMm\" must be a number from 1 to 40");
        return Json{{"clinical", State()}};
    });
    driver.AddCommand("clock", [](const Json& c) {
        const auto v = c.find("date");
        auto day =
            v != c.end() && v->is_string() ? ClinicalClock::ParseDay(v->get<std::string>()) : std::nullopt;
        if (!day) throw std::runtime_error("\"date\" must be a date \"YYYY-MM-DD\"");
        ClinicalClock::SetTestDay(*day);
        return Json{{"date", ClinicalClock::DayText(ClinicalClock::Today())}};
    });
}
