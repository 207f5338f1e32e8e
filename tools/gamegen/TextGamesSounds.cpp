// Synthesises the text games' answer sounds at build time into each game's package content: two bright
// rising chimes for a right answer and a soft low "bonk" for a wrong one. Mono 16-bit WAV, 22.05 kHz.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "Wav.h"

namespace fs = std::filesystem;

namespace {

using gamegen::Envelope;
using gamegen::kRate;

constexpr float kPi = 3.14159265358979f;
// The last 40 ms of every sound fall to silence, so that a tail still ringing does not end in a click.
constexpr float kFade = 0.04f;

// Bell-like notes (a sine with a soft octave and twelfth) starting one after another and ringing on.
std::vector<float> Chime(const std::vector<std::pair<float, float>>& notes, float ring) {
    float total = 0;
    for (auto& n : notes)
        total += n.second;
    std::vector<float> s(static_cast<size_t>(kRate * (total + ring)), 0.0f);
    float start = 0;
    for (auto& [freq, length] : notes) {
        size_t from = static_cast<size_t>(start * kRate);
        for (size_t i = 0; from + i < s.size(); ++i) {
            float t = static_cast<float>(i) / kRate;
            float tone = std::sin(2 * kPi * freq * t) + 0.3f * std::sin(4 * kPi * freq * t) +
                         0.08f * std::sin(6 * kPi * freq * t);
            s[from + i] += 0.18f * Envelope(t, 0.006f, 0.28f) * tone;
        }
        start += length;
    }
    return s;
}

// Two low, falling, muted tones: clearly "not yet", without being harsh.
std::vector<float> Bonk() {
    std::vector<float> s(static_cast<size_t>(kRate * 0.5f), 0.0f);
    const std::pair<float, float> tones[] = {{0.0f, 330.0f}, {0.16f, 247.0f}};
    for (auto [at, freq] : tones) {
        size_t from = static_cast<size_t>(at * kRate);
        double phase = 0;
        for (size_t i = 0; from + i < s.size(); ++i) {
            float t = static_cast<float>(i) / kRate;
            phase += 2 * kPi * (freq - 40 * t) / kRate;
            s[from + i] += 0.3f * Envelope(t, 0.01f, 0.09f) * static_cast<float>(std::sin(phase));
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <sounds folder>...\n", argv[0]);
        return 2;
    }
    bool ok = true;
    for (int a = 1; a < argc; ++a) {
        fs::path out = argv[a];
        std::error_code ec;
        fs::create_directories(out, ec);
        if (ec) {
            std::fprintf(stderr, "cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
            return 1;
        }
        // C E G up, and G C' E' up: two cheerful major arpeggios.
        ok &= gamegen::SaveWav(Chime({{523.25f, 0.11f}, {659.25f, 0.11f}, {783.99f, 0.11f}}, 0.6f),
                               out / "TextGames_Right0.wav", kFade);
        ok &= gamegen::SaveWav(Chime({{783.99f, 0.1f}, {1046.5f, 0.1f}, {1318.5f, 0.12f}}, 0.6f),
                               out / "TextGames_Right1.wav", kFade);
        ok &= gamegen::SaveWav(Bonk(), out / "TextGames_Wrong.wav", kFade);
    }
    return ok ? 0 : 1;
}
