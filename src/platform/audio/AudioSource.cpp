/*
 * Keeps handles to the sounds one component has started, one for its own clip and a list for
 * one-shots, so that disabling or destroying the component can stop them. Volume is worked out
 * when a sound starts; nothing here adjusts a voice that is already playing.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"

namespace platform {

float AudioSource::EffectiveVolume(float scale) const {
    return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f) * std::max(0.0f, scale);
}

void AudioSource::Play() {
    // Without this, a second Play would overwrite the handle and leave the earlier voice, perhaps
    // a loop, with nothing to stop it.
    AudioEngine::Stop(_voice);
    _voice = AudioEngine::Play(clip, EffectiveVolume(1), loop ? Playback::Loop : Playback::Once);
}

void AudioSource::Stop() {
    AudioEngine::Stop(_voice);
    _voice = {};
}

bool AudioSource::isPlaying() const {
    return AudioEngine::IsPlaying(_voice);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !IsActiveAndEnabled()) return;
    // Ended voices are dropped at the next shot, which keeps the list from growing while the
    // source stays enabled.
    std::erase_if(_oneShots, [](AudioVoice v) { return !AudioEngine::IsPlaying(v); });
    if (AudioVoice v = AudioEngine::Play(oneShot, EffectiveVolume(volumeScale))) _oneShots.push_back(v);
}

void AudioSource::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, Vector3 position, float volume) {
    (void)position;
    AudioEngine::Play(clip, std::clamp(volume, 0.0f, 1.0f));
}

void AudioSource::StopAll() {
    Stop();
    for (AudioVoice v : _oneShots)
        AudioEngine::Stop(v);
    _oneShots.clear();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    StopAll();
}

void AudioSource::OnDestroy() {
    StopAll();
}

void AudioSource::Handlers(HandlerTable<AudioSource>& h) {
    h.Add("Play", &AudioSource::Play);
    h.Add("Stop", &AudioSource::Stop);
}

void AudioSource::DescribeForAutomation(Json& out) const {
    out["playing"] = isPlaying();
}

}  // namespace platform

using namespace platform;
TERVANE_COMPONENT(AudioSource);
