// Tests of the seeded generator and the gradient noise: fixed sequences, bounds, ends,
// uniformity, and the shape of the noise.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace dusk {
namespace {

// Pinned outputs: a seed must replay the same on every machine and after every change that
// is not meant to alter the game's randomness. Cross-checked with a separate script.
TEST(RandomTest, SeedsGiveFixedSequences) {
    Random zero(0);
    EXPECT_EQ(zero.next(), 0x99ec5f36cb75f2b4ull);
    EXPECT_EQ(zero.next(), 0xbf6e1f784956452aull);
    EXPECT_EQ(zero.next(), 0x1a5f849d4933e6e0ull);
    Random answer(42);
    EXPECT_EQ(answer.next(), 0x15780b2e0c2ec716ull);

    Random small(2024);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(small.range(0, 100));
    EXPECT_EQ(draws, (std::vector<int>{5, 78, 7, 15, 77, 24, 39, 25}));
    Random wide(2024);
    EXPECT_EQ(wide.range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
              -1907855015);

    Random a(99);
    Random b(99);
    Random other(100);
    int same = 0;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(a.range(-50, 50), b.range(-50, 50));
        EXPECT_EQ(a.value(), b.value());
        same += b.next() == other.next();
        a.next();
    }
    EXPECT_EQ(same, 0);
}

TEST(RandomTest, IntRangeStaysInBoundsAndReachesBoth) {
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    struct Case {
        int min, maxExclusive;
    };
    const Case cases[] = {
        {0, 10}, {-5, 5}, {0, 1}, {lowest, lowest + 3}, {highest - 3, highest}, {lowest, highest}};
    Random random(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.maxExclusive));
        int seenMin = highest;
        int seenMax = lowest;
        for (int i = 0; i < 20000; ++i) {
            int v = random.range(c.min, c.maxExclusive);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.maxExclusive);
            seenMin = std::min(seenMin, v);
            seenMax = std::max(seenMax, v);
        }
        if (static_cast<std::int64_t>(c.maxExclusive) - c.min <= 10) {
            EXPECT_EQ(seenMin, c.min);
            EXPECT_EQ(seenMax, c.maxExclusive - 1);
        }
    }
    EXPECT_EQ(random.range(7, 7), 7);
    EXPECT_EQ(random.range(7, 3), 7);
}

TEST(RandomTest, FloatsStayInBoundsAndHitBothEnds) {
    constexpr float big = std::numeric_limits<float>::max();
    Random values(5);
    Random ranged(5);  // same seed: ranged.range(a, b) uses the value() drawn in lockstep
    const float a = -2.5f;
    const float b = 7.1f;
    int zeros = 0;
    int ones = 0;
    for (int i = 0; i < (1 << 26); ++i) {
        float t = values.value();
        float v = ranged.range(a, b);
        ASSERT_TRUE(t >= 0.0f && t <= 1.0f) << t;
        ASSERT_TRUE(v >= a && v <= b) << v;
        if (t == 0.0f) {
            ++zeros;
            ASSERT_EQ(v, a);
        } else if (t == 1.0f) {
            ++ones;
            ASSERT_EQ(v, b);
        }
    }
    // 2^26 draws from a grid of 2^24 values: each end about four times.
    EXPECT_GT(zeros, 0);
    EXPECT_GT(ones, 0);

    Random random(6);
    for (int i = 0; i < 10000; ++i) {
        float wide = random.range(-big, big);  // a span larger than any float
        ASSERT_TRUE(std::isfinite(wide) && wide >= -big && wide <= big) << wide;
        float narrow = random.range(0.1f, std::nextafter(0.1f, 1.0f));
        ASSERT_TRUE(narrow >= 0.1f && narrow <= std::nextafter(0.1f, 1.0f)) << narrow;
    }
    EXPECT_EQ(random.range(1.5f, 1.5f), 1.5f);
    EXPECT_EQ(random.range(3.0f, 1.0f), 3.0f);
}

TEST(RandomTest, DrawsAreRoughlyUniform) {
    constexpr int draws = 300000;
    Random random(77);
    std::array<int, 10> digits{};
    std::array<int, 10> tenths{};
    std::array<int, 3> thirds{};  // a span of 3 * 2^30, where modulo bias would show 2:1:1
    for (int i = 0; i < draws; ++i) {
        ++digits[random.range(0, 10)];
        ++tenths[std::min(9, static_cast<int>(random.value() * 10))];
        const int min = std::numeric_limits<int>::min();
        std::int64_t offset = static_cast<std::int64_t>(random.range(min, 1 << 30)) - min;
        ++thirds[offset >> 30];
    }
    // Expected counts +- about 5 standard deviations.
    for (int count : digits) EXPECT_NEAR(count, draws / 10, 850);
    for (int count : tenths) EXPECT_NEAR(count, draws / 10, 850);
    for (int count : thirds) EXPECT_NEAR(count, draws / 3, 1300);
}

TEST(PerlinNoiseTest, FixedValuesAndHalfOnTheLattice) {
    // Cross-checked with a separate script.
    EXPECT_NEAR(perlinNoise(0.5f, 0.5f), 0.2866117f, 1e-6f);
    EXPECT_NEAR(perlinNoise(3.25f, -7.75f), 0.6420726f, 1e-6f);
    EXPECT_NEAR(perlinNoise(-100.1f, 42.9f), 0.5666439f, 1e-6f);
    EXPECT_NEAR(perlinNoise(12.3f, 4.56f), 0.4335918f, 1e-6f);

    for (float x : {0.0f, 1.0f, -1.0f, 17.0f, -255.0f, 256.0f, 1e6f, -3e9f}) {
        for (float y : {0.0f, 3.0f, -42.0f, 1e7f})
            EXPECT_EQ(perlinNoise(x, y), 0.5f) << x << "," << y;
    }
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(perlinNoise(inf, 1.5f), 0.5f);
    EXPECT_EQ(perlinNoise(0.5f, std::numeric_limits<float>::quiet_NaN()), 0.5f);
    EXPECT_NEAR(perlinNoise(3.25f + 256.0f, -7.75f - 512.0f), perlinNoise(3.25f, -7.75f), 1e-6f);
}

TEST(PerlinNoiseTest, StaysInRangeUsesItAndIsSmooth) {
    constexpr float step = 1.0f / 512;
    float lowest = 1.0f;
    float highest = 0.0f;
    float largestJump = 0.0f;
    for (int j = 0; j < 64; ++j) {
        const float y = -8.0f + j * 0.37f;
        float previous = perlinNoise(-8.0f, y);
        for (int i = 1; i < 16 * 512; ++i) {  // crosses 16 cell borders along x
            const float n = perlinNoise(-8.0f + i * step, y);
            ASSERT_TRUE(n >= 0.0f && n <= 1.0f) << n;
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
            largestJump = std::max(largestJump, std::abs(n - previous));
            previous = n;
        }
        // and along y, across cell borders too
        const float down = perlinNoise(y, 2.0f - step / 2);
        const float up = perlinNoise(y, 2.0f + step / 2);
        EXPECT_LT(std::abs(up - down), 0.01f);
    }
    EXPECT_LT(lowest, 0.2f);
    EXPECT_GT(highest, 0.8f);
    // The slope stays below a few units per unit, so neighbouring samples are close.
    EXPECT_LT(largestJump, 0.01f);
    EXPECT_GT(largestJump, 0.0f);
}

}  // namespace
}  // namespace dusk
