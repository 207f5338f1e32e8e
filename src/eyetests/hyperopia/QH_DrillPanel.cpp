/*
 * Runs the drill as a walk through pictures and acuity levels, keeping one record per level
 * reached. Enabling the panel clears the records and selects automatic mode; StartGameTran then
 * supplies the picture kind, the first record and the levels. The timer, the arrow handler and the
 * answer handler all move on through DownOrTopOnClick, which changes level at either end of a
 * level's pictures. Disabling the panel stores the records, passes the results on and unloads the
 * asset bundle.
 */
#include "eyetests/hyperopia/QH_DrillPanel.h"

#include <algorithm>

#include "clinical/ClinicalResults.h"
#include "core/tools/CommonTools.h"
#include "eyetests/hyperopia/QH_Response.h"
#include "eyetests/hyperopia/QH_Tool.h"
#include "eyetests/hyperopia/QH_TrueSize.h"
#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/reflect/JsonUtility.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"
#include "scenes/AssetBundleManager.h"

using platform::Log;

namespace {

// These captions double as the mode's state: the code compares Text_Self's text with them, so
// writing another text there changes the mode.
constexpr const char* kAutomatic = "自动";
constexpr const char* kManual = "手动";

}  // namespace

bool QH_DrillPanel::Automatic() const {
    return Text_Self && Text_Self->text == kAutomatic;
}

std::vector<std::shared_ptr<platform::Texture2D>>& QH_DrillPanel::SkinsList() {
    // A kind without a picture set yields the shared empty list, so callers can take its size or
    // shuffle it without a check of their own.
    if (Versio < 0 || static_cast<size_t>(Versio) >= Skins.size()) return _noPictures;
    return Skins[static_cast<size_t>(Versio)].Sprites;
}

std::string QH_DrillPanel::CurrentLevel() const {
    return _data < DataDic.size() ? DataDic[_data].first : std::string();
}

void QH_DrillPanel::OnEnable() {
    // Set to manual first so that the toggle call below flips it: the panel opens in automatic
    // mode with the four buttons hidden. `index` is not reset here.
    if (Text_Self) Text_Self->text = kManual;
    if (Img_Self && !OnlyImageSprites.empty()) Img_Self->sprite = OnlyImageSprites[0];
    timer = 0;
    ButtonSelfOnClick();
    DataDic.clear();
    _data = 0;
}

void QH_DrillPanel::StartGameTran(int32_t v, QH_Data da, std::vector<std::string> pl) {
    Versio = v;
    PlaneList = std::move(pl);
    DataDic.clear();
    da.DateTime = QH_Tool::GetDateTime();
    const std::string level = da.PlanDropdown;
    DataDic.emplace_back(level, std::move(da));
    _data = 0;
    if (Title) Title->text = "请保持" + data().EyeDistanceDropdown + "距离";
    // The first picture shown is the second of the list. A position carried over from an earlier drill is
    // kept, but never read beyond this kind's pictures (see DownOrTopOnClick).
    ShowPicture(SkinsList().size() >= 2 ? 1 : 0);
}

void QH_DrillPanel::ButtonSelfOnClick() {
    if (!Text_Self) return;
    if (Text_Self->text != kAutomatic) {
        // Automatic mode starts with a full interval for the picture on show, whatever time had
        // built up before.
        timer = 0;
        Text_Self->text = kAutomatic;
        if (Img_Self && OnlyImageSprites.size() > 1) Img_Self->sprite = OnlyImageSprites[1];
        ShowButtons(false);
    } else {
        Text_Self->text = kManual;
        if (Img_Self && !OnlyImageSprites.empty()) Img_Self->sprite = OnlyImageSprites[0];
        ShowButtons(true);
    }
}

void QH_DrillPanel::ShowButtons(bool shown) {
    for (auto* button : {&But_Top, &But_Down, &But_True, &But_False})
        if (*button) (*button)->gameObject()->SetActive(shown);
}

void QH_DrillPanel::Update() {
    // Time adds up only in automatic mode with a drill running, so the wait between OnEnable and
    // StartGameTran does not count.
    if (!Automatic() || DataDic.empty()) return;
    timer += platform::Time::deltaTime();
    const int32_t pace = QH_Tool::GetSkinTime(Versio);
    // The step comes on the first frame beyond the pace, and the excess is dropped: at a pace of
    // 3, a timer of 3.02 triggers it and restarts from 0.
    if (timer > static_cast<float>(pace)) {
        Log::Info(std::to_string(pace));
        timer = 0;
        DownOrTopOnClick(true);
    }
}

