// Pictures in and out: PNG decoded to RGBA8 rows from the bottom, as GL wants them;
// screenshots written as PNG, whole or not at all.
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
// The same from the file's bytes; `name` stands for the file in messages.
bool decodePng(const std::string& bytes, const std::string& name, Image8& out, std::string& error);
// Written with writeFileAtomic, so a reader never sees half a picture.
bool writePng(const std::filesystem::path& file, const Image8& image, std::string& error);

}  // namespace dusk
