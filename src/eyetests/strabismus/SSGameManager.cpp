/*
 * Runs a two-phase self-test per eye, driven by button and toggle handlers. In the direction phase
 * a timed coroutine shows pictures with counting clips, then a clock hour is picked. In the level
 * phase the toggles are laid along the line through that hour, a second coroutine walks them, and
 * a number is picked. Readings live in SSData, with -1 for not measured; _eyeNum and _eyeLevel
 * hold the eye each phase is working on, 1 for right and 0 for left. The result step fills
 * _config, which the confirming step logs and records before the readings are cleared and the
 * scene reloads.
 */
#include "eyetests/strabismus/SSGameManager.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "clinical/ClinicalResults.h"
#include "eyetests/strabismus/SSData.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/reflect/JsonUtility.h"
#include "platform/ui/RectTransform.h"

using platform::GameObject;
using platform::Log;
using platform::Vector2;

namespace {

constexpr const char* kReady = "SS_请做好准备";
// Points on each line, numbered 0 to 12. The last one reaches the far end of the line when PosDuan
// is 12.
constexpr int kLinePoints = 13;
constexpr platform::Color kBlack{0, 0, 0, 1};

// "{0}", "{1}"... of a format text replaced by the values, in order.
std::string Format(std::string pattern, std::initializer_list<int32_t> values) {
    // The running index builds the mark, so the first value fills "{0}" and the second "{1}". One
    // occurrence of each is replaced: "方向{0}；程度{1}；" with 3 and 5 becomes "方向3；程度5；". A mark
    // without a value stays in the text.
    int index = 0;
    for (int32_t value : values) {
        std::string mark = "{" + std::to_string(index++) + "}";
        if (auto at = pattern.find(mark); at != std::string::npos)
            pattern.replace(at, mark.size(), std::to_string(value));
    }
    return pattern;
}

void Show(const platform::Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetText(const platform::Ref<platform::Text>& label, const std::string& text) {
    if (label) label->text = text;
}

void SetInteractable(platform::Selectable* control, bool interactable) {
    if (control) control->interactable = interactable;
}

// The button a per-eye label belongs to: on the label's own object, or on the object it labels.
platform::Button* ButtonOf(const platform::Ref<platform::Text>& label) {
    if (!label) return nullptr;
    GameObject* object = label->gameObject();
    if (auto* button = object->GetComponent<platform::Button>()) return button;
    return object->parent() ? object->parent()->GetComponent<platform::Button>() : nullptr;
}

// Clears the toggles without raising their change callbacks, so that a reset is not taken for a
// choice.
void SwitchOffSilently(const std::vector<platform::Ref<platform::Toggle>>& toggles) {
    for (auto& toggle : toggles)
        if (toggle) toggle->SetIsOnWithoutNotify(false);
}

}  // namespace

// The board as the line formulas read it: the anchors' positions and the inset of the line ends.
struct SSGameManager::Board {
    float x[8], y[8];
    float w, h;
};

// The bare name without folder or extension, which is what the sound lookups compare:
// "Sounds/3.wav" gives "3".
std::string SSGameManager::ClipName(const platform::AudioClip& clip) {
    return std::filesystem::path(clip.name()).stem().string();
}

// Canvas coordinates for a UI object, the plain x and y of its position for any other. MoveTo
// makes the same distinction, so a point read here can be written there.
Vector2 SSGameManager::WorldPoint(const GameObject& object) {
    if (auto* rect = dynamic_cast<const platform::RectTransform*>(object.transform()))
        return rect->canvasPosition();
    platform::Vector3 p = object.transform()->position();
    return {p.x, p.y};
}

void SSGameManager::MoveTo(GameObject& object, Vector2 point) {
    if (auto* rect = dynamic_cast<platform::RectTransform*>(object.transform())) {
        rect->SetCanvasPosition(point);
        return;
    }
    object.transform()->SetPosition({point.x, point.y, 0});
}

// ---- Direction phase -------------------------------------------------------------------------------------

void SSGameManager::BtnSelectLeftRightEye(int32_t eyeNum) {
    // Remembered for the whole direction phase: the handlers that follow take the eye from here.
    // An unknown number is logged, and the panels still open.
    _eyeNum = eyeNum;
    if (eyeNum == 1) {
        Show(ImgDirectionR, true);
        Show(ImgDirectionL, false);
    } else if (eyeNum == 0) {
        Show(ImgDirectionL, true);
        Show(ImgDirectionR, false);
    } else {
        Log::Error(Format("_eyeNum数据出错：{0}", {eyeNum}));
    }
    Show(PanelDirectionGame, true);
    Show(PanelEyeDirection, true);
    Show(PanelDirectionMain, false);
}

void SSGameManager::BtnEyeDirectionStart() {
    Show(PanelTime, true);
    Show(PanelEyeDirection, false);
    // The handler returns at once; the coroutine carries the run on and opens the choice panel
    // itself when it ends.
    StartCoroutine(StartTimeRun(), "SSGameManager.StartTimeRun");
}

double SSGameManager::ReadyLength() const {
    auto clip = GetSoundClip(kReady);
    if (!clip) {
        // Without it the runs start at once instead of stalling.
        Log::Error(std::string("斜视自测缺少提示音：") + kReady);
        return 0;
    }
    return platform::AudioEngine::ClipLength(clip);
}

// Shows the first picture during the ready cue, then each picture for EveryDirectionTime together
// with the clip named after its index. With 13 pictures the clips are "0" to "12", and the run
// lasts the ready cue plus 13 steps. An empty picture list goes from the cue straight to the
// choice panel.
platform::Coroutine SSGameManager::StartTimeRun() {
    const size_t steps = TimeMangerList.size();
    PlaySoundClip(kReady);
    size_t i = 0;
    if (TimeManger && i < steps) TimeManger->sprite = TimeMangerList[i];
    // Named awaitables: g++ 12 destroys a temporary one in a co_await expression twice.
    platform::WaitForSeconds ready{ReadyLength()};
    co_await ready;
    for (; i < steps; ++i) {
        if (TimeManger) TimeManger->sprite = TimeMangerList[i];
        PlaySoundClip(std::to_string(i));
        platform::WaitForSeconds step{EveryDirectionTime};
        co_await step;
    }
    OpenPanelDirectionTest();
}

void SSGameManager::OpenPanelDirectionTest() {
    // Locked until EmpToggleTrans receives an hour, so this run cannot be finished without a
    // choice.
    SetInteractable(BtnDirectionTestOver.Get(), false);
    SwitchOffSilently(DirectionToggles);
    Show(PanelDirectionTest, true);
    if (_eyeNum == 1) {
        PlaySoundClip("右眼斜视方向结束");
        SetText(TextDirectionSelect, "请选择<color=orange>右眼</color>坚持5秒困难的时间点");
    } else if (_eyeNum == 0) {
        PlaySoundClip("左眼斜视方向结束");
        SetText(TextDirectionSelect, "请选择<color=orange>左眼</color>坚持5秒困难的时间点");
    } else {
        Log::Error(Format("_eyeNum数据出错：{0}", {_eyeNum}));
    }
}

// Stores the chosen clock hour for the current eye and turns its button caption into the one for a
// repeat. Choosing again overwrites the earlier hour.
void SSGameManager::EmpToggleTrans(int32_t time) {
    SetInteractable(BtnDirectionTestOver.Get(), true);
    if (_eyeNum == 1) {
        SSData::EyeRightTime = time;
        SetText(ButDireactionRightEyeTest, "重新检测");
        if (ButDireactionRightEyeTest) ButDireactionRightEyeTest->color = kBlack;
        SetText(TextDireactionRightEyeTime, Format("方向{0}点", {time}));
    } else if (_eyeNum == 0) {
        SSData::EyeLeftTime = time;
        SetText(ButDireactionLeftEyeTest, "重新检测");
        if (ButDireactionLeftEyeTest) ButDireactionLeftEyeTest->color = kBlack;
        SetText(TextDireactionLeftEyeTime, Format("方向{0}点", {time}));
    } else {
        Log::Error(Format("_eyeNum数据出错：{0}", {_eyeNum}));
    }
}

// Starts the direction phase again for the given eye. The stored hour stays in force until a new
// one is chosen.
void SSGameManager::ButDireactionLeftRightEyeTest(int32_t num) {
    Show(PanelDirectionTest, false);
    BtnSelectLeftRightEye(num);
}

void SSGameManager::BtnDirectionTest() {
    Log::Info(Format("记录时间点:左{0}右{1}", {SSData::EyeLeftTime, SSData::EyeRightTime}));
    Show(PanelDirectionTest, false);
    Show(PanelDirectionGame, false);
    // The left eye goes first when it has an hour, otherwise the right one: with left -1 and right
    // 3 the level phase opens for eye 1.
    OpenPanelLevelGame(SSData::EyeLeftTime != -1 ? 0 : 1);
}

// ---- Level phase -----------------------------------------------------------------------------------------

void SSGameManager::OpenPanelLevelGame(int32_t eye) {
    // BtnEyelLevel shrinks this object to 0.95. Full size is restored before the points are read
    // and the toggles placed, so that each run is laid out at the same scale.
    if (LevelGame) LevelGame->transform()->localScale = {1, 1, 1};
    Show(LevelGame, false);
    Show(EyelLevel, true);
    Show(PanelLevelGame, true);
    _eyeLevel = eye;
    int32_t hour = 0;
    if (eye == 1) {
        Show(ImgLevelL, false);
        Show(ImgLevelR, true);
        hour = SSData::EyeRightTime;
    } else if (eye == 0) {
        Show(ImgLevelL, true);
        Show(ImgLevelR, false);
        hour = SSData::EyeLeftTime;
    } else {
        Log::Error(Format("斜视程度数据出错：{0}", {eye}));
        return;
    }
    // Empty when the eye has no hour or the board cannot be read; the loop below then moves
    // nothing.
    std::vector<Vector2> points = TimeOrNum(hour);
    // The list has 13 points; toggles past it, if any, stay where they are.
    for (size_t j = 0; j < LevelToggles.size() && j < points.size(); ++j)
        if (LevelToggles[j]) MoveTo(*LevelToggles[j]->gameObject(), points[j]);
    // A new run starts on an empty line, also when the other eye's run lit it before.
    SwitchOffSilently(LevelToggles);
}

void SSGameManager::BtnEyelLevel() {
    Show(LevelGame, true);
    Show(EyelLevel, false);
    if (LevelGame) LevelGame->transform()->localScale = {0.95f, 0.95f, 0.95f};
    StartCoroutine(WaitEyelLevel(), "SSGameManager.WaitEyelLevel");
}

// Switches the first toggle on during the ready cue and holds it for one more EveryLevelTime
// before the count begins. The number of steps comes from the direction pictures, not from the
// toggles, so both runs count equally far. With 13 pictures the run lasts the cue plus 14 times
// EveryLevelTime.
platform::Coroutine SSGameManager::WaitEyelLevel() {
    const size_t steps = TimeMangerList.size();
    auto switchOn = [this](size_t i) {
        // The step count may exceed the number of toggles; such a step still plays its clip and
        // waits.
        if (i < LevelToggles.size() && LevelToggles[i]) LevelToggles[i]->SetIsOn(true);
    };
    PlaySoundClip(kReady);
    size_t i = 0;
    switchOn(i);
    platform::WaitForSeconds ready{ReadyLength()};
    co_await ready;
    platform::WaitForSeconds first{EveryLevelTime};
    co_await first;
    while (i < steps) {
        PlaySoundClip(std::to_string(i));
        switchOn(i);
        ++i;
        platform::WaitForSeconds step{EveryLevelTime};
        co_await step;
    }
    OpenPanelLevelTest();
}

void SSGameManager::OpenPanelLevelTest() {
    Show(LevelGame, false);
    Show(EyelLevel, true);
    Show(PanelLevelTest, true);
    Show(PanelLevelGame, false);
    SetInteractable(BtnLevelTest.Get(), false);
    SwitchOffSilently(NumberToggles);
    // Holds references to the labels, since the loop below handles both eyes alike. The rows live
    // no longer than that loop.
    struct EyeRow {
        const platform::Ref<platform::Text>& button;
        const platform::Ref<platform::Text>& summary;
        int32_t time, number;
    };
    for (const EyeRow& row :
         {EyeRow{ButLevelLeftEye, TextLevelLeftEye, SSData::EyeLeftTime, SSData::EyeLeftNumber},
          EyeRow{ButLevelLRightEye, TextLevelRightEye, SSData::EyeRightTime, SSData::EyeRightNumber}}) {
        // An eye without an hour has no line to test along, so its button is locked and captioned
        // as having no data. An eye with an hour but no number shows "--" for the level.
        if (row.time == -1) {
            SetInteractable(ButtonOf(row.button), false);
            SetText(row.button, "暂无数据");
        } else if (row.number == -1) {
            SetText(row.summary, Format("方向{0}；程度--；", {row.time}));
        } else {
            SetText(row.summary, Format("方向{0}；程度{1}；", {row.time, row.number}));
        }
    }
    if (_eyeLevel == 1) {
        PlaySoundClip("右眼斜视程度结束");
        SetText(TextLevelSelect, "请选择<color=orange>右眼</color>坚持5秒困难的数字");
    } else if (_eyeLevel == 0) {
        PlaySoundClip("左眼斜视程度结束");
        SetText(TextLevelSelect, "请选择<color=orange>左眼</color>坚持5秒困难的数字");
    } else {
        Log::Error(Format("_eyeLevel数据出错：{0}", {_eyeLevel}));
    }
}

// Stores the chosen number for the eye of the level phase and unlocks the finish button that
// OpenPanelLevelTest locked. The summary is rewritten with the hour from the direction phase
// beside the new number.
void SSGameManager::LevelToggleTrans(int32_t time) {
    SetInteractable(BtnLevelTest.Get(), true);
    if (_eyeLevel == 1) {
        SSData::EyeRightNumber = time;
        SetText(ButLevelLRightEye, "重新检测");
        if (ButLevelLRightEye) ButLevelLRightEye->color = kBlack;
        SetText(TextLevelRightEye, Format("方向{0}；程度{1}；", {SSData::EyeRightTime, time}));
    } else if (_eyeLevel == 0) {
        SSData::EyeLeftNumber = time;
        SetText(ButLevelLeftEye, "重新检测");
        if (ButLevelLeftEye) ButLevelLeftEye->color = kBlack;
        SetText(TextLevelLeftEye, Format("方向{0}；程度{1}；", {SSData::EyeLeftTime, time}));
    } else {
        Log::Error(Format("_eyeLevel数据出错：{0}", {_eyeLevel}));
    }
}

// Goes back to the level run for the given eye, using the hour already stored; the direction phase
// is not repeated.
void SSGameManager::ButLevelLeftRightEyeTest(int32_t num) {
    Show(PanelLevelTest, false);
    OpenPanelLevelGame(num);
}

// ---- Result ----------------------------------------------------------------------------------------------

std::string SSGameManager::DirectionLabel(int32_t eye, int32_t hour) {
    // 6 and 12 are vertical for either eye. Anything outside 1 to 12, including the -1 of an eye
    // not measured, gives "--". Hour 3 gives "外斜" for the left eye and "内斜" for the right.
    if (hour == 6 || hour == 12) return "垂直斜视";
    bool towardsRight = hour >= 1 && hour <= 5;
    bool towardsLeft = hour >= 7 && hour <= 11;
    if (!towardsRight && !towardsLeft) return "--";
    // The hours 1 to 5 mean outward for the left eye and inward for the right one, 7 to 11 the opposite.
    if (eye == 0) return towardsRight ? "外斜" : "内斜";
    return towardsRight ? "内斜" : "外斜";
}

// The first argument is a label from DirectionLabel, not an eye. Number 1 gives "重度+" for inward
// and inward[11], "微小-", for outward; number 12 gives the reverse. Vertical, unmeasured and
// out-of-range cases have no degree and give "--".
std::string SSGameManager::LevelDirectionResult(const std::string& eye, int32_t num) {
    static const char* const inward[12] = {"重度+", "重度", "重度-", "中度+", "中度", "中度-",
                                           "轻度+", "轻度", "轻度-", "微小+", "微小", "微小-"};
    if ((eye != "内斜" && eye != "外斜") || num < 1 || num > 12) return "--";
    // The outward table is the inward one read backwards.
    return eye == "内斜" ? inward[num - 1] : inward[12 - num];
}

void SSGameManager::ButtonLevelTest() {
    Log::Info(Format("记录时间点:左{0}右{1}", {SSData::EyeLeftTime, SSData::EyeRightTime}));
    Log::Info(Format("记录数字点:左{0}右{1}", {SSData::EyeLeftNumber, SSData::EyeRightNumber}));
    Show(PanelLevelResult, true);
    std::string left = DirectionLabel(0, SSData::EyeLeftTime);
    std::string right = DirectionLabel(1, SSData::EyeRightTime);
    // The degree depends on the direction label, so the directions have to be worked out first.
    std::string leftDegree = LevelDirectionResult(left, SSData::EyeLeftNumber);
    std::string rightDegree = LevelDirectionResult(right, SSData::EyeRightNumber);
    SetText(TextDirectionResultLeft, left);
    SetText(TextDirectionResultRight, right);
    SetText(TextLevelResultLeft, leftDegree);
    SetText(TextLevelResultRight, rightDegree);
    // Takes the text back from the label, so that the record holds what is on screen; the computed
    // text stands in when the label is not set.
    auto shown = [](const platform::Ref<platform::Text>& label, const std::string& computed) {
        return label ? label->text : computed;
    };
    SSConfig config;
    config.RightEyeTime = std::to_string(SSData::EyeRightTime);
    config.RightEyeButton = std::to_string(SSData::EyeRightNumber);
    config.RightEyDirection = shown(TextDirectionResultRight, right);
    config.RightEyeDegree = shown(TextLevelResultRight, rightDegree);
    config.LeftEyeTime = std::to_string(SSData::EyeLeftTime);
    config.LeftEyeButton = std::to_string(SSData::EyeLeftNumber);
    config.LeftEyDirection = shown(TextDirectionResultLeft, left);
    config.LeftEyeDegree = shown(TextLevelResultLeft, leftDegree);
    // Kept until BtnLevelResult, which works from this copy and does not compute the result again.
    _config = std::move(config);
}

// Relies on ButtonLevelTest having filled _config. The result is logged and recorded before
// LoadScene, which clears the readings.
void SSGameManager::BtnLevelResult() {
    Log::Warning("斜视自测上传数据：" + platform::JsonUtility::ToJson(_config));
    // Kept for the parent report once the clinical aids are in use.
    ClinicalResults::RecordStrabismus(_config.LeftEyDirection, _config.LeftEyeDegree,
                                      _config.RightEyDirection, _config.RightEyeDegree);
    LoadScene();
}

const TrainingSceneShell& SSGameManager::Shell() {
    // One shell for all calls, created on first use; reloading and leaving both go through it.
    static const TrainingSceneShell shell({.scene = kSceneName});
    return shell;
}

void SSGameManager::LoadScene() {
    // The readings are static and would outlive the reload, so they are cleared first for the new
    // run to start unmeasured.
    SSData::Clear();
    Shell().Reload();
}

void SSGameManager::BackNative() {
    Shell().Leave();
}

// ---- Sound -----------------------------------------------------------------------------------------------

void SSGameManager::PlaySoundClip(const std::string& name) {
    // The loop does not stop at a match, so clips sharing a name are all played; a name without a
    // clip plays nothing.
    for (auto& clip : SoundClips)
        if (clip && ClipName(*clip) == name && SoundSource) SoundSource->PlayOneShot(clip);
}

// The first clip with the name, or null. ReadyLength uses it to learn how long the cue lasts.
std::shared_ptr<platform::AudioClip> SSGameManager::GetSoundClip(const std::string& name) const {
    for (auto& clip : SoundClips)
        if (clip && ClipName(*clip) == name) return clip;
    return nullptr;
}

// ---- The line through the board --------------------------------------------------------------------------

bool SSGameManager::ReadBoard(Board& board) const {
    // PosDuan and BianDuan are divisors in the line formulas, so zero is refused here for all of
    // them. QuBianDuan is a factor and may be zero. On false the builders return an empty list and
    // the toggles stay where they are.
    if (LevelPos.size() < 8 || !ImageLevelSize || PosDuan == 0 || BianDuan == 0) return false;
    for (size_t a = 0; a < 8; ++a) {
        if (!LevelPos[a]) return false;
        Vector2 p = WorldPoint(*LevelPos[a]);
        board.x[a] = p.x;
        board.y[a] = p.y;
    }
    auto* rect = dynamic_cast<const platform::RectTransform*>(ImageLevelSize->transform());
    if (!rect) return false;
    platform::Rect r = rect->GetCanvasRect();
    // Half of this width or height keeps a line's first point clear of its anchor, and the full
    // size is taken off the span so that the far end gets the same inset.
    board.w = r.width;
    board.h = r.height;
    return true;
}

// Reversing keeps the points and swaps the ends, so one builder serves two opposite hours.
std::vector<Vector2> SSGameManager::Ordered(std::vector<Vector2> points, bool IsNoFrom) {
    if (IsNoFrom) std::reverse(points.begin(), points.end());
    return points;
}

// Opposite hours share a line, and the points run towards the chosen hour. For hour 1 they start
// at the 7 o'clock end; for hour 7 the same points are reversed and start at the 1 o'clock end.
// Any other number, -1 included, gives no points.
std::vector<Vector2> SSGameManager::TimeOrNum(int32_t num) const {
    switch (num) {
        case 1:
            return Pos_7_1_Pos(false);
        case 2:
            return Pos_8_2_Pos(false);
        case 3:
            return Pos_9_3_Pos(false);
        case 4:
            return Pos_10_4_Pos(false);
        case 5:
            return Pos_11_5_Pos(false);
        case 6:
            return Pos_12_6_Pos(false);
        case 7:
            return Pos_7_1_Pos(true);
        case 8:
            return Pos_8_2_Pos(true);
        case 9:
            return Pos_9_3_Pos(true);
        case 10:
            return Pos_10_4_Pos(true);
        case 11:
            return Pos_11_5_Pos(true);
        case 12:
            return Pos_12_6_Pos(true);
        default:
            return {};
    }
}

// The builders compute in 32-bit floats, term by term as written, with the integers converted to float.
std::vector<Vector2> SSGameManager::Pos_7_1_Pos(bool IsNoFrom) const {
    Board b;
    if (!ReadBoard(b)) return {};
    const float N = static_cast<float>(PosDuan), B = static_cast<float>(BianDuan),
                Q = static_cast<float>(QuBianDuan);
    // V is the height between anchors 7 and 3. X is a sum, and equals the width between them when
    // anchor 7 lies at x = 0.
    const float X = b.x[7] + b.x[3], V = b.y[7] - b.y[3];
    std::vector<Vector2> points;
    for (int k = 0; k < kLinePoints; ++k) {
        float fk = static_cast<float>(k);
        // With X 800, V 600, B 4, Q 2, N 12, h 40 and anchor 5 at (0, 100), the points run from
        // (200, 120) to (600, 680). In x the line starts one B-th of the width in and covers Q of
        // those parts; in y it spans the full height less the insets.
        points.push_back({X / B + b.x[5] + fk * (X / B) * Q / N, b.h / 2 + b.y[5] + fk * (V - b.h) / N});
    }
    return Ordered(std::move(points), IsNoFrom);
}

std::vector<Vector2> SSGameManager::Pos_8_2_Pos(bool IsNoFrom) const {
    Board b;
    if (!ReadBoard(b)) return {};
    const float N = static_cast<float>(PosDuan), B = static_cast<float>(BianDuan),
                Q = static_cast<float>(QuBianDuan);
    const float X = b.x[7] + b.x[3], V = b.y[7] - b.y[3];
    std::vector<Vector2> points;
    for (int k = 0; k < kLinePoints; ++k) {
        float fk = static_cast<float>(k);
        // The roles of the axes are swapped against the 7 to 1 line: x spans the width less the
        // insets, y covers Q parts of the height. With the same numbers and w 40, the points run
        // from (20, 250) to (780, 550).
        points.push_back({b.w / 2 + b.x[5] + fk * (X - b.w) / N, V / B + b.y[5] + fk * (V / B) * Q / N});
    }
    return Ordered(std::move(points), IsNoFrom);
}

std::vector<Vector2> SSGameManager::Pos_9_3_Pos(bool IsNoFrom) const {
    Board b;
    if (!ReadBoard(b)) return {};
    const float N = static_cast<float>(PosDuan);
    std::vector<Vector2> points;
    for (int k = 0; k < kLinePoints; ++k) {
        float fk = static_cast<float>(k);
        // A level line at the height of anchor 6. With anchor 6 at x = 0, anchor 2 at 800 and w
        // 40, x runs from 20 to 780; the far end is anchor 2 less the inset only while anchor 6
        // lies at x = 0.
        points.push_back({b.w / 2 + b.x[6] + fk * (b.x[6] + b.x[2] - b.w) / N, b.y[6]});
    }
    return Ordered(std::move(points), IsNoFrom);
}

std::vector<Vector2> SSGameManager::Pos_10_4_Pos(bool IsNoFrom) const {
    Board b;
    if (!ReadBoard(b)) return {};
    const float N = static_cast<float>(PosDuan), B = static_cast<float>(BianDuan),
                Q = static_cast<float>(QuBianDuan);
    const float X = b.x[7] + b.x[3], V = b.y[7] - b.y[3];
    std::vector<Vector2> points;
    for (int k = 0; k < kLinePoints; ++k) {
        float fk = static_cast<float>(k);
        // Falls where the 8 to 2 line rises, so y is subtracted from anchor 7. With anchor 7 at
        // (0, 700) and the numbers used above, the points run from (20, 550) to (780, 250).
        points.push_back({b.w / 2 + b.x[7] + fk * (X - b.w) / N, b.y[7] - V / B - fk * (V / B) * Q / N});
    }
    return Ordered(std::move(points), IsNoFrom);
}

std::vector<Vector2> SSGameManager::Pos_11_5_Pos(bool IsNoFrom) const {
    Board b;
    if (!ReadBoard(b)) return {};
    const float N = static_cast<float>(PosDuan), B = static_cast<float>(BianDuan),
                Q = static_cast<float>(QuBianDuan);
    const float X = b.x[7] + b.x[3], V = b.y[7] - b.y[3];
    std::vector<Vector2> points;
    for (int k = 0; k < kLinePoints; ++k) {
        float fk = static_cast<float>(k);
        // Runs downwards from anchor 7. The x term has no anchor in it and so counts from the
        // canvas origin: with the same numbers the points go from (200, 680) to (600, 120).
        points.push_back({X / B + fk * (X / B) * Q / N, b.y[7] - b.h / 2 - fk * (V - b.h) / N});
    }
    return Ordered(std::move(points), IsNoFrom);
}

std::vector<Vector2> SSGameManager::Pos_12_6_Pos(bool IsNoFrom) const {
    Board b;
    if (!ReadBoard(b)) return {};
    const float N = static_cast<float>(PosDuan);
    std::vector<Vector2> points;
    for (int k = 0; k < kLinePoints; ++k) {
        float fk = static_cast<float>(k);
        // A vertical line at the x of anchor 0, from just below that anchor to just above anchor
        // 4. With the anchors at y 700 and 100, h 40 and N 12, y runs from 680 to 120 in steps of
        // 560 / 12.
        points.push_back({b.x[0], b.y[0] - b.h / 2 - fk * (b.y[0] - b.y[4] - b.h) / N});
    }
    return Ordered(std::move(points), IsNoFrom);
}

TERVANE_COMPONENT(SSGameManager);
