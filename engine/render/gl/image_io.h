// Pictures in and out: PNG (and the other stb_image formats) decoded to RGBA8 rows from the
// bottom, as GL wants them; screenshots written as PNG, whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dusk {

struct Image8 {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the bottom
};

// Pictures beyond these are refused with `error` before they are decoded.
inline constexpr std::uintmax_t kMaxPictureBytes = std::uintmax_t(256) << 20;
inline constexpr int kMaxPictureSide = 8192;

bool loadImage(const std::filesystem::path& file, Image8& out, std::string& error);
// Writes to a temporary file beside `file` and renames it over, so a reader never sees half.
bool writePng(const std::filesystem::path& file, const Image8& image, std::string& error);

}  // namespace dusk
