// The sound generator's signal processing and WAV writer.
#include "tools/soundgen/synth.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>

namespace soundgen {

// With wrap the destination keeps its length and whatever runs past its end lands at the start: 20
// frames mixed at frame 90 of a 100-frame loop fill 90 to 99, then 0 to 9. Without wrap the track
// grows with silence to fit.
void mix(Track& dst, const Track& src, double at, double gain, bool wrap) {
    const std::size_t start = frames(at);
    if (wrap) {
        if (dst.empty()) return;
        for (std::size_t i = 0; i < src.size(); ++i)
            dst[(start + i) % dst.size()] += float(src[i] * gain);
        return;
    }
    if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i) dst[start + i] += float(src[i] * gain);
}

void scale(Track& t, double gain) {
    for (float& s : t) s = float(s * gain);
}

void normalize(Track& t, double peak) {
    float top = 0.0f;
    for (float s : t) top = std::max(top, std::abs(s));
    // A silent or empty track has no peak to divide by and stays as it is.
    if (top > 0.0f) scale(t, peak / top);
}

// The ramps bring the first and last samples to exactly zero. Each is cut to the track's length,
// so on a short track they overlap and both gains apply.
void fadeEnds(Track& t, double inSeconds, double outSeconds) {
    const std::size_t in = std::min(frames(inSeconds), t.size());
    const std::size_t out = std::min(frames(outSeconds), t.size());
    for (std::size_t i = 0; i < in; ++i) t[i] = float(t[i] * double(i) / in);
    for (std::size_t i = 0; i < out; ++i)
        t[t.size() - 1 - i] = float(t[t.size() - 1 - i] * double(i) / out);
}

// Dividing by tanh(drive) keeps full scale at full scale while quiet samples gain most: with a
// drive of 2, 1.0 stays 1.0 and 0.1 becomes about 0.2. The drive must not be zero.
void saturate(Track& t, double drive) {
    const double norm = std::tanh(drive);
    for (float& s : t) s = float(std::tanh(s * drive) / norm);
}

void removeDc(Track& t, bool loop) {
    // A loop runs through twice so that the filter has settled when the kept pass begins.
    OnePole lp;
    const std::size_t n = t.size();
    // This pass only charges the filter; its results are dropped and the track is unchanged.
    if (loop)
        for (std::size_t i = 0; i < n; ++i) lp.low(t[i], 20.0);
    for (std::size_t i = 0; i < n; ++i) t[i] = float(t[i] - lp.low(t[i], 20.0));
}

// polyBLEP: the correction that takes the aliasing step out of a naive saw or square.
static double blep(double p, double inc) {
    // A stopped oscillator has no step to smooth, and the divisions below need a positive
    // increment.
    if (inc <= 0.0) return 0.0;
    // Just after the wrap the correction runs from -1 to 0, and just before it from 0 to 1.
    // Subtracted from the saw, it brings both sides of the jump to 0 at the wrap.
    if (p < inc) {
        const double x = p / inc;
        return x + x - x * x - 1.0;
    }
    if (p > 1.0 - inc) {
        const double x = (p - 1.0) / inc;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// Returns the phase from before the advance, so the first sample uses the starting phase. It also
// leaves the increment in inc_, which saw and square hand to blep, so step must come first. The
// clamp stops the frequency at half the sample rate.
double Osc::step(double hz) {
    const double p = phase_;
    inc_ = std::clamp(hz / kRate, 0.0, 0.5);
    phase_ += inc_;
    phase_ -= std::floor(phase_);
    return p;
}

double Osc::saw(double hz) {
    const double p = step(hz);
    return 2.0 * p - 1.0 - blep(p, inc_);
}

double Osc::square(double hz, double width) {
    const double p = step(hz);
    double v = p < width ? 1.0 : -1.0;
    v += blep(p, inc_);
    // The falling edge sits at width, so its correction needs the phase measured from there,
    // wrapped into 0 to 1: at phase 0.1 and width 0.4, -0.3 becomes 0.7.
    double q = p - width;
    q -= std::floor(q);
    v -= blep(q, inc_);
    return v;
}

// A state-variable filter giving low, band and high outputs from one step. ic1_ and ic2_ carry its
// memory between samples, so each signal needs its own instance. Coefficients are worked out on
// every call, which lets callers sweep the cutoff.
Svf::Out Svf::run(double x, double cutoffHz, double q) {
    // The tangent shoots up towards half the sample rate, so the cutoff stops short of it.
    const double g = std::tan(kPi * std::clamp(cutoffHz, 10.0, kRate * 0.45) / kRate);
    const double k = 1.0 / std::max(q, 0.3);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k * v1 - v2};
}

double OnePole::low(double x, double cutoffHz) {
    const double a = 1.0 - std::exp(-2.0 * kPi * std::max(cutoffHz, 1.0) / kRate);
    y_ += a * (x - y_);
    return y_;
}

// The length counts from the note's start and includes the attack. After it the level falls to
// about 37% in each release time. An attack of zero is never divided by, because no t passes both
// of the first tests.
double gate(double t, double attack, double length, double release) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    if (t < length) return 1.0;
    return std::exp(-(t - length) / std::max(release, 1e-4));
}

