#pragma once
// The strabismus self-test's scene controller. Per eye, a timed direction run (one picture per step) ends
// in picking the clock hour at which holding was difficult; a timed level run on 13 toggles laid out
// through the board in that hour's direction ends in picking a number; the two readings of each eye give
// a direction and a degree label. The readings live in SSData; confirming the result logs it as JSON and
// restarts the test with cleared readings.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eyetests/strabismus/SSConfig.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "training/TrainingSceneShell.h"

namespace platform {
class AudioSource;
}

class SSGameManager : public platform::Component {
  public:
    static constexpr const char* kSceneName = "StrabismusSelfTest";

    // Direction phase, start.
    platform::Ref<platform::GameObject> PanelDirectionMain;
    platform::Ref<platform::GameObject> PanelDirectionGame;
    platform::Ref<platform::GameObject> PanelEyeDirection;
    platform::Ref<platform::GameObject> ImgDirectionL;
    platform::Ref<platform::GameObject> ImgDirectionR;
    // Direction phase, run.
    platform::Ref<platform::GameObject> PanelTime;
    platform::Ref<platform::Image> TimeManger;
    std::vector<std::shared_ptr<platform::Texture2D>> TimeMangerList;
    // Direction phase, answer.
    platform::Ref<platform::GameObject> PanelDirectionTest;
    platform::Ref<platform::Text> TextDirectionSelect;
    platform::Ref<platform::Text> TextDireactionLeftEyeTime;
    platform::Ref<platform::Text> TextDireactionRightEyeTime;
    platform::Ref<platform::Text> ButDireactionLeftEyeTest;
    platform::Ref<platform::Text> ButDireactionRightEyeTest;
    platform::Ref<platform::Button> BtnDirectionTestOver;
    // Level phase, run.
    platform::Ref<platform::GameObject> PanelLevelGame;
    platform::Ref<platform::GameObject> EyelLevel;
    platform::Ref<platform::GameObject> LevelGame;
    platform::Ref<platform::GameObject> ImgLevelL;
    platform::Ref<platform::GameObject> ImgLevelR;
    std::vector<platform::Ref<platform::Toggle>> LevelToggles;
    platform::Ref<platform::Image> ImageLevelSize;
    std::vector<platform::Ref<platform::GameObject>> LevelPos;
    // Level phase, answer.
    platform::Ref<platform::GameObject> PanelLevelTest;
    platform::Ref<platform::Text> TextLevelSelect;
    platform::Ref<platform::Text> TextLevelLeftEye;
    platform::Ref<platform::Text> TextLevelRightEye;
    platform::Ref<platform::Text> ButLevelLeftEye;
    platform::Ref<platform::Text> ButLevelLRightEye;
    platform::Ref<platform::Button> BtnLevelTest;
    // Result.
    platform::Ref<platform::GameObject> PanelLevelResult;
    platform::Ref<platform::Text> TextDirectionResultLeft;
    platform::Ref<platform::Text> TextLevelResultLeft;
    platform::Ref<platform::Text> TextDirectionResultRight;
    platform::Ref<platform::Text> TextLevelResultRight;
    // Sound.
    platform::Ref<platform::AudioSource> SoundSource;
    std::vector<std::shared_ptr<platform::AudioClip>> SoundClips;
    // The answer panels' choices (hours, numbers): switched off, silently, each time their panel opens,
    // so every pick is made afresh and the same choice as for the other eye can be made again.
    std::vector<platform::Ref<platform::Toggle>> DirectionToggles;
    std::vector<platform::Ref<platform::Toggle>> NumberToggles;
    // Tunables.
    float EveryDirectionTime = 5;
    float EveryLevelTime = 5;
    int32_t PosDuan = 12;
    int32_t BianDuan = 5;
    int32_t QuBianDuan = 3;

    int32_t _eyeNum = -1;
    int32_t _eyeLevel = -1;
    SSConfig _config;

    void BtnSelectLeftRightEye(int32_t eyeNum);
    void BtnEyeDirectionStart();
    void EmpToggleTrans(int32_t time);
    void ButDireactionLeftRightEyeTest(int32_t num);
    void BtnDirectionTest();
    void BtnEyelLevel();
    void LevelToggleTrans(int32_t time);
    void ButLevelLeftRightEyeTest(int32_t num);
    void ButtonLevelTest();
    void BtnLevelResult();
    void BackNative();
    void LoadScene();

    void OpenPanelDirectionTest();
    void OpenPanelLevelGame(int32_t eye);
    void OpenPanelLevelTest();
    void PlaySoundClip(const std::string& name);
    std::shared_ptr<platform::AudioClip> GetSoundClip(const std::string& name) const;

    // The 13 points of the line for a clock hour, numbered from the end opposite the hour; empty for any
    // value outside 1 to 12 (and when the board lacks its anchors).
    std::vector<platform::Vector2> TimeOrNum(int32_t num) const;
    std::vector<platform::Vector2> Pos_7_1_Pos(bool IsNoFrom) const;
    std::vector<platform::Vector2> Pos_8_2_Pos(bool IsNoFrom) const;
    std::vector<platform::Vector2> Pos_9_3_Pos(bool IsNoFrom) const;
    std::vector<platform::Vector2> Pos_10_4_Pos(bool IsNoFrom) const;
    std::vector<platform::Vector2> Pos_11_5_Pos(bool IsNoFrom) const;
    std::vector<platform::Vector2> Pos_12_6_Pos(bool IsNoFrom) const;

