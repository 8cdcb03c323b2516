// The recipes: weapons, body and movement, pick-ups, grenade and melee, interface, music
// loops and stings. The voice set's spoken lines are made by tools/voicegen.
#include "tools/soundgen/sounds.h"

#include <algorithm>
#include <functional>

namespace soundgen {
namespace {

// ------------------------------------------------------------------ helpers

Track render(double seconds, const std::function<double(double)>& f) {
    // The calls to f run once per sample in time order, first to last. The recipes rely on this:
    // their lambdas draw random numbers, run filters and add up phase, so each call continues from
    // the one before.
    Track t(frames(seconds));
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = float(f(double(i) / kRate));
    return t;
}

// The track comes in by value, so the caller's copy keeps its own level, and env gets the time in
// seconds from the track's start.
Track shaped(Track t, const std::function<double(double)>& env) {
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = float(t[i] * env(double(i) / kRate));
    return t;
}

// Trims the tail that has died away (below -46 dB, or past `maxSeconds`), then fades the
// end over `fadeOut` and levels the peak.
Track finish(Track t, double peak, double fadeOut = 0.01, double maxSeconds = 0.0) {
    // The trim threshold is relative to this track's own loudest sample. In a silent track top is
    // 0, no sample is below it, and the full length stays.
    float top = 0.0f;
    for (float s : t) top = std::max(top, std::abs(s));
    std::size_t end = t.size();
    while (end > 0 && std::abs(t[end - 1]) < top * 0.005f) --end;
    // A maxSeconds of 0 means no limit; otherwise it can only shorten what the trim left.
    if (maxSeconds > 0.0) end = std::min(end, frames(maxSeconds));
    // At least one sample is kept, so an empty track leaves here with a length of 1.
    t.resize(std::max<std::size_t>(end, 1));
    // The order matters: the fade has to fall on the end that was kept, and levelling comes last
    // because removing the offset and fading both change the peak.
    removeDc(t, false);
    fadeEnds(t, 0.001, fadeOut);
    normalize(t, peak);
    return t;
}

// A loop of whole beats: notes are placed by beat and what rings past the end wraps round.
struct Loop {
    // The length in seconds is beats * 60 / bpm, so 8 beats at 100 BPM give 0.6 s a beat and a 4.8
    // s loop. It is fixed here, and a note that rings past it folds back to the start.
    Loop(double bpm, int beats) : beat(60.0 / bpm), t(frames(beats * 60.0 / bpm), 0.0f) {}
    void add(const Track& s, double atBeat, double gain) { mix(t, s, atBeat * beat, gain, true); }
    // Loops end here and not in finish: trimming would change the length and break the beat, and
    // faded ends would be heard as a gap on each repeat. The reverb makes a new track, so t stays
    // dry.
    Track done(double wet, double size, double peak) {
        Track out = reverb(t, wet, size, true);
        removeDc(out, true);
        normalize(out, peak);
        return out;
    }
    // Seconds in one beat. Positions passed to add are in beats, but note lengths are in seconds,
    // so the recipes multiply those by this value.
    double beat;
    Track t;
};

// A chord of one timbre.
Track chord(Timbre timbre, std::initializer_list<double> notes, double seconds,
            std::uint32_t seed = 1) {
    // Each note gets the next seed, so a triad with seed 10 uses 10, 11 and 12. The notes are
    // summed at full gain and not levelled, so a bigger chord comes out louder and the caller's
    // gain has to allow for it.
    Track out;
    for (double n : notes) mix(out, note(timbre, hzOf(n), seconds, seed++), 0.0, 1.0);
    return out;
}

// ------------------------------------------------------------------ weapons

struct Shot {
    // The four guns fill this struct by position, so a field added or moved here shifts the
    // numbers after it in every one of those lists. Times are in seconds and frequencies in Hz.
    double length;
    double crackTau, crackGain;
    // bodyTau is how fast the body of the noise dies away, while sweepTau is how fast its low-pass
    // closes from cutoffFrom to cutoffTo. The two are independent, so a shot can turn dull before
    // it turns quiet.
    double bodyTau, cutoffFrom, cutoffTo, sweepTau;
    // thumpTau shapes only the loudness of the thump. Its fall in pitch from thumpFrom to thumpTo
    // has a fixed time of 0.02 s in gunshot.
    double thumpFrom, thumpTo, thumpTau, thumpGain;
    double tailTau, tailGain, tailCutoff;
    double drive;
    // Delays count from the start of the shot, not from the echo before. The list may be empty, as
    // it is for the submachine gun.
    std::vector<std::pair<double, double>> echoes;  // delay, gain
    double boltAt;                                  // > 0: a bolt click after the shot
    std::uint32_t seed;
};

// Builds a shot from one noise source and a sine. The same noise sample feeds a high-passed crack,
// a body whose low-pass closes quickly and a dull tail, while the sine falls in pitch underneath.
// Saturation then binds the layers before the echoes and the bolt are laid over them.
Track gunshot(const Shot& s) {
    Rng rng(s.seed);
    Svf body;
    OnePole tailLp, crackHp;
    double phase = 0.0;
    Track t = render(s.length, [&](double time) {
        const double n = rng.bipolar();
        const double crack = crackHp.high(n, 2500.0) * expDecay(time, s.crackTau) * s.crackGain;
        const double cutoff = s.cutoffTo + (s.cutoffFrom - s.cutoffTo) * expDecay(time, s.sweepTau);
        const double b = body.run(n, cutoff, 0.9).low * hit(time, 0.0005, s.bodyTau);
        const double tail = tailLp.low(n, s.tailCutoff) * hit(time, 0.01, s.tailTau) * s.tailGain;
        // The phase is added up in cycles, sample by sample, because the pitch moves. Computing
        // sin(2 pi f t) with a changing f would bend the pitch wrongly.
        phase += (s.thumpTo + (s.thumpFrom - s.thumpTo) * expDecay(time, 0.02)) / kRate;
        const double thump = std::sin(2.0 * kPi * phase) * hit(time, 0.001, s.thumpTau);
        return crack + 1.4 * b + 3.0 * tail + s.thumpGain * thump;
    });
    saturate(t, s.drive);
    // The echoes are made from this copy, taken after saturation and before any echo is mixed in.
    // Each one therefore repeats the shot alone and not the earlier echoes.
    Track dry = t;
    OnePole echoLp;
    Track soft = dry;
    for (float& v : soft) v = float(echoLp.low(v, 1500.0));
    for (auto [delay, gain] : s.echoes) mix(t, soft, delay, gain);
    if (s.boltAt > 0.0) mix(t, clink(2400.0, 0.012, s.seed + 7), s.boltAt, 0.25);
    // The cap leaves 0.1 s beyond the nominal length. For the sniper that is 1.4 s, so its last
    // echo at 0.9 s is heard for at most half a second before the fade closes it.
    return finish(t, 0.95, 0.08, s.length + 0.1);
}

Track shotPistol() {
    return gunshot({0.45,
                    0.004,
                    0.9,
                    0.05,
                    6000,
                    700,
                    0.03,
                    160,
                    60,
                    0.06,
                    0.8,
                    0.12,
                    0.25,
                    900,
                    2.0,
                    {{0.09, 0.15}},
                    0.0,
                    11});
}
Track shotSmg() {
    // The shortest of the four, with no echo, so shots in rapid fire do not blur together. It is
    // also the only one with a bolt click, 0.07 s after the shot.
    return gunshot({0.26,
                    0.003,
                    1.0,
                    0.03,
                    7000,
                    1200,
                    0.02,
                    190,
                    80,
                    0.035,
                    0.6,
                    0.06,
                    0.15,
                    1200,
                    2.5,
                    {},
                    0.07,
                    12});
}
Track shotRifle() {
    return gunshot({0.75,
                    0.005,
                    1.0,
                    0.07,
                    8000,
                    600,
                    0.04,
                    130,
                    50,
                    0.08,
                    1.0,
                    0.22,
                    0.35,
                    700,
                    3.0,
                    {{0.12, 0.25}, {0.27, 0.1}},
                    0.0,
                    13});
}
Track shotSniper() {
    // The longest shot and the deepest thump, falling from 100 towards 38 Hz, with three echoes
    // that get weaker as they get later.
    return gunshot({1.3,
                    0.006,
                    1.2,
                    0.1,
                    9000,
                    500,
                    0.05,
                    100,
                    38,
                    0.12,
                    1.2,
                    0.4,
                    0.45,
                    600,
                    3.5,
                    {{0.25, 0.35}, {0.55, 0.18}, {0.9, 0.08}},
                    0.0,
                    14});
}

// Mechanical pieces of reloads.
Track slide(double seconds, double from, double to, std::uint32_t seed) {
    // The bell envelope spans the whole length, so a slide swells and dies with no hard edge at
    // either end. Going from high to low reads as a part pulled out, low to high as one pushed in.
    return shaped(sweepNoise(seconds, from, to, 1.5, seed),
                  [seconds](double t) { return bell(t, seconds) * 0.6; });
}
Track clack(double hz, std::uint32_t seed) {
    // Uses two seeds, the given one for the metal and the next for the thud beneath it.
    Track t = clink(hz, 0.02, seed);
    mix(t, thud(260.0, 140.0, 0.02, seed + 1), 0.0, 0.5);
    return t;
}

Track reloadPistol() {
    // Times are seconds from the start of the reload. Each clack is set to land as its slide ends:
    // the magazine slides in from 0.45 to 0.59 s and seats at 0.58 s. Moving or stretching a slide
    // means moving its clack too.
    Track t;
    mix(t, clink(2600, 0.015, 21), 0.00, 0.7);      // magazine catch
    mix(t, slide(0.16, 1800, 900, 22), 0.05, 0.8);  // magazine out
    mix(t, slide(0.14, 900, 1900, 23), 0.45, 0.8);  // magazine in
    mix(t, clack(1700, 24), 0.58, 1.0);
    mix(t, slide(0.1, 2200, 1400, 25), 0.80, 0.9);  // slide back...
    mix(t, clack(2100, 26), 0.90, 1.0);             // ...and home
    return finish(t, 0.8);
}
Track reloadSmg() {
    // The same magazine pattern as the pistol, then the bolt: the pull runs from 0.97 to 1.05 s
    // and the release strikes at 1.08 s, a moment after it.
    Track t;
    mix(t, clink(2300, 0.015, 31), 0.00, 0.7);
    mix(t, slide(0.18, 1500, 800, 32), 0.04, 0.8);
    mix(t, slide(0.16, 800, 1700, 33), 0.50, 0.8);
    mix(t, clack(1400, 34), 0.65, 1.0);
    mix(t, clink(1900, 0.02, 35), 0.95, 0.8);  // bolt pulled
    mix(t, slide(0.08, 2000, 1200, 36), 0.97, 0.6);
    mix(t, clack(1600, 37), 1.08, 1.1);  // bolt released
    return finish(t, 0.8);
}
Track reloadRifle() {
    // Slower and lower than the smaller guns. The magazine slide from 0.60 s lasts 0.18 s and
    // meets its clack exactly at 0.78 s.
    Track t;
    mix(t, clink(1900, 0.02, 41), 0.00, 0.7);
    mix(t, slide(0.22, 1300, 650, 42), 0.05, 0.9);
    mix(t, slide(0.18, 650, 1400, 43), 0.60, 0.9);
    mix(t, clack(1150, 44), 0.78, 1.2);
    mix(t, clink(1500, 0.03, 45), 1.05, 0.8);  // charging handle
    mix(t, slide(0.12, 1700, 900, 46), 1.07, 0.7);
    mix(t, clack(1300, 47), 1.22, 1.2);
    return finish(t, 0.8);
}
Track reloadSniper() {
    // The bolt slide runs from 0.08 to 0.22 s, and the case rings out just as it stops. The
    // closing slide, from 0.95 to 1.07 s, is followed by the clack at 1.08 s.
    Track t;
    mix(t, clink(1600, 0.03, 51), 0.00, 0.9);       // bolt up
    mix(t, slide(0.14, 1400, 700, 52), 0.08, 0.9);  // bolt back
    mix(t, clink(3200, 0.05, 53), 0.22, 0.4);       // case out
    mix(t, slide(0.12, 900, 1600, 54), 0.55, 0.8);  // round in
    mix(t, clack(1400, 55), 0.68, 0.9);
    mix(t, slide(0.12, 700, 1400, 56), 0.95, 0.9);  // bolt forward
    mix(t, clack(1100, 57), 1.08, 1.2);             // and down
    return finish(t, 0.8);
}
Track dryFire() {
    Track t = clink(2800, 0.012, 61);
    mix(t, thud(400, 200, 0.01, 62), 0.0, 0.3);
    return finish(t, 0.6);
}
Track weaponReady() {
    Track t;
    mix(t, slide(0.22, 700, 1400, 71), 0.0, 0.6);  // cloth and holster
    mix(t, clink(1800, 0.02, 72), 0.20, 0.8);
    mix(t, clack(2000, 73), 0.30, 0.7);
    return finish(t, 0.7);
}

// ------------------------------------------------------------------ body and movement

Track step(std::uint32_t seed, double weight, double grit) {
    // One generator supplies the heel pitch, the gravel's colour, its grains and its start offset,
    // in that order. An extra draw anywhere changes what follows it, and so the sound of every
    // seed.
    Rng rng(seed);
    const double heel = rng.range(85.0, 110.0);
    // Weight stretches the thud's decay and does not raise its level: 1.3 gives about 0.046 s
    // instead of 0.035. The result is left unlevelled, since callers mix it or level it
    // themselves.
    Track t = thud(heel * 1.8, heel, 0.035 * weight, seed);
    Svf f;
    const double centre = rng.range(1800.0, 3200.0);
    Track g = render(0.16, [&](double time) {
        // Gravel: noise in short random grains.
        const double grain = rng.uniform() < 0.25 ? 1.0 : 0.2;
        // About a quarter of the samples pass at full strength and the rest at a fifth, which
        // roughens the noise into grit.
        return f.run(rng.bipolar(), centre, 1.2).band * grain * hit(time, 0.004, 0.04);
    });
    mix(t, g, rng.range(0.0, 0.01), grit);
    return t;
}
Track footstep(std::uint32_t seed) {
    // The seed alone sets the four footsteps apart. The small functions below bind one seed each,
    // because the sound table lists recipes that take no arguments.
    return finish(step(seed, 1.0, 0.6), 0.6);
}
Track footstep1() {
    return footstep(81);
}
Track footstep2() {
    return footstep(82);
}
Track footstep3() {
    return footstep(83);
}
Track footstep4() {
    return footstep(84);
}

// Two steps per loop, left and right, at `period` seconds apart.
Track stepLoop(double period, double weight, double grit, double level, std::uint32_t seed) {
    // The length is exactly two periods, so the second step is as far from the loop's end as from
    // the first step and the pace stays even across the repeat. Walking at 0.5 s gives a 1 s loop.
    Track t(frames(2.0 * period), 0.0f);
    mix(t, step(seed, weight, grit), 0.0, 1.0, true);
    mix(t, step(seed + 1, weight, grit), period, 0.9, true);
    removeDc(t, true);
    normalize(t, level);
    return t;
}
Track walkLoop() {
    return stepLoop(0.5, 1.0, 0.6, 0.55, 91);
}
Track runLoop() {
    Track t = stepLoop(0.32, 1.3, 0.9, 0.7, 93);
    // Cloth and gear rustle on each stride.
    Track rustle = slide(0.2, 900, 1500, 95);
    // The rustles sit one step period apart, 0.05 and 0.05 + 0.32 = 0.37 s. If the period given to
    // stepLoop changes, the second has to move with it.
    mix(t, rustle, 0.05, 0.15, true);
    mix(t, rustle, 0.37, 0.15, true);
    // stepLoop has already levelled the steps, but the rustle was added since, so the offset and
    // the peak are set again.
    removeDc(t, true);
    normalize(t, 0.7);
    return t;
}
Track crouchLoop() {
    return stepLoop(0.6, 0.7, 0.35, 0.35, 97);
}
Track climbLoop() {
    // Hands and boots on metal rungs.
    Track t(frames(0.9), 0.0f);
    // Two rungs, half a loop apart at 0 and 0.45 s, each a ring of metal with the thud 0.02 s
    // behind it. The second is tuned a little lower so the two do not sound the same.
    mix(t, clink(620, 0.05, 101), 0.0, 0.8, true);
    mix(t, thud(160, 90, 0.03, 102), 0.02, 0.6, true);
    mix(t, clink(560, 0.05, 103), 0.45, 0.7, true);
    mix(t, thud(150, 85, 0.03, 104), 0.47, 0.6, true);
    removeDc(t, true);
    normalize(t, 0.5);
    return t;
}
Track jump() {
    Track t = slide(0.28, 500, 1600, 111);
    mix(t, thud(140, 80, 0.03, 112), 0.0, 0.6);
    return finish(t, 0.6);
}
Track land() {
    Track t = thud(120, 45, 0.07, 121);
    mix(t, step(122, 1.5, 0.9), 0.005, 0.8);
    mix(t, slide(0.15, 1200, 600, 123), 0.0, 0.3);
    return finish(t, 0.8);
}
// A hit on the body and a short falling buzz.
Track hurt(double fromHz, double toHz, std::uint32_t seed) {
    Track t = thud(180, 70, 0.05, seed);
    Osc o;
    Svf f;
    Track buzz = render(0.28, [&](double time) {
        // The pitch starts at fromHz and settles towards toHz, most of the way within the 0.28 s
        // of the buzz.
        const double hz = toHz + (fromHz - toHz) * expDecay(time, 0.08);
        return f.run(o.saw(hz), 1400.0, 1.4).low * hit(time, 0.01, 0.09);
    });
    mix(t, buzz, 0.01, 0.8);
    saturate(t, 1.5);
    return finish(t, 0.75);
}
Track hurt1() {
    return hurt(320, 170, 131);
}
Track hurt2() {
    return hurt(260, 120, 132);
}
Track death() {
    Track t = thud(200, 60, 0.08, 141);
    Osc o, vib;
    Svf f;
    // The pitch falls two octaves over 1.1 s, from 230 to 57.5 Hz, with a wobble of 3 percent that
    // slows from 6 to 1.6 Hz. The closing low-pass dulls the voice as it sinks.
    Track fall = render(1.1, [&](double time) {
        const double hz =
            230.0 * std::pow(0.25, time / 1.1) * (1.0 + 0.03 * vib.sine(6.0 - 4.0 * time));
        return f.run(o.saw(hz), 1800.0 * expDecay(time, 0.6) + 200.0, 1.2).low *
               gate(time, 0.02, 0.8, 0.2);
    });
    mix(t, fall, 0.02, 0.7);
    mix(t, thud(110, 40, 0.09, 142), 1.0, 1.0);  // the body reaches the ground
    mix(t, step(143, 1.6, 0.8), 1.01, 0.6);
    return finish(t, 0.85, 0.1);
}

// ------------------------------------------------------------------ pick-ups

Track pickupMedic() {
    // Bright rising major arpeggio with a shimmer.
    Track t;
    // Note numbers count semitones, so the + 12 below is the same note an octave up. The four
    // notes start 0.06 s apart and ring over each other until finish cuts the sound at 0.6 s.
    const double notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        mix(t, note(Timbre::Bell, hzOf(notes[i]), 0.15), 0.06 * i, 0.6);
        mix(t, note(Timbre::Beep, hzOf(notes[i] + 12), 0.05), 0.06 * i, 0.15);
    }
    return finish(t, 0.7, 0.15, 0.6);
}
Track pickupAmmo() {
    Track t;
    mix(t, clack(1300, 151), 0.0, 1.0);  // box lid
    mix(t, clink(2200, 0.02, 152), 0.07, 0.6);
    mix(t, note(Timbre::Beep, hzOf(67), 0.06), 0.12, 0.35);
    mix(t, note(Timbre::Beep, hzOf(74), 0.1), 0.19, 0.35);
    return finish(t, 0.7, 0.05);
}
Track pickupFood() {
    // Soft rising plops and a warm two-note chime.
    Track t;
    for (int i = 0; i < 2; ++i) {
        double phase = 0.0;
        Track plop = render(0.09, [&](double time) {
            // Each plop rises from 300 to 1200 Hz over its 0.09 s. The phase is declared inside
            // the loop, so the second plop, which starts as the first ends, begins from zero
            // again.
            phase += (300.0 + 900.0 * time / 0.09) / kRate;
            return std::sin(2.0 * kPi * phase) * hit(time, 0.003, 0.03);
        });
        mix(t, plop, 0.09 * i, 0.7);
    }
    mix(t, note(Timbre::Bell, hzOf(69), 0.15), 0.2, 0.4);
    mix(t, note(Timbre::Bell, hzOf(76), 0.2), 0.28, 0.4);
    return finish(t, 0.65, 0.15, 0.6);
}

// ------------------------------------------------------------------ grenade and melee

Track whoosh(double seconds, double from, double peakHz, std::uint32_t seed) {
    Rng rng(seed);
    Svf f;
    return render(seconds, [&](double time) {
        const double x = time / seconds;
        // Half a sine wave drives the filter: it starts at `from`, reaches peakHz halfway through
        // and comes back to `from`. Pitch and loudness thus rise and fall together, like something
        // passing by.
        const double hz = from + (peakHz - from) * std::sin(kPi * x);
        return f.run(rng.bipolar(), hz, 2.0).band * bell(time, seconds);
    });
}
Track grenadeThrow() {
    Track t = clink(2600, 0.09, 161);  // the pin comes out
    mix(t, clink(3900, 0.03, 162), 0.05, 0.4);
    mix(t, whoosh(0.42, 350, 1400, 163), 0.28, 1.2);  // the throw
    return finish(t, 0.7, 0.05);
}
Track grenadeBlast() {
    Rng rng(171);
    Svf body;
    OnePole rumble;
    double phase = 0.0;
    Track t = render(1.9, [&](double time) {
        const double n = rng.bipolar();
        // The boom drops from 98 towards 28 Hz, with its phase added up sample by sample as in
        // gunshot.
        phase += (28.0 + 70.0 * expDecay(time, 0.12)) / kRate;
        const double boom = std::sin(2.0 * kPi * phase) * hit(time, 0.002, 0.35);
        const double roar =
            body.run(n, 300.0 + 5000.0 * expDecay(time, 0.08), 0.8).low * hit(time, 0.001, 0.25);
        const double tail = rumble.low(n, 250.0) * hit(time, 0.05, 0.6) * 3.0;
        return 1.2 * boom + roar + tail;
    });
    // Debris falling back.
    for (int i = 0; i < 40; ++i) {
        // The power of 1.5 bunches the debris towards the blast: a draw of 0.5 lands at about 0.72
        // s, not at the middle, 0.95 s. The latest possible piece is at 1.75 s, inside the 1.8 s
        // cap, and later pieces are quieter.
        const double at = 0.15 + 1.6 * std::pow(rng.uniform(), 1.5);
        mix(t, clink(rng.range(900, 3000), 0.01, 172 + i), at, 0.12 * expDecay(at, 0.7));
    }
    // Saturation comes after the debris so that the pieces are squeezed together with the blast.
    saturate(t, 2.5);
    return finish(t, 0.98, 0.3, 1.8);
}
Track meleeSwing() {
    return finish(whoosh(0.3, 400, 2200, 181), 0.7, 0.03);
}

// A fire burning (loop): the low roar of the flames breathing slowly, a hiss above it and
// the wood's crackle, sharp pops of a few milliseconds at random times, now and then a
// cluster of them as a log splits.
Track fireCrackle() {
    constexpr double kSeconds = 3.2;
    Rng rng(211);
    Svf roarFilter;
    OnePole hissFilter;
    // The extra 0.15 s is not part of the loop; it is the material for the cross-fade below.
    Track t = render(kSeconds + 0.15, [&](double time) {
        const double n = rng.bipolar();
        // Two slow swells that fit the loop a whole number of times.
        const double breath = 0.75 + 0.15 * std::sin(2.0 * kPi * time * 2.0 / kSeconds) +
                              0.1 * std::sin(2.0 * kPi * time * 5.0 / kSeconds + 1.3);
        // breath stays between 0.5 and 1.0, so the cutoff moves between 240 and 300 Hz and the
        // roar gets brighter as it gets louder.
        const double roar = roarFilter.run(n, 180.0 + 120.0 * breath, 1.2).low * 2.2 * breath;
        const double hiss = hissFilter.high(n, 3500.0) * 0.05;
        return roar + hiss;
    });
    // The noise does not wrap by itself: what was rendered past the end fades in over the
    // start, so the loop point falls on a continuous wave.
    const std::size_t n = frames(kSeconds), fade = t.size() - n;
    for (std::size_t i = 0; i < fade; ++i) {
        const double w = double(i) / double(fade);
        // At i = 0 the weight is 0 and the sample is t[n], the one that followed the loop's last
        // sample t[n - 1] when rendered. By the end of the fade the start's own noise has taken
        // over.
        t[i] = float(t[i] * w + t[n + i] * (1.0 - w));
    }
    t.resize(n);
    // The pops go in after the cut to n samples and are mixed with wrapping, so one near the end
    // rings on into the start. Squaring the draw keeps most of them faint: 0.5 gives a gain of
    // about 0.26 out of a possible 0.6.
    for (int i = 0; i < 70; ++i) {
        const double at = rng.uniform() * kSeconds;
        const double gain = 0.15 + 0.45 * std::pow(rng.uniform(), 2.0);
        mix(t, clink(rng.range(1200, 4200), 0.002 + 0.004 * rng.uniform(), 212 + i), at, gain,
            true);
    }
    for (int burst = 0; burst < 3; ++burst) {
        // A burst is six pops within about 0.17 s, each weaker than the last. Its seeds step by
        // ten, which keeps the three bursts from sharing any.
        const double at = rng.uniform() * kSeconds;
        for (int k = 0; k < 6; ++k)
            mix(t, clink(rng.range(700, 2000), 0.006, 300 + burst * 10 + k),
                at + 0.03 * k + 0.02 * rng.uniform(), 0.5 * expDecay(0.03 * k, 0.08), true);
    }
    removeDc(t, true);
    normalize(t, 0.6);
    return t;
}

// ------------------------------------------------------------------ interface

Track uiClick() {
    Osc o;
    Track t = render(0.045, [&](double time) { return o.sine(1800.0) * hit(time, 0.001, 0.008); });
    mix(t, clink(3000, 0.004, 191), 0.0, 0.3);
    return finish(t, 0.55, 0.005);
}

// ------------------------------------------------------------------ hit feedback

// The player's shot landed: a short, dry tick, high above the gunfire so it cuts through.
Track hitMarker() {
    Osc o;
    Track t = render(0.06, [&](double time) { return o.sine(2600.0) * hit(time, 0.0005, 0.012); });
    mix(t, clink(4200, 0.006, 301), 0.0, 0.5);
    return finish(t, 0.6, 0.005);
}
// The shot killed: the tick twice, the second lower, over a soft thump felt in the chest.
Track killMarker() {
    Osc a, b;
    // The first tick is 0.05 s long and the second starts at 0.055 s, so they stay two separate
    // clicks. Each has its own oscillator, and the second starts with a fresh phase.
    Track t = render(0.05, [&](double time) { return a.sine(2600.0) * hit(time, 0.0005, 0.012); });
    mix(t, render(0.16, [&](double time) { return b.sine(1750.0) * hit(time, 0.0005, 0.05); }),
        0.055, 0.9);
    mix(t, thud(160, 70, 0.06, 302), 0.0, 0.6);
    mix(t, clink(3600, 0.01, 303), 0.055, 0.4);
    return finish(t, 0.75, 0.01);
}

// ------------------------------------------------------------------ music loops

// Menu: calm A minor, Am F C G two beats each, pads, plucked arpeggio, soft beat. 100 BPM.
Track musicMenu() {
    Loop l(100, 8);
    // The third chord, C, is voiced with its G at the bottom, which keeps the pads close to their
    // neighbours in pitch, while the bass still plays the C from roots.
    const double chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
    const double roots[4] = {45, 41, 48, 43};
    // Indexes into the chord, up and back down in half beats. With the octave added, A minor plays
    // 69, 72, 76, 72.
    const int arp[4] = {0, 1, 2, 1};
    for (int c = 0; c < 4; ++c) {
        const double* n = chords[c];
        const double at = c * 2.0;
        // Each pad stops 0.1 s short of its two beats, at 1.1 s, to leave room for the change of
        // chord.
        l.add(chord(Timbre::Pad, {n[0], n[1], n[2]}, 2 * l.beat - 0.1, 10 + c), at, 0.35);
        l.add(note(Timbre::Bass, hzOf(roots[c]), 1.8 * l.beat), at, 0.4);
        for (int i = 0; i < 4; ++i)
            l.add(note(Timbre::Pluck, hzOf(n[arp[i]] + 12), 0.4 * l.beat, 20 + c * 4 + i),
                  at + i * 0.5, i % 2 ? 0.22 : 0.3);
        l.add(kick(0.6), at, c % 2 ? 0.35 : 0.45);
        for (int i = 0; i < 2; ++i) l.add(hat(0.04, 60 + c * 2 + i), at + i + 0.5, 0.08);
    }
    // A short bell phrase over the second half.
    const double phrase[] = {76, 74, 72, 71};
    // One note a beat from beat 4, so the first two fall on C and the last two on G.
    for (int i = 0; i < 4; ++i) l.add(note(Timbre::Bell, hzOf(phrase[i]), 0.5), 4 + i, 0.18);
    return l.done(0.35, 1.2, 0.7);
}

// Battle: driving D minor, Dm Bb C A, sixteenth-note bass, full beat, brass stabs. 150 BPM.
Track musicBattle() {
    Loop l(150, 16);
    const double chords[4][3] = {{62, 65, 69}, {58, 62, 65}, {60, 64, 67}, {57, 61, 64}};
    const double roots[4] = {38, 34, 36, 33};
    for (int bar = 0; bar < 4; ++bar) {
        const double* c = chords[bar];
        for (int i = 0; i < 16; ++i) {
            // The third of every four sixteenths jumps up an octave, halfway between the beats.
            // Each note lasts 0.08 s of its 0.1 s slot, which leaves the bass detached.
            const double octave = (i % 4 == 2) ? 12 : 0;
            l.add(note(Timbre::Bass, hzOf(roots[bar] + octave), 0.2 * l.beat), bar * 4 + i * 0.25,
                  i % 4 == 0 ? 0.42 : 0.3);
        }
        for (int b = 0; b < 4; ++b) {
            l.add(kick(1.0), bar * 4 + b, 0.55);
            // b counts from 0, so the snare falls on the second and fourth beats of the bar.
            if (b % 2) l.add(snare(70 + bar * 4 + b), bar * 4 + b, 0.35);
            l.add(hat(0.03, 80 + bar * 8 + b), bar * 4 + b + 0.5, 0.12);
            l.add(hat(0.02, 90 + bar * 8 + b), bar * 4 + b + 0.75, 0.06);
        }
        l.add(chord(Timbre::Brass, {c[0], c[1], c[2]}, 0.35 * l.beat, 30 + bar), bar * 4, 0.28);
        l.add(chord(Timbre::Brass, {c[0], c[1], c[2]}, 0.35 * l.beat, 40 + bar), bar * 4 + 1.5,
              0.24);
        l.add(chord(Timbre::Brass, {c[0], c[1], c[2]}, 1.2 * l.beat, 50 + bar), bar * 4 + 2.5, 0.2);
    }
    // Lead riff on bars 2 and 4.
    const double riff[] = {74, 72, 69, 72, 74, 77, 76, 72};
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 8; ++i)
            l.add(note(Timbre::Lead, hzOf(riff[i] - (half ? 2 : 0)), 0.4 * l.beat),
                  4 + half * 8 + i * 0.5, 0.14);
    l.add(cymbal(1.4, 99), 0, 0.12);
    return l.done(0.2, 0.9, 0.7);
}