// Karplus-Strong: a noise burst circulating in a delay line of one period, softened on each
// pass.
static Track pluck(double hz, double seconds, std::uint32_t seed) {
    Rng rng(seed);
    // The delay is a whole number of frames, rounded to the nearest, so high notes can land
    // slightly off pitch.
    const std::size_t period = std::max<std::size_t>(2, std::size_t(kRate / hz + 0.5));
    std::vector<double> line(period);
    double mean = 0.0;
    for (double& v : line) mean += (v = rng.bipolar()) / double(period);
    for (double& v : line) v -= mean;  // an offset would ring on for the whole note
    const double tail = seconds + 0.6;
    Track t(frames(tail));
    double prev = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::size_t k = i % period;
        const double v = line[k];
        // Averaging with the previous sample wears down high frequencies faster than low ones, and
        // 0.996 makes the whole string die away. prev must hold the value read, not the one
        // written back.
        line[k] = 0.996 * 0.5 * (v + prev);
        prev = v;
        const double time = double(i) / kRate;
        t[i] = float(v * gate(time, 0.002, seconds, 0.08));
    }
    return t;
}

// Renders one note whose track outlasts the given seconds by a tail that depends on the timbre.
// Only Pluck uses the seed.
Track note(Timbre timbre, double hz, double seconds, std::uint32_t seed) {
    if (timbre == Timbre::Pluck) return pluck(hz, seconds, seed);
    const double release = timbre == Timbre::Pad ? 0.6 : timbre == Timbre::Bell ? 1.2 : 0.08;
    Track t(frames(seconds + release));
    Osc a(0.0), b(0.31), c(0.67), mod;
    Svf f;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double time = double(i) / kRate;
        double v = 0.0;
        switch (timbre) {
            case Timbre::Brass: {
                const double env = gate(time, 0.03, seconds, release);
                const double cutoff = 400.0 + 3200.0 * hit(time, 0.04, 0.25) + 600.0 * env;
                // The slight detuning makes the two saws beat: at 440 Hz the second runs at
                // 441.76, a beat of about 1.8 per second.
                v = f.run(0.5 * (a.saw(hz) + b.saw(hz * 1.004)), cutoff, 1.2).low * env;
                break;
            }
            case Timbre::Pad: {
                const double env = gate(time, 0.35, seconds, release);
                const double s = a.saw(hz * 0.997) + b.saw(hz * 1.003) + 0.5 * c.saw(hz * 0.5);
                // 2.5 is the sum of the three saw levels, which keeps the mix near full scale. The
                // cutoff sways between 600 and 1200 Hz.
                v = f.run(s / 2.5, 900.0 + 300.0 * std::sin(time * 1.3), 0.8).low * env;
                break;
            }
            case Timbre::Bell: {
                const double env = expDecay(time, 0.35 + 0.25 * seconds);
                // The modulator at 3.5 times the pitch adds inharmonic partials. It decays faster
                // than the envelope, so a bright strike settles into a nearly pure tone.
                const double m = mod.sine(hz * 3.5) * 2.2 * expDecay(time, 0.25);
                v = std::sin(2.0 * kPi * hz * time + m) * env;
                break;
            }
            case Timbre::Beep: {
                const double env = gate(time, 0.004, seconds, 0.02);
                // The cutoff follows the pitch, so high and low beeps keep the same colour.
                v = f.run(a.square(hz), hz * 4.0, 0.7).low * env;
                break;
            }
            case Timbre::Bass: {
                const double env = gate(time, 0.005, seconds, 0.05);
                const double cutoff = 200.0 + 900.0 * hit(time, 0.005, 0.08);
                // The sine joins after the filter, so the fundamental stays firm as the cutoff
                // drops.
                v = (f.run(a.square(hz, 0.4), cutoff, 1.5).low + 0.6 * b.sine(hz)) * env;
                break;
            }
            case Timbre::Lead: {
                const double env = gate(time, 0.01, seconds, 0.1);
                // The vibrato grows in over the first 0.2 seconds to 0.6% either way, about 2.6 Hz
                // at 440 Hz.
                const double vib =
                    1.0 + 0.006 * std::sin(2.0 * kPi * 5.5 * time) * std::min(1.0, time / 0.2);
                v = f.run(a.saw(hz * vib), 2600.0, 0.9).low * env;
                break;
            }
            case Timbre::Pluck:
                break;
        }
        t[i] = float(v);
    }
    (void)seed;
    return t;
}

