#pragma once
// The parent's choices for the clinical aids, kept in the stored preferences. Every aid is off until the
// parent switches it on, and an absent key reads as that off state, so a device that never opened the
// training settings behaves exactly as before.
#include <optional>
#include <string>

enum class Eye { Left = 0, Right = 1 };

class ClinicalSettings {
  public:
    static constexpr int kGoalMinutesDefault = 30;
    static constexpr int kGoalMinutesMin = 10;
    static constexpr int kGoalMinutesMax = 120;
    static constexpr int kStepPointsDefault = 5;

    // Pixels per millimetre of this display, from the screen calibration; none until calibrated.
    static std::optional<float> PxPerMm();
    // Stores a calibration; values outside a plausible display range (1 to 40 px/mm) are refused.
    static bool SetPxPerMm(float pxPerMm);
    static void ClearPxPerMm();

    // The eye behind the red lens (left by default); the other eye sees the blue layer.
    static Eye RedLens();
    static void SetRedLens(Eye eye);

    // The crosstalk calibration: the highest intensity (0 to 1) of each layer that the wrong eye cannot
    // see. 1 (full intensity) until calibrated.
    static float LayerMaxRed();
    static float LayerMaxBlue();
    static void SetLayerMaxRed(float intensity);
    static void SetLayerMaxBlue(float intensity);

    // Treatment mode: the fellow eye's layer is drawn at reduced contrast. Off by default.
    static bool Treatment();
    static void SetTreatment(bool on);
    // The weaker (amblyopic) eye; its layer stays at full contrast.
    static Eye WeakerEye();
    static void SetWeakerEye(Eye eye);

    // The daily play-time goal on the home page and the dose charts. Off by default; treatment mode needs
    // it and turns it on with itself.
    static bool DoseGoal();
    static void SetDoseGoal(bool on);
    // The symptom questions after a session of at least 3 minutes. Off by default; on with treatment mode.
    static bool SymptomCheck();
    static void SetSymptomCheck(bool on);

    // The daily play-time goal, 10 to 120 minutes, 30 by default.
    static int GoalMinutes();
    static bool SetGoalMinutes(int minutes);
    // The daily contrast rise in percentage points: 0, 5 (default) or 10.
    static int StepPoints();
    static bool SetStepPoints(int points);

    // Whether the parent uses any of the aids (one is on or calibrated): only then are the self-tests'
    // results kept for the report.
    static bool InUse();

    static std::string EyeName(Eye eye);  // "left" / "right"
    static std::optional<Eye> ParseEye(const std::string& name);
    // "左眼" / "右眼"
    static std::string EyeCaption(Eye eye);

    static constexpr const char* kDisclaimer = "本应用不能代替医生的检查和诊断";
};