void QH_DrillPanel::DownOrTopOnClick(bool isAction) {
    if (DataDic.empty()) return;  // no drill started since the panel was shown
    // Counted before the move, so the picture being left is credited to its own level. Automatic
    // steps do not add to this count.
    if (Text_Self && Text_Self->text == kManual) ++data().TextureCount;
    const auto pictures = static_cast<int32_t>(SkinsList().size());
    const size_t levels = PlaneList.size();
    auto position = [&] {
        auto it = std::find(PlaneList.begin(), PlaneList.end(), data().PlanDropdown);
        // A level missing from the list gives `levels` itself, which the wrap tests below turn
        // into the first level going forward and the last going back.
        return static_cast<size_t>(it - PlaneList.begin());
    };
    if (isAction) {
        ++index;
        // At or past the level's count rather than only at it: a position carried over from an earlier
        // drill may already lie beyond the new level's count.
        if (index >= pictures || index >= QH_Tool::GeTLoadNumber(data())) {
            index = 0;
            if (levels >= 2) {
                size_t k = position();
                // After the last level the walk starts over: with 3 levels, k = 2 gives 3 >= 3 and
                // so level 0.
                SwitchToLevel(PlaneList[k + 1 >= levels ? 0 : k + 1]);
            }
        }
    } else {
        --index;
        // Evaluated at each call, because it depends on the current record. With 8 pictures and a
        // load number of 5 it gives 4; without pictures it gives -1.
        const auto last = [&] { return std::min(pictures, QH_Tool::GeTLoadNumber(data())) - 1; };
        if (index < 0) {
            if (levels >= 2) {
                size_t k = position();
                SwitchToLevel(PlaneList[k == 0 || k >= levels ? levels - 1 : k - 1]);
            }
            // Has to follow SwitchToLevel, so that the last picture is that of the level just
            // entered.
            index = last();
        } else if (index > last()) {
            // Only a position carried over from an earlier drill can lie past the level's last picture.
            index = last();
        }
    }
    // Reorders the stored list itself at each step, so `index` counts places within the level and
    // does not identify a particular picture.
    CommonTools::RandomSortA(SkinsList());
    // The index is -1 after a step back without pictures; the clamp keeps it from turning into a
    // huge unsigned number.
    ShowPicture(static_cast<size_t>(std::max(index, 0)));
    if (Text_Tip)
        Text_Tip->text = "图片序号：" + std::to_string(index + 1) + "       目前视力：" + data().PlanDropdown;
}

// A level met again on a later lap continues its old record, so its counts add up and its date
// stays that of the first visit. A new level takes over the configured captions but starts with
// zero counts.
void QH_DrillPanel::SwitchToLevel(const std::string& level) {
    for (size_t i = 0; i < DataDic.size(); ++i)
        if (DataDic[i].first == level) {
            _data = i;
            return;
        }
    // This refers into DataDic, so it is read in full before emplace_back grows the container.
    const QH_Data& current = data();
    QH_Data next;
    next.VersionDropdown = current.VersionDropdown;
    next.DistanceDropdown = current.DistanceDropdown;
    next.EyeDropdown = current.EyeDropdown;
    next.EyeDistanceDropdown = current.EyeDistanceDropdown;
    next.PlanDropdown = level;
    next.DateTime = QH_Tool::GetDateTime();
    DataDic.emplace_back(level, std::move(next));
    _data = DataDic.size() - 1;
}

void QH_DrillPanel::TrueOrFalseOnClick(bool isAction) {
    if (DataDic.empty()) return;
    // The answer is counted before moving on, since the move may switch to another level's record.
    // In manual mode the move also raises TextureCount.
    if (isAction) {
        ++data().TrueCount;
    } else {
        ++data().FalseCount;
    }
    DownOrTopOnClick(true);
}

void QH_DrillPanel::ShowPicture(size_t picture) {
    if (!OnlyImage) return;
    // The drill's own size, or the true physical size once the screen is calibrated.
    const float side = QH_TrueSize::Side(data());
    // The size is set at each showing because the current record, and with it the side length, may
    // have changed with the level.
    if (auto* rect = dynamic_cast<platform::RectTransform*>(OnlyImage->transform()))
        rect->sizeDelta = {side, side};
    auto& list = SkinsList();
    // A position beyond the list clears the image instead of reading past the end.
    OnlyImage->sprite = picture < list.size() ? list[picture] : nullptr;
}

void QH_DrillPanel::OnDisable() {
    // Without a started drill there is nothing to store, but the bundle is still unloaded below.
    // The records hold only levels actually reached, in order of first visit.
    if (!DataDic.empty()) {
        QH_Response response;
        for (auto& [level, record] : DataDic)
            response.Datas.push_back(record);
        Log::Info("远视量化" + platform::JsonUtility::ToJson(response));
        QH_Tool::SetPrefsData(response.Datas);
        // Kept for the parent report once the clinical aids are in use.
        std::vector<AcuityResult> levels;
        for (const auto& record : response.Datas)
            levels.push_back({0, record.EyeDropdown, record.PlanDropdown, QH_Tool::GetEyeDate(record),
                              record.TrueCount, record.FalseCount});
        ClinicalResults::RecordAcuity(levels);
    }
    AssetBundleManager::GetInstance().UnloadAssetBundle();
}

TERVANE_COMPONENT(QH_DrillPanel);
