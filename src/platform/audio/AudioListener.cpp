#include "platform/audio/AudioListener.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/audio/AudioEngine.h"

namespace platform {
namespace {
// Atomic because the audio back end reads it from its own thread.
std::atomic<float> g_volume{1.0f};
}  // namespace

void AudioListener::SetVolume(float volume) {
    if (std::isnan(volume)) return;
    g_volume.store(std::clamp(volume, 0.0f, 1.0f));
    AudioEngine::ApplyMasterVolume();
}

float AudioListener::Volume() {
    return g_volume.load();
}

}  // namespace platform
