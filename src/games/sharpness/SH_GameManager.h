#pragma once
// The sharpness training's scene controller: the player picks a picture set (skin) and starts; then,
// endlessly, a random picture of the set flashes small in the left or right band of three tenths of the
// play area for 2 s and is shown large in the other seven tenths for 3 s, each resize with a random sound.
// Every press of start runs one more such cycle. No score, no end; the shell leaves and reloads the scene.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/base/Rect.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "training/TrainingSceneShell.h"

namespace platform {
class AudioSource;
}

class SH_GameManager : public platform::Component {
  public:
    static constexpr const char* kSceneName = "SharpnessTraining";
    static constexpr const char* kSkinKey = "SH_DropdownSkin";
    // The picture's side while it flashes, and while it is shown large; and how long each lasts.
    static constexpr float kSmallSize = 80;
    static constexpr float kLargeSize = 160;
    static constexpr float kSmallSeconds = 2;
    static constexpr float kLargeSeconds = 3;

    // One picture set: the name the dropdown shows and its pictures (at least one).
    struct Skin {
        std::string Name;
        std::vector<std::shared_ptr<platform::Texture2D>> SkinList;

        template <class V>
        void Reflect(V& v) {
            v("Name", Name);
            v("SkinList", SkinList);
        }
    };

    // Four reference points of the play area on the canvas: its width is Pos[0].x - Pos[3].x and its height
    // Pos[0].y - Pos[1].y; the area is measured from the canvas origin. Pos[2] is not read.
    std::vector<platform::Ref<platform::GameObject>> Pos;
    std::vector<std::shared_ptr<platform::AudioClip>> SoundList;
    platform::Ref<platform::Image> ST_item;
    platform::Ref<platform::Dropdown> DropdownSkin;
    std::vector<Skin> SkinManagerConfig;
    // Scene content: the start panel, hidden after the first start; the source the resize sounds play on
    // (without one they play from the camera).
    platform::Ref<platform::GameObject> StartPanel;
    platform::Ref<platform::AudioSource> SoundSource;

    // Where the picture's centre may go: x, y the minimum, width, height the maximum (not a size).
    platform::Rect RECT;
    int32_t _range = 0;

    // The shell's operations, under this game's handler names.
    void BackNative();
    void LoadScene();

    void StartGame();
    void SetImageSize(float size);
    // The small picture's position in the band of `from` (0 top, 1 bottom, 2 left, 3 right), and the large
    // picture's position in the rest of the area; (0, 0, 0) for any other `from`.
    platform::Vector3 StartInitZHA(int32_t from);
    platform::Vector3 StartInitXUN(int32_t from);

    // The pictures of the skin started last; empty before a start.
    const std::vector<std::shared_ptr<platform::Texture2D>>& SkinPictures() const { return _skinList; }

    static const TrainingSceneShell& Shell();
    // The log line's text of a rectangle.
    static std::string RectText(const platform::Rect& rect);

    template <class V>
    void Reflect(V& v) {
        v("Pos", Pos);
        v("SoundList", SoundList);
        v("ST_item", ST_item);
        v("DropdownSkin", DropdownSkin);
        v("SkinManagerConfig", SkinManagerConfig);
        v("StartPanel", StartPanel);
        v("SoundSource", SoundSource);
        v("_range", _range);
    }
    static void Handlers(platform::HandlerTable<SH_GameManager>& h) {
        h.Add("BackNative", &SH_GameManager::BackNative);
        h.Add("LoadScene", &SH_GameManager::LoadScene);
        h.Add("StartGame", &SH_GameManager::StartGame);
    }

  protected:
    void Start() override;

  private:
    platform::Coroutine SetImageSuiJi();
    platform::Vector2 PosPoint(size_t index) const;

    std::vector<std::shared_ptr<platform::Texture2D>> _skinList;
};
