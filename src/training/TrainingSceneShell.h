#pragma once
// What every training and test scene's manager shares: leaving to the home page, reloading its own scene
// directly, the start flag that outlives scene changes, the player's last settings kept as stored integers,
// and the sound toggle on the one global volume. A manager describes itself once and calls these from its
// own handlers, under its own handler names; nothing of the shell is copied into a manager.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TrainingSceneShell {
  public:
    // What the sound toggle's "on" means: a mute switch (volume 0) or a sound switch (volume 1).
    enum class SoundToggle { None, MuteWhenOn, SoundWhenOn };
    enum class LeaveLog { Logged, Silent };

    struct Description {
        std::string scene;
        // Stored integer settings (difficulty, skin...), read with default 0, in this order.
        std::vector<std::string> keys{};
        // The manager's static start flag; null when the game has none.
        bool* startFlag = nullptr;
        SoundToggle sound = SoundToggle::None;
        LeaveLog leaveLog = LeaveLog::Logged;
    };

    explicit TrainingSceneShell(Description description) : _d(std::move(description)) {}

    const std::string& scene() const { return _d.scene; }

    // The stored setting `index` of the description's keys; 0 when never stored.
    int32_t Setting(size_t index) const;
    void StoreSetting(size_t index, int32_t value) const;

    // True when the scene's first frame starts the game at once with the stored settings: the game has a
    // start flag and a reload with false set it.
    bool StartsAtOnce() const;

    // Loads the scene again from its package on the device, without the update driver and without asking
    // the content server; a given `isMain` is written to the start flag first.
    void Reload(std::optional<bool> isMain = std::nullopt) const;

    // Logs the end of the training (unless silent) and hands the home page to the update driver; does
    // nothing more when there is no driver.
    void Leave() const;

    // The global volume for the toggle's new state.
    void ApplySoundToggle(bool on) const;

  private:
    Description _d;
};