// Night: E phrygian drone, slow bells, a heartbeat pulse and wind. 76 BPM, 8 beats.
Track musicNight() {
    Loop l(76, 8);
    l.add(chord(Timbre::Pad, {40, 47}, 8 * l.beat - 0.6, 3), 0, 0.45);
    // The drone above holds for all 8 beats, while this pair and the next take four beats each and
    // move the harmony over it.
    l.add(chord(Timbre::Pad, {52, 55}, 4 * l.beat - 0.4, 5), 0, 0.18);
    l.add(chord(Timbre::Pad, {53, 57}, 4 * l.beat - 0.4, 7), 4, 0.18);
    const double bells[][2] = {{0, 76}, {1.5, 77}, {3, 71}, {4.5, 72}, {6, 64}, {7, 67}};
    for (auto& b : bells) l.add(note(Timbre::Bell, hzOf(b[1]), 0.6), b[0], 0.16);
    for (int beat = 0; beat < 8; beat += 2) {
        l.add(tom(55), beat, 0.35);
        // The second, lower beat follows 0.35 of a beat later, about 0.28 s at this tempo, and the
        // pair returns every two beats.
        l.add(tom(52), beat + 0.35, 0.22);
    }
    Rng rng(111);
    Svf f;
    // Taken from the track's real sample count, so the wind is as long as the loop. Over that
    // length its filter makes one full cycle and its loudness two, so both swells meet themselves
    // at the loop point.
    const double length = double(l.t.size()) / kRate;
    Track wind = render(length, [&](double time) {
        const double x = time / length;
        return f.run(rng.bipolar(), 500.0 + 300.0 * std::sin(2.0 * kPi * x), 3.0).band *
               (0.5 + 0.5 * std::sin(2.0 * kPi * x * 2.0));
    });
    mix(l.t, wind, 0.0, 0.12, true);
    return l.done(0.45, 1.4, 0.65);
}

