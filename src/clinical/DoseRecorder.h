#pragma once
// Measures the daily dose: the active play time of every training and test scene, from the moment one
// opens until the app is back on a scene that is neither, while the daily goal or the symptom questions
// (or treatment mode, which needs both) are on. Time counts in scaled frame time (a panel that
// pauses play stops it) and not while the app is in the background. The session's row is written at
// least every 30 seconds of play and when it ends, so a killed app loses at most that much. It lives on an
// object that survives scene changes; Install() makes it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/object/Component.h"

class DoseRecorder : public platform::Component {
  public:
    static constexpr double kFlushSeconds = 30;

    // The scenes whose time is the dose.
    static bool IsTrainingScene(std::string_view scene);
    // Creates the recorder on an object that survives scene changes (once per runtime).
    static DoseRecorder* Install();

    int64_t session() const { return _session; }
    double seconds() const { return _seconds; }

  protected:
    void Update() override;
    void OnDestroy() override;

  private:
    void End();
    void Flush();

    int64_t _session = 0;
    double _seconds = 0;
    double _unsaved = 0;
};
