#pragma once
// A sound player on an object: its clip played (and looped) with Play, or any clip fired once with
// PlayOneShot, overlapping what already plays, at the source's volume times the global volume. Its sounds
// stop when the source is disabled or destroyed. Unlike some engines, a source does not start its clip by
// itself unless playOnAwake is set.
#include <memory>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/audio/AudioEngine.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"

namespace platform {

template <class T>
class HandlerTable;

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    bool isPlaying() const;
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);

    // Plays `clip` once, at `volume`, from a point in the world. Every point sounds the same: a 2D app
    // hears its sounds from the camera.
    static void PlayClipAtPoint(std::shared_ptr<AudioClip> clip, Vector3 position, float volume = 1);

    template <class V>
    void Reflect(V& v) {
        v("clip", clip);
        v("volume", volume);
        v("loop", loop);
        v("mute", mute);
        v("playOnAwake", playOnAwake);
    }
    static void Handlers(HandlerTable<AudioSource>& h);
    void DescribeForAutomation(Json& out) const override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    float EffectiveVolume(float scale) const;
    void StopAll();

    AudioVoice _voice;
    std::vector<AudioVoice> _oneShots;
};

}  // namespace platform
