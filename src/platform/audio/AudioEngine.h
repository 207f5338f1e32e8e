#pragma once
// Sound output through SDL_mixer: decoding of sound assets (WAV, OGG, MP3) into clips, their length,
// one-shot playback on mixer channels at a volume, under the global volume of AudioListener. Without a
// sound device (a server, CI) the mixer runs on SDL's silent driver: clips still decode and know their
// length, and playback does nothing.
#include <cstdint>
#include <memory>

namespace platform {

class AudioClip;

enum class AudioOutput {
    Device,  // the system's sound output; silent when there is none
    Silent,  // never touches a sound device
};

enum class Playback { Once, Loop };

// One playback started by Play; stays valid (and simply reports "not playing") after it ends.
struct AudioVoice {
    int channel = -1;
    uint64_t serial = 0;
    explicit operator bool() const { return channel >= 0; }
};

class AudioEngine {
  public:
    // Opens the mixer; true when it is open (on a device or silent). Idempotent.
    static bool Open(AudioOutput output = AudioOutput::Device);
    static void Close();
    static bool IsOpen();
    // True when sound really goes out of a device.
    static bool HasDevice();

    // Seconds; 0 for a clip that cannot be decoded. Without an open mixer only WAV files are measured
    // (from their header).
    static float ClipLength(const std::shared_ptr<AudioClip>& clip);
    // Starts `clip` at `volume` (0..1, times the global volume); an empty voice when nothing plays.
    static AudioVoice Play(const std::shared_ptr<AudioClip>& clip, float volume,
                           Playback playback = Playback::Once);
    static void Stop(AudioVoice voice);
    static bool IsPlaying(AudioVoice voice);
    static void SetVoiceVolume(AudioVoice voice, float volume);

    // Hands AudioListener's volume to the mixer (called by AudioListener).
    static void ApplyMasterVolume();

    static constexpr int kChannels = 32;
};

}  // namespace platform
