#pragma once
// The hyperopia drill's pictures at their true physical size once the screen is calibrated: the side in
// screen pixels of a record's optotype, and the configuration's check that every chosen level fits.
#include <optional>
#include <string>
#include <vector>

#include "eyetests/hyperopia/QH_Data.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Scheduler.h"
#include "platform/time/Task.h"
#include "platform/ui/Text.h"

class QH_TrueSize : public platform::Component {
  public:
    // Says that a chosen level does not fit; hidden otherwise.
    platform::Ref<platform::Text> Text_TooBig;

    // The test distance of a distance caption in millimetres (one metre for any other caption).
    static double DistanceMm(const std::string& DistanceDropdown);
    // The optotype's side in screen pixels, when a calibration is in force.
    static std::optional<int> Pixels(const QH_Data& data);
    // The side in canvas units the drill shows the record's picture at: the true size when calibrated,
    // the drill's own size otherwise.
    static float Side(const QH_Data& data);

    // False (and says so for a few seconds) when a level of `levels` at the record's distance is too big
    // for the screen. Always true without a calibration.
    bool Allows(const QH_Data& first, const std::vector<std::string>& levels);

    template <class V>
    void Reflect(V& v) {
        v("Text_TooBig", Text_TooBig);
    }

  protected:
    void Start() override;

  private:
    platform::Coroutine HideLater();
    std::optional<platform::Scheduler::RootId> _hide;
};
