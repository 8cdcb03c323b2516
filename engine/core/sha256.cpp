// SHA-256 through libcrypto's EVP digest interface.
#include "engine/core/sha256.h"

#include <openssl/evp.h>

#include <memory>

#include "engine/core/log.h"

namespace dusk {

// Runs the whole input through one init, update and final pass of a digest context, which the
// unique_ptr frees on every way out, then spells the 32 raw bytes as 64 hex digits.
std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
              EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) == 1 &&
              EVP_DigestFinal_ex(context.get(), digest, &length) == 1 && length == 32;
    if (!ok) {
        // Only running out of memory or a broken libcrypto gets here.
        Log::error("sha256: libcrypto could not compute the digest");
        return {};
    }
    static constexpr char hexDigits[] = "0123456789abcdef";
    // Each byte fills two places, high four bits first: 0x3f at index 1 writes '3' at position 2
    // and 'f' at position 3.
    std::string hex(2 * length, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = hexDigits[digest[i] >> 4];
        hex[2 * i + 1] = hexDigits[digest[i] & 0xf];
    }
    return hex;
}

}  // namespace dusk
