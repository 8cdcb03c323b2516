// The random generator (xoshiro256** with splitmix64 seeding) and gradient noise with a
// permutation table shuffled at compile time from a fixed seed.
#include "engine/core/random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dusk {
namespace {

constexpr std::uint64_t splitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

constexpr std::uint64_t rotateLeft(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Random::Random(std::uint64_t seed) {
    // splitmix64 never yields four zero words in a row, so the state is never all zero.
    for (auto& word : state_) word = splitMix64(seed);
}

std::uint64_t Random::next() {
    const std::uint64_t result = rotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotateLeft(state_[3], 45);
    return result;
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Lemire's multiply-and-reject: unbiased for every span up to 2^32 - 1.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    std::uint64_t product = (next() >> 32) * span;
    if (static_cast<std::uint32_t>(product) < span) {
        const std::uint32_t threshold = (0u - span) % span;
        while (static_cast<std::uint32_t>(product) < threshold) product = (next() >> 32) * span;
    }
    return static_cast<int>(static_cast<std::int64_t>(min) +
                            static_cast<std::int64_t>(product >> 32));
}

float Random::value() {
    constexpr float top = 16777215.0f;  // 2^24 - 1: k / top hits both 0 and 1 exactly
    return static_cast<float>(next() >> 40) / top;
}

float Random::range(float min, float maxInclusive) {
    if (!(maxInclusive > min)) return min;
    // In double so that wide spans don't overflow and t = 1 lands on the top end exactly.
    const double t = value();
    const double result = static_cast<double>(min) + (static_cast<double>(maxInclusive) - min) * t;
    return std::clamp(static_cast<float>(result), min, maxInclusive);
}

namespace {

// A shuffle of 0..255 made at compile time from a fixed seed of ours.
constexpr std::array<std::uint8_t, 256> makePermutation() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
    std::uint64_t state = 0x6475736b6c696e65ull;  // "duskline"
    for (int i = 255; i > 0; --i) {
        auto j = static_cast<int>(splitMix64(state) % static_cast<std::uint64_t>(i + 1));
        std::uint8_t swapped = table[i];
        table[i] = table[j];
        table[j] = swapped;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> permutation = makePermutation();

// Eight unit gradients, 45 degrees apart.
constexpr double diagonal = 0.70710678118654752;
constexpr double gradients[8][2] = {
    {1, 0},  {diagonal, diagonal},   {0, 1},  {-diagonal, diagonal},
    {-1, 0}, {-diagonal, -diagonal}, {0, -1}, {diagonal, -diagonal}};

// 6t^5 - 15t^4 + 10t^3: flat first and second derivative at 0 and 1.
double fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// The lattice cell of `coordinate` wrapped to 0..255, and the offset inside the cell.
int cellOf(double coordinate, double& offset) {
    const double cell = std::floor(coordinate);
    offset = coordinate - cell;
    double wrapped = std::fmod(cell, 256.0);
    if (wrapped < 0) wrapped += 256.0;
    return static_cast<int>(wrapped);
}

double corner(int cx, int cy, double dx, double dy) {
    const int hash = permutation[(permutation[cx & 255] + cy) & 255] & 7;
    return gradients[hash][0] * dx + gradients[hash][1] * dy;
}

}  // namespace

float perlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    double fx = 0;
    double fy = 0;
    const int cx = cellOf(x, fx);
    const int cy = cellOf(y, fy);
    const double u = fade(fx);
    const double v = fade(fy);
    const double bottom = lerp(corner(cx, cy, fx, fy), corner(cx + 1, cy, fx - 1, fy), u);
    const double top =
        lerp(corner(cx, cy + 1, fx, fy - 1), corner(cx + 1, cy + 1, fx - 1, fy - 1), u);
    // With unit gradients the noise stays within +-sqrt(1/2); scale that to [0, 1].
    const double noise = 0.5 + lerp(bottom, top, v) * diagonal;
    return std::clamp(static_cast<float>(noise), 0.0f, 1.0f);
}

}  // namespace dusk
