/*
 * Plays clips through SDL_mixer, decoding each on first use and caching the chunk by clip address.
 * Open tries the real device and falls back to a silent mixer: `open` allows decoding and
 * measuring, while `device` is also needed for playing. Play hands out a channel paired with a
 * fresh serial, and the other voice calls check that pair, so a stale voice cannot touch a newer
 * sound on the same channel. All state sits in one static object without a lock.
 */
#include "platform/audio/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "platform/assets/TextAsset.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"

namespace platform {
namespace {

struct Decoded {
    // Weak, so the cache does not keep a clip alive; Sweep drops the entry once the clip is gone.
    std::weak_ptr<AudioClip> clip;
    size_t bytes = 0;
    Mix_Chunk* chunk = nullptr;  // null: not decodable
    float seconds = 0;
};

struct State {
    bool open = false;
    bool device = false;
    bool reportedNoDevice = false;
    std::unordered_map<const AudioClip*, Decoded> decoded;
    // The serial last started on each channel. 0 means never used, as numbering starts at 1.
    std::array<uint64_t, AudioEngine::kChannels> serials{};
    uint64_t nextSerial = 1;
};

State& S() {
    static State s;
    return s;
}

int ToMixVolume(float v) {
    // Out-of-range volumes are clamped first; with SDL_mixer's maximum of 128, 0.5 gives 64 and
    // 1.7 gives 128.
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

bool OpenMixer() {
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return false;
    Mix_AllocateChannels(AudioEngine::kChannels);
    return true;
}

// Opens the mixer on SDL's "dummy" driver: everything works but nothing is heard.
bool OpenSilent() {
    const char* before = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    // Copied because setting the hint can free the string that SDL_GetHint returned.
    std::string saved = before ? before : "";
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The driver is chosen during initialisation, so the hint can be put back at once and a later
    // Open can still find a real device.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, before ? saved.c_str() : nullptr);
    if (!ok) return false;
    if (OpenMixer()) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

void FreeDecoded(Decoded& d) {
    if (d.chunk) Mix_FreeChunk(d.chunk);
    d.chunk = nullptr;
}

void Sweep() {
    auto& s = S();
    for (auto it = s.decoded.begin(); it != s.decoded.end();) {
        auto clip = it->second.clip.lock();
        // A changed byte count shows that the clip was emptied by Release after it was decoded.
        if (!clip || clip->bytes().size() != it->second.bytes) {
            FreeDecoded(it->second);
            it = s.decoded.erase(it);
        } else {
            ++it;
        }
    }
}

float ChunkSeconds(const Mix_Chunk* chunk) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!chunk || !Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0) return 0;
    int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    if (frameBytes <= 0) return 0;
    // Whole frames over the rate: 16-bit stereo has 4 bytes a frame, so 176400 bytes at 44100 Hz
    // last 1 second.
    return static_cast<float>(chunk->alen / frameBytes) / frequency;
}

// A WAV file's length from its header, without a mixer.
float WavSeconds(const std::string& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return 0;
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) return 0;
    SDL_FreeWAV(buffer);
    int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    if (frameBytes <= 0 || spec.freq <= 0) return 0;
    return static_cast<float>(length / frameBytes) / spec.freq;
}

const Decoded* Decode(const std::shared_ptr<AudioClip>& clip) {
    auto& s = S();
    if (!clip || !s.open) return nullptr;
    // Has to precede the lookup: a new clip may sit at the address of a destroyed one and would
    // otherwise get its sound.
    Sweep();
    if (auto it = s.decoded.find(clip.get()); it != s.decoded.end()) return &it->second;
    Decoded d;
    d.clip = clip;
    d.bytes = clip->bytes().size();
    const std::string& bytes = clip->bytes();
    if (!bytes.empty()) {
        if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())))
            d.chunk = Mix_LoadWAV_RW(rw, 1);
        if (!d.chunk) Log::Error("sound '" + clip->name() + "' cannot be decoded: " + Mix_GetError());
    }
    d.seconds = ChunkSeconds(d.chunk);
    // Failures are stored too, with a null chunk and 0 seconds, so a bad clip is decoded and
    // logged only once while its entry lasts.
    return &s.decoded.emplace(clip.get(), d).first->second;
}

}  // namespace

