/*
 * Alternates one picture between a small and a large showing on opposite parts of the play area.
 * StartGame copies the chosen skin's pictures into _skinList and starts SetImageSuiJi, which loops
 * until it finds that list empty. In each phase SetImageSize must run before the position is
 * drawn, because it recomputes RECT, the limits that StartInitZHA and StartInitXUN draw from. Both
 * phases use the same side number, which the first reads as the band to use and the second as the
 * band to avoid.
 */
#include "games/sharpness/SH_GameManager.h"

#include <cstdio>

#include "core/tools/CommonTools.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/sprite/Camera.h"
#include "platform/ui/RectTransform.h"

using platform::Application;
using platform::Log;
using platform::Vector2;
using platform::Vector3;

namespace {

// A number as the log line shows it: the shortest text up to seven significant digits.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

// Keeps two decimals even for whole numbers: 80 becomes 80.00. Text beyond 31 characters is cut
// off.
std::string Fixed2(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

}  // namespace

const TrainingSceneShell& SH_GameManager::Shell() {
    static const TrainingSceneShell shell({.scene = kSceneName, .keys = {kSkinKey}});
    return shell;
}

std::string SH_GameManager::RectText(const platform::Rect& rect) {
    return "(x:" + Fixed2(rect.x) + ", y:" + Fixed2(rect.y) + ", width:" + Fixed2(rect.width) +
           ", height:" + Fixed2(rect.height) + ")";
}

void SH_GameManager::BackNative() {
    Shell().Leave();
}

void SH_GameManager::LoadScene() {
    Shell().Reload();
}

void SH_GameManager::Start() {
    std::vector<std::string> names;
    names.reserve(SkinManagerConfig.size());
    // The names keep the config's order, so the dropdown's value serves directly as an index into
    // SkinManagerConfig.
    for (const Skin& skin : SkinManagerConfig)
        names.push_back(skin.Name);
    CommonTools::SetDropdown(DropdownSkin.Get(), names);
    // Restores the stored choice without firing the dropdown's change handlers.
    if (DropdownSkin) DropdownSkin->SetValueWithoutNotify(Shell().Setting(0));
}

void SH_GameManager::StartGame() {
    if (!DropdownSkin) return;
    int32_t selected = DropdownSkin->value;
    // Stored before the checks, so the choice is remembered even if the skin has nothing to show.
    Shell().StoreSetting(0, selected);
    // NOTE: the dropdown keeps its index inside its options, which are the skins' names; a config without
    // skins leaves nothing to show, and an empty skin nothing to pick from.
    if (selected < 0 || static_cast<size_t>(selected) >= SkinManagerConfig.size()) return;
    // Running cycles read this same member, so a new start also changes the pictures they show.
    _skinList = SkinManagerConfig[static_cast<size_t>(selected)].SkinList;
    if (_skinList.empty()) return;
    if (StartPanel) StartPanel->SetActive(false);
    StartCoroutine(SetImageSuiJi(), "SH_GameManager.SetImageSuiJi");
}

platform::Coroutine SH_GameManager::SetImageSuiJi() {
    // One pass of the loop is one cycle; the next one begins with a fresh draw, as a new cycle would.
    for (;;) {
        // Tested on each pass because a later StartGame may have put an empty skin here; the cycle
        // then ends.
        if (_skinList.empty()) co_return;
        // Drawn once per pass; the large phase shows _range again without a new draw.
        _range = Application::RandomRange(0, static_cast<int>(_skinList.size()));
        SetImageSize(kSmallSize);
        // The upper bound is exclusive, so this gives 2 (left) or 3 (right); the top and bottom
        // bands are not used by the loop.
        int32_t side = Application::RandomRange(2, 4);
        if (auto* rect = ST_item ? dynamic_cast<platform::RectTransform*>(ST_item->transform()) : nullptr) {
            Vector3 at = StartInitZHA(side);
            rect->SetCanvasPosition({at.x, at.y});
        }
        // Named awaitables: g++ 12 destroys a temporary one in a co_await expression twice.
        platform::WaitForSeconds small{kSmallSeconds};
        co_await small;
        // Resized before it is moved: the limits for side 160 are narrower than those for side 80.
        SetImageSize(kLargeSize);
        if (auto* rect = ST_item ? dynamic_cast<platform::RectTransform*>(ST_item->transform()) : nullptr) {
            Vector3 at = StartInitXUN(side);
            rect->SetCanvasPosition({at.x, at.y});
        }
        platform::WaitForSeconds large{kLargeSeconds};
        co_await large;
    }
}

Vector2 SH_GameManager::PosPoint(size_t index) const {
    // A missing reference point counts as the origin, so a short Pos list does not stop the cycle.
    if (index >= Pos.size() || !Pos[index]) return {};
    if (auto* rect = dynamic_cast<const platform::RectTransform*>(Pos[index]->transform()))
        return rect->canvasPosition();
    Vector3 p = Pos[index]->transform()->position();
    return {p.x, p.y};
}

void SH_GameManager::SetImageSize(float size) {
    // The sound is drawn independently of the picture, and is played even when there is no image
    // to resize.
    if (!SoundList.empty()) {
        auto& clip =
            SoundList[static_cast<size_t>(Application::RandomRange(0, static_cast<int>(SoundList.size())))];
        if (SoundSource) {
            SoundSource->PlayOneShot(clip);
        } else {
            Vector3 at =
                platform::Camera::main() ? platform::Camera::main()->transform()->position() : Vector3{};
            platform::AudioSource::PlayClipAtPoint(clip, at);
        }
    }
    auto* rect = ST_item ? dynamic_cast<platform::RectTransform*>(ST_item->transform()) : nullptr;
    if (rect) {
        // The same centre, the new side, whatever the anchors.
        Vector2 centre = rect->canvasPosition();
        // The corner is the pivot's position less the pivot's share of the side: with pivot 0.5,
        // position (300, 200) and size 160 it is (220, 120).
        rect->SetCanvasRect({centre.x - size * rect->pivot.x, centre.y - size * rect->pivot.y, size, size});
    }
    Vector2 p0 = PosPoint(0), p1 = PosPoint(1), p3 = PosPoint(3);
    // Keeps the picture's position one full side away from each edge. For an area of 1000 x 600,
    // size 80 gives {80, 80, 920, 520} and size 160 gives {160, 160, 840, 440}.
    RECT = {size, size, p0.x - p3.x - size, p0.y - p1.y - size};
    // The index is checked again because the list may have been replaced by a shorter one since
    // the draw.
    if (ST_item && _range >= 0 && static_cast<size_t>(_range) < _skinList.size()) {
        ST_item->sprite = _skinList[static_cast<size_t>(_range)];
        ST_item->gameObject()->SetActive(true);
    }
}

Vector3 SH_GameManager::StartInitZHA(int32_t from) {
    const float X0 = RECT.x, Y0 = RECT.y, X1 = RECT.width, Y1 = RECT.height;
    // Minimum plus maximum restores the full extent, so W and H are a tenth of the area at either
    // size: (920 + 80) / 10 = 100.
    const float W = (X1 + X0) / 10, H = (Y1 + Y0) / 10;
    Vector3 position{};
    switch (from) {
        case 0:
            position = {Application::RandomRange(X0, X1), Application::RandomRange(7 * H, Y1 + Y0), 0};
            break;
        case 1:
            position = {Application::RandomRange(X0, X1), Application::RandomRange(Y0, 3 * H), 0};
            // In an area 1000 wide with size 80, the left band gives x from 80 to 300 and the
            // right band, below, from 700 to 920.
            break;
        case 2:
            position = {Application::RandomRange(X0, 3 * W), Application::RandomRange(Y0, Y1), 0};
            break;
        case 3:
            position = {Application::RandomRange(7 * W, X1), Application::RandomRange(Y0, Y1), 0};
            break;
        default:
            break;
    }
    Log::Info(std::to_string(from) + " position.x : " + Number(position.x) +
              " position.y : " + Number(position.y) + " RECT : " + RectText(RECT));
    return position;
}

Vector3 SH_GameManager::StartInitXUN(int32_t from) {
    const float X0 = RECT.x, Y0 = RECT.y, X1 = RECT.width, Y1 = RECT.height;
    const float W = (X1 + X0) / 10, H = (Y1 + Y0) / 10;
    switch (from) {
        case 0:
            return {Application::RandomRange(X0, X1), Application::RandomRange(Y0, 7 * H), 0};
        case 1:
            return {Application::RandomRange(X0, X1), Application::RandomRange(3 * H, Y1), 0};
        // The counterpart of the small picture's left band: in an area 1000 wide with size 160, x
        // runs from 300 to 840. For the right band it runs from 160 to 700.
        case 2:
            return {Application::RandomRange(3 * W, X1), Application::RandomRange(Y0, Y1), 0};
        case 3:
            return {Application::RandomRange(X0, 7 * W), Application::RandomRange(Y0, Y1), 0};
        default:
            return {};
    }
}

TERVANE_COMPONENT(SH_GameManager);