Track kick(double punch) {
    Track t(frames(0.45));
    double phase = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double time = double(i) / kRate;
        const double hz = 45.0 + 110.0 * punch * std::exp(-time / 0.03);
        // Phase is summed sample by sample because the pitch keeps falling; multiplying the
        // current pitch by the time would give the wrong frequency. With a punch of 1 it drops
        // from 155 Hz towards 45.
        phase += hz / kRate;
        const double click = time < 0.004 ? (1.0 - time / 0.004) * 0.5 : 0.0;
        t[i] = float(std::sin(2.0 * kPi * phase) * expDecay(time, 0.14) + click);
    }
    return t;
}

Track snare(std::uint32_t seed) {
    Rng rng(seed);
    Track t(frames(0.3));
    Svf f;
    Osc tone;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double time = double(i) / kRate;
        const double n = f.run(rng.bipolar(), 3500.0, 0.8).band * 1.6;
        t[i] = float(n * expDecay(time, 0.06) + 0.5 * tone.sine(190.0) * expDecay(time, 0.03));
    }
    return t;
}

Track hat(double seconds, std::uint32_t seed) {
    Rng rng(seed);
    Track t(frames(seconds + 0.05));
    OnePole hp;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double time = double(i) / kRate;
        t[i] = float(hp.high(rng.bipolar(), 7000.0) * expDecay(time, seconds * 0.4));
    }
    return t;
}

Track cymbal(double seconds, std::uint32_t seed) {
    Rng rng(seed);
    Track t(frames(seconds));
    OnePole hp;
    Osc m1, m2;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double time = double(i) / kRate;
        // Multiplying the two squares yields sums and differences of their harmonics, a clangorous
        // mix neither has alone.
        const double metal = m1.square(587.0) * m2.square(845.0);
        t[i] = float(hp.high(0.7 * rng.bipolar() + 0.3 * metal, 5000.0) *
                     expDecay(time, seconds * 0.3));
    }
    return t;
}

Track tom(double hz) {
    Track t(frames(0.5));
    double phase = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double time = double(i) / kRate;
        phase += hz * (1.0 + 0.5 * std::exp(-time / 0.04)) / kRate;
        t[i] = float(std::sin(2.0 * kPi * phase) * expDecay(time, 0.16));
    }
    return t;
}

Track clink(double hz, double decay, std::uint32_t seed) {
    Rng rng(seed);
    Track t(frames(decay * 5.0 + 0.01));
    Svf f;
    constexpr std::array<double, 3> partials{1.0, 2.76, 5.40};
    constexpr std::array<double, 3> levels{1.0, 0.5, 0.25};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double time = double(i) / kRate;
        const double tick = time < 0.003 ? rng.bipolar() : 0.0;
        double ring = 0.0;
        // Higher partials fade sooner: the second in half the decay and the third in a third of
        // it.
        for (std::size_t p = 0; p < partials.size(); ++p)
            ring += levels[p] * std::sin(2.0 * kPi * hz * partials[p] * time) *
                    expDecay(time, decay / (1.0 + p));
        t[i] = float(f.run(tick, hz * 1.5, 2.0).band * 2.0 + 0.6 * ring);
    }
    return t;
}

Track sweepNoise(double seconds, double fromHz, double toHz, double q, std::uint32_t seed) {
    Rng rng(seed);
    Track t(frames(seconds));
    Svf f;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double x = double(i) / std::max<std::size_t>(1, t.size() - 1);
        // The sweep moves by equal ratios, so 200 to 3200 Hz passes 800 halfway. Both ends must be
        // above zero.
        const double hz = fromHz * std::pow(toHz / fromHz, x);
        t[i] = float(f.run(rng.bipolar(), hz, q).band);
    }
    return t;
}

