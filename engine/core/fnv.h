// FNV-1a, 64 bits: a quick hash of bytes for checksums, keys and seeds. Not for anything an
// attacker may choose (the save file is guarded by SHA-256, sha256.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dusk {

struct Fnv1a64 {
    std::uint64_t value = 14695981039346656037ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
};

}  // namespace dusk