bool AudioEngine::Open(AudioOutput output) {
    auto& s = S();
    if (s.open) return true;
    if (output == AudioOutput::Device) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            if (OpenMixer()) {
                s.open = s.device = true;
            } else {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
        // Warns once per run, however often Open is retried.
        if (!s.open && !s.reportedNoDevice) {
            s.reportedNoDevice = true;
            Log::Warning(std::string("no sound device (") + SDL_GetError() + "); sounds are silent");
        }
    }
    if (!s.open && OpenSilent()) s.open = true;
    if (!s.open) {
        Log::Error(std::string("the sound mixer cannot be opened: ") + Mix_GetError());
        return false;
    }
    ApplyMasterVolume();
    return true;
}

void AudioEngine::Close() {
    auto& s = S();
    if (!s.open) return;
    // Playback stops before the chunks are freed, and they are freed while the mixer is still
    // open. Serials are kept, so voices from before a reopen never match new ones.
    Mix_HaltChannel(-1);
    for (auto& [key, d] : s.decoded)
        FreeDecoded(d);
    s.decoded.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = s.device = false;
}

bool AudioEngine::IsOpen() {
    return S().open;
}

bool AudioEngine::HasDevice() {
    return S().open && S().device;
}

float AudioEngine::ClipLength(const std::shared_ptr<AudioClip>& clip) {
    if (!clip || clip->bytes().empty()) return 0;
    // With the mixer open this answer is final, even 0 for an undecodable clip; the WAV route
    // serves only a closed mixer and gives 0 for other formats.
    if (const Decoded* d = Decode(clip)) return d->seconds;
    return WavSeconds(clip->bytes());
}

AudioVoice AudioEngine::Play(const std::shared_ptr<AudioClip>& clip, float volume, Playback playback) {
    auto& s = S();
    // On the silent mixer nothing is started and the caller gets an empty voice.
    if (!s.device) return {};
    const Decoded* d = Decode(clip);
    if (!d || !d->chunk) return {};
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) channel = Mix_GroupOldest(-1);  // every channel busy: the oldest sound gives way
    if (channel < 0 || channel >= kChannels) return {};
    Mix_HaltChannel(channel);
    // Set before starting, so the sound does not begin at the volume left by the channel's
    // previous one.
    Mix_Volume(channel, ToMixVolume(volume));
    // The argument counts repeats: -1 loops until stopped, 0 plays once.
    if (Mix_PlayChannel(channel, d->chunk, playback == Playback::Loop ? -1 : 0) < 0) {
        Log::Warning(std::string("sound '") + clip->name() + "' not played: " + Mix_GetError());
        return {};
    }
    uint64_t serial = s.nextSerial++;
    s.serials[channel] = serial;
    return {channel, serial};
}

void AudioEngine::Stop(AudioVoice voice) {
    if (IsPlaying(voice)) Mix_HaltChannel(voice.channel);
}

bool AudioEngine::IsPlaying(AudioVoice voice) {
    auto& s = S();
    if (!s.device || voice.channel < 0 || voice.channel >= kChannels) return false;
    // Both tests are needed: the serial stays after a sound ends, and the channel may be playing a
    // later sound.
    return s.serials[voice.channel] == voice.serial && Mix_Playing(voice.channel);
}

void AudioEngine::SetVoiceVolume(AudioVoice voice, float volume) {
    if (IsPlaying(voice)) Mix_Volume(voice.channel, ToMixVolume(volume));
}

void AudioEngine::ApplyMasterVolume() {
    // Does nothing while closed; Open calls this, so a volume set earlier still takes effect.
    if (S().open) Mix_MasterVolume(ToMixVolume(AudioListener::Volume()));
}

}  // namespace platform
