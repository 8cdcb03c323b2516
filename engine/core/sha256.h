// SHA-256 digests as lowercase hex, for content hashes of files and saved data.
#pragma once

#include <string>
#include <string_view>

namespace dusk {

// The SHA-256 of `bytes` (any bytes, zeros included) as 64 lowercase hex digits. Empty,
// with an error logged, only when libcrypto itself fails (out of memory).
std::string sha256Hex(std::string_view bytes);

}  // namespace dusk