Track thud(double fromHz, double toHz, double decay, std::uint32_t seed) {
    Rng rng(seed);
    Track t(frames(decay * 5.0));
    OnePole lp;
    double phase = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double time = double(i) / kRate;
        const double hz = toHz + (fromHz - toHz) * std::exp(-time / (decay * 0.5));
        phase += hz / kRate;
        const double n = lp.low(rng.bipolar(), 900.0) * expDecay(time, decay * 0.3);
        // The noise is faded twice, here and above, so it marks only the impact while the falling
        // tone carries on.
        t[i] = float((std::sin(2.0 * kPi * phase) + 1.5 * n) * expDecay(time, decay));
    }
    return t;
}

// A loop comes back at its own length; otherwise the result is longer by 1.5 seconds times size
// for the tail. Size also stretches the combs but not the all-passes.
Track reverb(const Track& dry, double wet, double size, bool loop) {
    // Four parallel combs into two all-passes; delay lengths are mutually prime-ish.
    constexpr std::array<int, 4> combMs{29, 37, 41, 43};
    constexpr std::array<int, 2> passMs{5, 2};
    std::vector<std::vector<float>> combs, passes;
    for (int ms : combMs) combs.emplace_back(std::size_t(ms * kRate / 1000 * size) + 1, 0.0f);
    for (int ms : passMs) passes.emplace_back(std::size_t(ms * kRate / 1000) + 1, 0.0f);
    std::vector<std::size_t> ci(combs.size(), 0), pi(passes.size(), 0);
    const double feedback = 0.78;

    // A loop is run twice and the second pass kept: its start carries the first's tail.
    const std::size_t n = dry.size();
    const std::size_t total = loop ? 2 * n : n + frames(1.5 * size);
    Track out(loop ? n : total, 0.0f);
    for (std::size_t i = 0; i < total; ++i) {
        const double x = loop ? dry[i % n] : (i < n ? dry[i] : 0.0);
        double y = 0.0;
        for (std::size_t c = 0; c < combs.size(); ++c) {
            float& slot = combs[c][ci[c]];
            y += slot;
            // The slot is read before it is overwritten, so an echo returns one full line later at
            // 0.78 of its level. That feedback must stay below 1 or the tail would grow.
            slot = float(x + slot * feedback);
            ci[c] = (ci[c] + 1) % combs[c].size();
        }
        y *= 0.25;
        for (std::size_t p = 0; p < passes.size(); ++p) {
            float& slot = passes[p][pi[p]];
            const double z = slot;
            slot = float(y + z * 0.5);
            y = z - y * 0.5;
            pi[p] = (pi[p] + 1) % passes[p].size();
        }
        const std::size_t at = loop ? i % n : i;
        // The first pass of a loop only fills the delay lines, so this skip must come after they
        // are updated.
        if (loop && i < n) continue;
        out[at] = float(x * (1.0 - wet * 0.5) + y * wet);
    }
    return out;
}

bool writeWav(const std::filesystem::path& file, const Track& t) {
    std::string b;
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
    };
    const auto bytes = std::uint32_t(t.size() * 2);
    b += "RIFF";
    // The RIFF size counts what follows it: 36 bytes of remaining header plus the samples.
    le(36 + bytes, 4);
    b += "WAVEfmt ";
    le(16, 4);
    le(1, 2);  // PCM
    le(1, 2);  // mono
    le(kRate, 4);
    le(kRate * 2, 4);
    le(2, 2);
    le(16, 2);
    b += "data";
    le(bytes, 4);
    for (float s : t) {
        // Clamping first keeps loud samples from wrapping round to the opposite sign. Scaling by
        // 32767 maps -1 to -32767, so both directions match.
        const long v = std::lround(std::clamp(double(s), -1.0, 1.0) * 32767.0);
        le(std::uint32_t(std::uint16_t(std::int16_t(v))), 2);
    }
    std::ofstream out(file, std::ios::binary);
    out.write(b.data(), std::streamsize(b.size()));
    // A file that failed to open also shows up here, since the stream stays in its failed state.
    if (!out) {
        std::cerr << "soundgen: can not write " << file.string() << "\n";
        return false;
    }
    return true;
}

}  // namespace soundgen
