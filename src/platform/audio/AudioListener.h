#pragma once
// The global audio volume every sound is played at: 0 is silent, 1 is full.
namespace platform {

class AudioListener {
  public:
    // Clamped to [0, 1].
    static void SetVolume(float volume);
    static float Volume();
};

}  // namespace platform
