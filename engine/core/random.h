// Seeded random numbers that give the same sequence on every machine and standard library,
// and smooth 2-D gradient noise for terrain, flicker and other procedural variation.
#pragma once

#include <cstdint>

namespace dusk {

// xoshiro256** seeded through splitmix64. All mapping to ranges is our own code, so a seed
// replays exactly, whatever compiler or standard library built the game.
class Random {
  public:
    explicit Random(std::uint64_t seed);

    // The next raw 64 random bits.
    std::uint64_t next();
    // Uniform in [min, maxExclusive); min when maxExclusive <= min. Any int span works.
    int range(int min, int maxExclusive);
    // Uniform in [min, maxInclusive], both ends reachable; min when maxInclusive <= min.
    // Draws come from a grid of 2^24 evenly spaced values from min to max, like value().
    float range(float min, float maxInclusive);
    // Uniform in [0, 1], both ends included: k / (2^24 - 1) for a random k in [0, 2^24).
    float value();

  private:
    std::uint64_t state_[4];
};

// 2-D gradient noise in [0, 1]: smooth (continuous, with continuous first derivatives),
// exactly 0.5 at integer lattice points, the same on every machine. Repeats every 256 units
// on both axes. Not-finite input reads 0.5.
float perlinNoise(float x, float y);

}  // namespace dusk
