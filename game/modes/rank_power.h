// The arithmetic of rank power: each rank's power limit, the kill coins and the power a
// won battle gains, and the comparison the rank bar animation makes.
#pragma once

#include <cstdint>

namespace duskline::rank {

// The highest rank with a limit of its own; every rank above it keeps its limit, so a
// promotion past it neither divides by zero nor loses what was saved.
inline constexpr std::int32_t kTopRank = 100;

// The power limit of `rank`: 100 for rank 1, 500 × rank − 500 up to rank 100, rank 100's
// limit above it. False (limit 0) for a rank below 1.
bool limit(std::int32_t rank, float& out);

// K: kill coins, own kills × (2 × rank + 5).
std::int32_t killCoins(std::int32_t rank, std::int32_t ownKills);
// G: power of a win, 50 × rank + (2 × rank + 8) × own kills.
std::int32_t winPower(std::int32_t rank, std::int32_t ownKills);
// The two middle win figures: 50 × rank and (2 × rank + 8) × own kills; and 10 × rank + 50.
std::int32_t rankPower(std::int32_t rank);
std::int32_t killPower(std::int32_t rank, std::int32_t ownKills);
std::int32_t winCoins(std::int32_t rank);

// Each value widened to double and rounded to two decimals, halves to the even neighbour:
// -1, 0 or 1 as a is below, equal to or above b.
int compareAtTwoDecimals(float a, float b);

// The whole-number part of a float, kept inside 32 bits (0 for not-a-number).
std::int32_t truncated(float v);

}  // namespace duskline::rank