// ------------------------------------------------------------------ stings

Track stingWin() {
    Track t;
    const double beat = 60.0 / 150.0;
    const double run[] = {60, 64, 67};
    for (int i = 0; i < 3; ++i)
        mix(t, note(Timbre::Brass, hzOf(run[i]), 0.4 * beat), i * 0.5 * beat, 0.5);
    // The three run notes start half a beat apart, at 0, 0.2 and 0.4 s, which puts the big chord
    // at 0.6 s as the next step of the same rhythm.
    const double at = 1.5 * beat;
    mix(t, chord(Timbre::Brass, {60, 64, 67, 72}, 1.4), at, 0.45);
    mix(t, chord(Timbre::Bell, {84, 88, 91}, 1.0), at, 0.15);
    mix(t, kick(1.0), at, 0.6);
    mix(t, cymbal(1.6, 201), at, 0.35);
    for (int i = 0; i < 6; ++i) mix(t, tom(110), i * 0.06, 0.1 + 0.04 * i);
    // The reverb goes on before finish, so its tail is trimmed, held to 2.3 s and faded over 0.6 s
    // instead of stopping short.
    return finish(reverb(t, 0.35, 1.2, false), 0.9, 0.6, 2.3);
}
Track stingFail() {
    Track t;
    // Start in seconds, then the note. The falling steps are 0.35 s apart, and the closing chord
    // at 1.05 s and the last drum at 1.4 s keep that spacing.
    const double notes[][2] = {{0.0, 55}, {0.35, 51}, {0.7, 50}};
    for (auto& n : notes) mix(t, note(Timbre::Brass, hzOf(n[1]), 0.3), n[0], 0.5);
    mix(t, chord(Timbre::Brass, {48, 51, 55}, 1.3), 1.05, 0.4);
    mix(t, chord(Timbre::Pad, {36, 43}, 1.3), 1.05, 0.5);
    mix(t, tom(60), 1.05, 0.6);
    mix(t, tom(48), 1.4, 0.4);
    return finish(reverb(t, 0.4, 1.3, false), 0.85, 0.6, 2.3);
}

}  // namespace

