/*
 * Turns the description given at construction into calls on stored preferences, scene loading,
 * navigation and global volume; the methods leave the description itself unchanged, writing only
 * through its start-flag pointer.
 */
#include "training/TrainingSceneShell.h"

#include "core/Navigation.h"
#include "core/ResourceStatic.h"
#include "packages/AssetPackageMgr.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "scenes/MainDataManager.h"

using platform::Log;
using platform::PlayerPrefs;

int32_t TrainingSceneShell::Setting(size_t index) const {
    // An index past the last key reads as 0, just like a key that was never stored, so callers
    // can't tell the two apart.
    if (index >= _d.keys.size()) return 0;
    return PlayerPrefs::GetInt(_d.keys[index], 0);
}

void TrainingSceneShell::StoreSetting(size_t index, int32_t value) const {
    if (index < _d.keys.size()) PlayerPrefs::SetInt(_d.keys[index], value);
}

bool TrainingSceneShell::StartsAtOnce() const {
    // A null flag gives false, and so does a flag holding true; only an existing flag holding
    // false gives true.
    return _d.startFlag && !*_d.startFlag;
}

void TrainingSceneShell::Reload(std::optional<bool> isMain) const {
    // Written before the runtime check, so the flag keeps its new value even when the reload stops
    // there.
    if (_d.startFlag && isMain) *_d.startFlag = *isMain;
    platform::Runtime* runtime = platform::Runtime::TryGet();
    if (!runtime) {
        Log::Error("cannot reload " + _d.scene + ": no frame loop is running");
        return;
    }
    std::string path = MainDataManager::GetInstance().GetScenePath(_d.scene);
    // NOTE: no owner: the flow outlives the scene it replaces, so it can release the old scene's assets.
    runtime->scheduler().Start(AssetPackageMgr::LoadSceneAsync(std::move(path), false, _d.scene), nullptr,
                               "TrainingSceneShell.Reload " + _d.scene);
}

void TrainingSceneShell::Leave() const {
    // Silent skips only this line; the navigation below runs either way.
    if (_d.leaveLog == LeaveLog::Logged) Log::Warning("本次训练结束");
    Navigation::Navigate(ResourceStatic::SceneName::HomePage);
}

void TrainingSceneShell::ApplySoundToggle(bool on) const {
    switch (_d.sound) {
        case SoundToggle::None:
            return;
        case SoundToggle::MuteWhenOn:
            platform::AudioListener::SetVolume(on ? 0.0f : 1.0f);
            return;
        case SoundToggle::SoundWhenOn:
            platform::AudioListener::SetVolume(on ? 1.0f : 0.0f);
            return;
    }
}
