// Pieces shared by the baked files (navigation meshes, light maps): coordinates rounded to a
// thousandth for the keys that name what was baked, and plain values appended to and read
// from a byte string as they lie in memory (the files are little-endian, as every CPU the
// game is built for).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace dusk::baked {

inline std::int64_t quantised(float v) {
    return std::isfinite(v) ? std::llround(double(v) * 1000.0) : 0;
}

template <typename T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The caller has checked that sizeof(T) bytes stand at `at`.
template <typename T>
T get(const std::string& in, std::size_t at) {
    T v;
    std::memcpy(&v, in.data() + at, sizeof v);
    return v;
}

}  // namespace dusk::baked