const std::vector<Sound>& sounds() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The recipes are listed, not called, so nothing is rendered here. The loop
    // lengths in the texts are typed by hand and must follow any change to a loop's tempo or
    // beats.
    static const std::vector<Sound> all = {
        {"shot_pistol", "pistol and double pistol shot", shotPistol},
        {"shot_smg", "submachine gun and PDR shot (short, for rapid fire)", shotSmg},
        {"shot_rifle", "assault rifle shot (SCAR, CQ16)", shotRifle},
        {"shot_sniper", "anti-materiel rifle shot with a long echo", shotSniper},
        {"reload_pistol", "pistol reload: magazine out, in, slide", reloadPistol},
        {"reload_smg", "submachine gun reload: magazine and bolt", reloadSmg},
        {"reload_rifle", "rifle reload: magazine and charging handle", reloadRifle},
        {"reload_sniper", "bolt-action reload", reloadSniper},
        {"dry_fire", "trigger on an empty gun", dryFire},
        {"weapon_ready", "gun drawn", weaponReady},
        {"footstep_1", "single footstep on gravel", footstep1},
        {"footstep_2", "single footstep on gravel", footstep2},
        {"footstep_3", "single footstep on gravel", footstep3},
        {"footstep_4", "single footstep on gravel", footstep4},
        {"walk_loop", "walking, two steps (loop)", walkLoop},
        {"run_loop", "running with gear rustle, two strides (loop)", runLoop},
        {"crouch_loop", "soft crouched steps (loop)", crouchLoop},
        {"climb_loop", "hands and boots on ladder rungs (loop)", climbLoop},
        {"jump", "take-off", jump},
        {"land", "landing after a jump or fall", land},
        {"hurt_1", "player hurt", hurt1},
        {"hurt_2", "player hurt, lower", hurt2},
        {"death", "player or soldier dies", death},
        {"pickup_medic", "medic kit picked up", pickupMedic},
        {"pickup_ammo", "ammunition picked up", pickupAmmo},
        {"pickup_food", "food picked up", pickupFood},
        {"grenade_throw", "pin pulled and grenade thrown", grenadeThrow},
        {"grenade_blast", "grenade explosion with debris", grenadeBlast},
        {"melee_swing", "knife swing", meleeSwing},
        {"fire_crackle", "a fire burning: roar, hiss and crackle (loop, 3.2 s)", fireCrackle},
        {"ui_click", "button press", uiClick},
        {"hit_marker", "the player's shot hit a soldier", hitMarker},
        {"kill_marker", "the player's shot killed a soldier", killMarker},
        {"music_menu", "menu music (loop, 4.8 s)", musicMenu},
        {"music_battle", "team battle music (loop, 6.4 s)", musicBattle},
        {"music_night", "night music (loop, 6.3 s)", musicNight},
        {"sting_win", "battle or level won", stingWin},
        {"sting_fail", "battle or level lost", stingFail},
    };
    return all;
}

const std::vector<std::string>& reservedNames() {
    // None of these names appears in the table above.
    static const std::vector<std::string> names = {"countdown_tick", "night_ambience",
                                                   "night_theme", "story_complete", "story_failed"};
    return names;
}

}  // namespace soundgen
