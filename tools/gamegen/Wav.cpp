/*
 * Turns float samples into a WAV file, fading the tail of its own copy before writing header and
 * data, and shapes single notes with a separate, stateless envelope.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace gamegen {

bool SaveWav(std::vector<float> samples, const std::filesystem::path& file, float fadeSeconds) {
    size_t fade = std::min(samples.size(), static_cast<size_t>(kRate * fadeSeconds));
    // Counts back from the end: with fade = 4 the last sample is multiplied by 0, those before it
    // by 0.25, 0.5 and 0.75.
    for (size_t i = 0; i < fade; ++i)
        samples[samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    std::ofstream out(file, std::ios::binary);
    // Low byte first whatever the host's byte order: 22050 (0x5622) becomes 22 56 00 00.
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&out](uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The size leaves out its own field and the "RIFF" tag before it.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float s : samples)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    if (!out) std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return static_cast<bool>(out);
}

float Envelope(float t, float attack, float decay) {
    return std::min(1.0f, t / attack) * std::exp(-t / decay);
}

}  // namespace gamegen