    // The shell shared with the games: leaving to the home page and reloading this scene directly.
    static const TrainingSceneShell& Shell();

    // The label tables: the direction of an eye's hour (eye 0 left, 1 right), and the degree of a number
    // for a direction label.
    static std::string DirectionLabel(int32_t eye, int32_t hour);
    static std::string LevelDirectionResult(const std::string& eye, int32_t num);

    // The clip's name as the lookups see it: its file name without folder and extension.
    static std::string ClipName(const platform::AudioClip& clip);
    // The position of an object in the plane of the canvas (canvas units for UI objects).
    static platform::Vector2 WorldPoint(const platform::GameObject& object);
    static void MoveTo(platform::GameObject& object, platform::Vector2 point);

    template <class V>
    void Reflect(V& v) {
        v("PanelDirectionMain", PanelDirectionMain);
        v("PanelDirectionGame", PanelDirectionGame);
        v("PanelEyeDirection", PanelEyeDirection);
        v("ImgDirectionL", ImgDirectionL);
        v("ImgDirectionR", ImgDirectionR);
        v("PanelTime", PanelTime);
        v("TimeManger", TimeManger);
        v("TimeMangerList", TimeMangerList);
        v("PanelDirectionTest", PanelDirectionTest);
        v("TextDirectionSelect", TextDirectionSelect);
        v("TextDireactionLeftEyeTime", TextDireactionLeftEyeTime);
        v("TextDireactionRightEyeTime", TextDireactionRightEyeTime);
        v("ButDireactionLeftEyeTest", ButDireactionLeftEyeTest);
        v("ButDireactionRightEyeTest", ButDireactionRightEyeTest);
        v("BtnDirectionTestOver", BtnDirectionTestOver);
        v("PanelLevelGame", PanelLevelGame);
        v("EyelLevel", EyelLevel);
        v("LevelGame", LevelGame);
        v("ImgLevelL", ImgLevelL);
        v("ImgLevelR", ImgLevelR);
        v("LevelToggles", LevelToggles);
        v("ImageLevelSize", ImageLevelSize);
        v("LevelPos", LevelPos);
        v("PanelLevelTest", PanelLevelTest);
        v("TextLevelSelect", TextLevelSelect);
        v("TextLevelLeftEye", TextLevelLeftEye);
        v("TextLevelRightEye", TextLevelRightEye);
        v("ButLevelLeftEye", ButLevelLeftEye);
        v("ButLevelLRightEye", ButLevelLRightEye);
        v("BtnLevelTest", BtnLevelTest);
        v("PanelLevelResult", PanelLevelResult);
        v("TextDirectionResultLeft", TextDirectionResultLeft);
        v("TextLevelResultLeft", TextLevelResultLeft);
        v("TextDirectionResultRight", TextDirectionResultRight);
        v("TextLevelResultRight", TextLevelResultRight);
        v("SoundSource", SoundSource);
        v("SoundClips", SoundClips);
        v("DirectionToggles", DirectionToggles);
        v("NumberToggles", NumberToggles);
        v("EveryDirectionTime", EveryDirectionTime);
        v("EveryLevelTime", EveryLevelTime);
        v("PosDuan", PosDuan);
        v("BianDuan", BianDuan);
        v("QuBianDuan", QuBianDuan);
        v("_eyeNum", _eyeNum);
        v("_eyeLevel", _eyeLevel);
    }
    static void Handlers(platform::HandlerTable<SSGameManager>& h) {
        h.Add("BtnSelectLeftRightEye", &SSGameManager::BtnSelectLeftRightEye);
        h.Add("BtnEyeDirectionStart", &SSGameManager::BtnEyeDirectionStart);
        h.Add("EmpToggleTrans", &SSGameManager::EmpToggleTrans);
        h.Add("ButDireactionLeftRightEyeTest", &SSGameManager::ButDireactionLeftRightEyeTest);
        h.Add("BtnDirectionTest", &SSGameManager::BtnDirectionTest);
        h.Add("BtnEyelLevel", &SSGameManager::BtnEyelLevel);
        h.Add("LevelToggleTrans", &SSGameManager::LevelToggleTrans);
        h.Add("ButLevelLeftRightEyeTest", &SSGameManager::ButLevelLeftRightEyeTest);
        h.Add("ButtonLevelTest", &SSGameManager::ButtonLevelTest);
        h.Add("BtnLevelResult", &SSGameManager::BtnLevelResult);
        h.Add("BackNative", &SSGameManager::BackNative);
        h.Add("LoadScene", &SSGameManager::LoadScene);
    }

  private:
    platform::Coroutine StartTimeRun();
    platform::Coroutine WaitEyelLevel();
    // How long the get-ready clip lasts: the first wait of both runs.
    double ReadyLength() const;
    struct Board;
    bool ReadBoard(Board& board) const;
    static std::vector<platform::Vector2> Ordered(std::vector<platform::Vector2> points, bool IsNoFrom);
};
