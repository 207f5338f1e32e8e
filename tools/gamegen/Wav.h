// The sound generators' shared pieces: a mono 16-bit PCM WAV writer and a soft note envelope.
#pragma once

#include <filesystem>
#include <vector>

namespace gamegen {

// Every generated sound is sampled at 22.05 kHz.
constexpr int kRate = 22050;

// Writes samples (clamped to -1..1) as a mono 16-bit WAV at kRate. The last fadeSeconds fall linearly to
// silence, so a tail still ringing does not end in a click (0: no fade). Says on stderr when it fails.
bool SaveWav(std::vector<float> samples, const std::filesystem::path& file, float fadeSeconds = 0.0f);

// A short fade in (no click) and an exponential tail.
float Envelope(float t, float attack, float decay);

}  // namespace gamegen
