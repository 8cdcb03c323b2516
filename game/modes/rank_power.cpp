// Rank power arithmetic.
#include "game/modes/rank_power.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace duskline::rank {
namespace {

// Sums of 32-bit figures held in 64 bits and kept at the 32-bit limits, so a huge kill
// count or rank can not wrap round into a negative payment.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Coins and power a battle gives: never below 0, so that a rank below 1 (which a saved file
// can hold, though play never makes one) does not make a battle take coins or power.
std::int32_t gain(std::int64_t v) {
    return clamp32(std::max<std::int64_t>(v, 0));
}

double roundHalfEven2(float v) {
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    return std::nearbyint(static_cast<double>(v) * 100.0);
}

}  // namespace

bool limit(std::int32_t rank, float& out) {
    if (rank < 1) {
        out = 0.0f;
        return false;
    }
    if (rank == 1) {
        out = 100.0f;
        return true;
    }
    const std::int32_t r = std::min(rank, kTopRank);
    out = static_cast<float>(500 * r - 500);
    return true;
}

std::int32_t killCoins(std::int32_t rank, std::int32_t ownKills) {
    return gain(std::int64_t(ownKills) * (2 * std::int64_t(rank) + 5));
}

std::int32_t rankPower(std::int32_t rank) {
    return gain(50 * std::int64_t(rank));
}

std::int32_t killPower(std::int32_t rank, std::int32_t ownKills) {
    return gain((2 * std::int64_t(rank) + 8) * ownKills);
}

std::int32_t winPower(std::int32_t rank, std::int32_t ownKills) {
    return gain(std::int64_t(rankPower(rank)) + killPower(rank, ownKills));
}

std::int32_t winCoins(std::int32_t rank) {
    return gain(10 * std::int64_t(rank) + 50);
}

int compareAtTwoDecimals(float a, float b) {
    const double x = roundHalfEven2(a), y = roundHalfEven2(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::int32_t truncated(float v) {
    if (std::isnan(v)) return 0;
    return clamp32(
        static_cast<std::int64_t>(std::clamp(std::trunc(static_cast<double>(v)), -9.3e18, 9.3e18)));
}

}  // namespace duskline::rank
