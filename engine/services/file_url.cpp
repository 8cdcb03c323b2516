// file:// addresses.
#include "engine/services/file_url.h"

#include <system_error>

namespace dusk {

// Resolves the path against the working directory, tidies it as text alone, so symlinks stay
// unresolved, then escapes it byte by byte.
std::string fileUrl(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) absolute = file;
    const std::string path = absolute.lexically_normal().generic_string();
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, since a negative char from a non-ASCII name would index before the hex table.
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            // High four bits first: a space, 0x20, becomes %20.
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace dusk
