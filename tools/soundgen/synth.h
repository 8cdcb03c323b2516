// Building blocks of the sound generator: tracks of samples, oscillators, noise, filters,
// envelopes, a few instruments and drums, a small reverb, and the 16-bit WAV writer. All of
// it is plain arithmetic with seeded noise, so every run writes the same files.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Mono samples at kRate, nominally in -1..1.
using Track = std::vector<float>;

inline std::size_t frames(double seconds) {
    return std::size_t(std::max(0.0, seconds) * kRate + 0.5);
}
inline double hzOf(double midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

// Seeded noise (xorshift), so each sound is the same on every run.
class Rng {
  public:
    explicit Rng(std::uint32_t seed) : s_(seed ? seed : 1u) {}
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double uniform() { return next() / 4294967296.0; }  // 0..1
    double bipolar() { return uniform() * 2.0 - 1.0; }  // -1..1
    double range(double a, double b) { return a + (b - a) * uniform(); }

  private:
    std::uint32_t s_;
};

// Adds `src` into `dst` starting at `at` seconds, times `gain`. `wrap` folds what runs past
// the end back to the start (loops); otherwise `dst` grows to hold it.
void mix(Track& dst, const Track& src, double at, double gain = 1.0, bool wrap = false);
void scale(Track& t, double gain);
// Scales so that the loudest sample is `peak`.
void normalize(Track& t, double peak);
// Short fades against clicks at the ends of one-shot sounds.
void fadeEnds(Track& t, double inSeconds, double outSeconds);
// Soft clipping with `drive` (1: gentle).
void saturate(Track& t, double drive);
// Takes out the offset (a 20 Hz high pass); `loop` treats the track as one period of a loop.
void removeDc(Track& t, bool loop);

// Phase-accumulating oscillator; band-limited saw and square (polyBLEP).
class Osc {
  public:
    explicit Osc(double phase = 0.0) : phase_(phase) {}
    double sine(double hz) { return std::sin(2.0 * kPi * step(hz)); }
    double triangle(double hz) {
        const double p = step(hz);
        return 4.0 * std::abs(p - 0.5) - 1.0;
    }
    double saw(double hz);
    double square(double hz, double width = 0.5);

  private:
    double step(double hz);  // returns the phase before the step
    double phase_;
    double inc_ = 0.0;
};

// State-variable filter (trapezoidal, stable at any cutoff): low, band and high pass at
// once.
class Svf {
  public:
    struct Out {
        double low, band, high;
    };
    Out run(double x, double cutoffHz, double q = 0.7);

  private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

class OnePole {
  public:
    double low(double x, double cutoffHz);
    double high(double x, double cutoffHz) { return x - low(x, cutoffHz); }

  private:
    double y_ = 0.0;
};

// Envelopes over time t in seconds.
inline double expDecay(double t, double tau) {
    return t < 0.0 ? 0.0 : std::exp(-t / tau);
}
// Linear attack, then exponential decay.
inline double hit(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}
// Attack, hold at 1 until `length`, release after it.
double gate(double t, double attack, double length, double release);
// Smooth 0 -> 1 -> 0 over `length` (raised cosine).
inline double bell(double t, double length) {
    if (t < 0.0 || t > length) return 0.0;
    return 0.5 - 0.5 * std::cos(2.0 * kPi * t / length);
}

// Instruments: one note of `seconds` (the tail may ring longer).
enum class Timbre {
    Pluck,  // plucked string (Karplus-Strong)
    Brass,  // saws with a filter that opens on the attack
    Pad,    // detuned saws, slow attack, soft filter
    Bell,   // two-operator FM
    Beep,   // soft square
    Bass,   // square and sub sine through a low pass
    Lead,   // saw with vibrato
};
Track note(Timbre timbre, double hz, double seconds, std::uint32_t seed = 1);

// Drums.
Track kick(double punch = 1.0);
Track snare(std::uint32_t seed = 2);
Track hat(double seconds = 0.05, std::uint32_t seed = 3);
Track cymbal(double seconds = 1.5, std::uint32_t seed = 4);
Track tom(double hz);

// Sound effect pieces.
// Metal clink: a noise tick through resonances at `hz` and inharmonic partials.
Track clink(double hz, double decay, std::uint32_t seed);
// Band-passed noise whose centre moves from `fromHz` to `toHz` (whoosh, slide, scrape).
Track sweepNoise(double seconds, double fromHz, double toHz, double q, std::uint32_t seed);
// Low thud: a falling sine with a noise attack.
Track thud(double fromHz, double toHz, double decay, std::uint32_t seed);

// Schroeder reverb; with `loop` the input is taken as one period of a loop and the tail of
// the end wraps onto the start.
Track reverb(const Track& dry, double wet, double size, bool loop);

// 16-bit PCM mono WAV at kRate; false with a message on stderr when it can not be written.
bool writeWav(const std::filesystem::path& file, const Track& t);

}  // namespace soundgen
