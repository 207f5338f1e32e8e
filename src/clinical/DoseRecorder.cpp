/*
 * Times play by polling once per frame. Update opens a session row when a training scene is active
 * and an aid wants the dose, adds frame time to it, and has Flush write the running total at
 * intervals. End closes the session when those conditions stop holding or the component is
 * destroyed, and may hand it to SymptomRules for the questions. A session id of 0 means none is
 * open.
 */
#include "clinical/DoseRecorder.h"

#include <array>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "clinical/ClinicalStore.h"
#include "clinical/SymptomRules.h"
#include "platform/app/Application.h"
#include "platform/object/GameObject.h"
#include "platform/object/Objects.h"
#include "platform/object/Scene.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Time.h"

namespace {

constexpr std::array kTrainingScenes{"PlaneWars", "SharpnessTraining",  "TextSelect",
                                     "TextLine",  "StrabismusSelfTest", "HyperopiaTest"};

}  // namespace

bool DoseRecorder::IsTrainingScene(std::string_view scene) {
    for (std::string_view s : kTrainingScenes)
        if (s == scene) return true;
    return false;
}

DoseRecorder* DoseRecorder::Install() {
    auto* object = platform::GameObject::Create("DoseRecorder");
    // Otherwise a scene change would destroy the object, and OnDestroy would end the session.
    platform::DontDestroyOnLoad(object);
    return object->AddComponent<DoseRecorder>();
}

void DoseRecorder::Update() {
    auto* runtime = platform::Runtime::TryGet();
    const platform::Scene* active = runtime ? runtime->scenes().ActiveScene() : nullptr;
    // Nothing is recorded (and no file is made) unless an aid that reads the dose is on.
    const bool wanted = ClinicalSettings::DoseGoal() || ClinicalSettings::SymptomCheck();
    // Moving straight from one training scene to another does not end the session, so its time
    // stays under the first scene's name.
    if (!wanted || !active || !IsTrainingScene(active->name())) {
        End();
        return;
    }
    if (_session == 0) {
        _session = ClinicalStore::Get().BeginSession(active->name(), ClinicalClock::Today());
        _seconds = _unsaved = 0;
    }
    // Going to the background pauses the count but leaves the session open.
    if (platform::Application::InBackground()) return;
    const double dt = platform::Time::deltaTime();
    _seconds += dt;
    _unsaved += dt;
    if (_unsaved >= kFlushSeconds) Flush();
}

void DoseRecorder::OnDestroy() {
    End();
}

void DoseRecorder::Flush() {
    // Writes the whole total, not the part added since the last write, so repeating it does no
    // harm.
    if (_session != 0) ClinicalStore::Get().SetSessionSeconds(_session, _seconds);
    _unsaved = 0;
}

void DoseRecorder::End() {
    // Update calls this on every frame outside training, so it must do nothing when no session is
    // open.
    if (_session == 0) return;
    Flush();
    // A session long enough to ask about is answered on the home page.
    if (ClinicalSettings::SymptomCheck() && _seconds >= SymptomRules::kMinSessionSeconds)
        SymptomRules::SetPending(_session);
    // Cleared last, because the flush and the pending mark above both need the id.
    _session = 0;
    _seconds = 0;
}

TERVANE_COMPONENT(DoseRecorder);
