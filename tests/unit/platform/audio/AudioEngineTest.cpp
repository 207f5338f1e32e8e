/*
 * Checks clip lengths, master volume and source playback without sound hardware. Clips are WAV
 * files generated in memory, so their exact length is known and can be compared with what
 * AudioEngine reports, with the mixer closed or opened silent. The engine and the listener volume
 * are global state, so the fixture closes the one and resets the other after each test.
 */
#include "platform/audio/AudioEngine.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/assets/TextAsset.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

// WAV numbers are little-endian: 0x1234 is appended as 34 12.
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A WAV file of `seconds` of a quiet 440 Hz tone, 16-bit PCM.
std::string Wav(double seconds, int rate, int channels) {
    uint32_t frames = static_cast<uint32_t>(seconds * rate);
    // Two bytes per sample and channel. For 1.5 s at 8000 Hz mono that is 12000 frames and 24000
    // bytes.
    uint32_t dataBytes = frames * channels * 2;
    std::string s = "RIFF";
    // The RIFF size leaves out its own 8-byte tag and length, so it is the 44-byte header less 8,
    // plus the data.
    Put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, static_cast<uint16_t>(channels));
    Put32(s, static_cast<uint32_t>(rate));
    // Bytes per second. Dividing the data size by it gives the length: 24000 / 16000 = 1.5 s.
    Put32(s, static_cast<uint32_t>(rate * channels * 2));
    Put16(s, static_cast<uint16_t>(channels * 2));
    Put16(s, 16);
    s += "data";
    Put32(s, dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            Put16(s, static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(i * 2 * M_PI * 440 / rate))));
    return s;
}

std::shared_ptr<AudioClip> Clip(std::string bytes, std::string name = "tone") {
    auto clip = std::make_shared<AudioClip>(std::move(bytes));
    clip->SetName(std::move(name));
    return clip;
}

class AudioEngineTest : public ::testing::Test {
  protected:
    // SDL reads the variable when audio is opened, so it must be set before a test opens the
    // mixer.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override {
        AudioEngine::Close();
        AudioListener::SetVolume(1);
    }
};

TEST_F(AudioEngineTest, LengthOfAWavFromItsHeaderWithoutAMixer) {
    // Depends on earlier tests having closed the engine in TearDown().
    ASSERT_FALSE(AudioEngine::IsOpen());
    EXPECT_NEAR(AudioEngine::ClipLength(Clip(Wav(1.5, 8000, 1))), 1.5, 1e-3);
    EXPECT_NEAR(AudioEngine::ClipLength(Clip(Wav(0.25, 44100, 2))), 0.25, 1e-3);
    EXPECT_EQ(AudioEngine::ClipLength(Clip("not a sound")), 0);
    EXPECT_EQ(AudioEngine::ClipLength(nullptr), 0);
}

TEST_F(AudioEngineTest, LengthOfADecodedClipOnTheSilentMixer) {
    ASSERT_TRUE(AudioEngine::Open(AudioOutput::Silent));
    EXPECT_TRUE(AudioEngine::IsOpen());
    EXPECT_FALSE(AudioEngine::HasDevice());
    auto clip = Clip(Wav(2.0, 22050, 1));
    EXPECT_NEAR(AudioEngine::ClipLength(clip), 2.0, 1e-2);
    EXPECT_NEAR(AudioEngine::ClipLength(clip), 2.0, 1e-2);  // decoded once, cached
    // The right first tag is not enough; data that cannot be decoded has length 0.
    EXPECT_EQ(AudioEngine::ClipLength(Clip("RIFF garbage")), 0);
    // Without a device nothing plays, and nothing fails.
    EXPECT_FALSE(AudioEngine::Play(clip, 1));
    // The result of a Play() that started nothing must still be accepted by IsPlaying().
    EXPECT_FALSE(AudioEngine::IsPlaying(AudioEngine::Play(clip, 1)));
}

TEST_F(AudioEngineTest, TheGlobalVolumeDrivesTheMixer) {
    ASSERT_TRUE(AudioEngine::Open(AudioOutput::Silent));
    AudioListener::SetVolume(0.5f);
    // Passing -1 queries the SDL_mixer volume without changing it. MIX_MAX_VOLUME is 128, so 0.5
    // gives 64, and 3 is clamped to 128.
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME / 2);
    AudioListener::SetVolume(0);
    EXPECT_EQ(Mix_MasterVolume(-1), 0);
    AudioListener::SetVolume(3);
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME);
    // A volume set before the mixer opens is applied when it does.
    AudioEngine::Close();
    AudioListener::SetVolume(0.25f);
    ASSERT_TRUE(AudioEngine::Open(AudioOutput::Silent));
    EXPECT_EQ(Mix_MasterVolume(-1), 32);
}

TEST_F(AudioEngineTest, SourcesPlayNothingWithoutADeviceAndAreRegistered) {
    ASSERT_TRUE(AudioEngine::Open(AudioOutput::Silent));
    Runtime rt;
    auto op = rt.scenes().LoadSceneFromText("Sound", "sound", R"({"objects":[
      {"name":"Speaker","components":[{"type":"AudioSource","volume":0.5,"playOnAwake":true}]}]})",
                                            nullptr, LoadSceneMode::Single);
    // The requested scene is ready only after a step, so the error and the objects are looked at
    // afterwards.
    rt.Step(1.0f / 60);
    ASSERT_TRUE(op->error.empty()) << op->error;
    auto* source = rt.scenes().FindByPath("Speaker")->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
    auto clip = Clip(Wav(0.5, 8000, 1));
    // One-shot, normal and positional playback are all tried: each must return quietly and leave
    // the source not playing.
    source->PlayOneShot(clip);
    source->clip = clip;
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    AudioSource::PlayClipAtPoint(clip, {0, 0, -10});
    EXPECT_NEAR(AudioEngine::ClipLength(source->clip), 0.5, 1e-2);
}

}  // namespace
