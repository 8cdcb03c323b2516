// Sprite assets: PNG header reading, loading by name and listing a folder.
#include "engine/ui/sprite.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace dusk {
// Finds sprite files by name and reads their pixel size from the first 24 bytes, without decoding
// the picture. loadSprite() resolves the name to a path, lets readPngSize() fill in the size and
// returns the asset, or null with a message. The width and height outputs are written once every
// check has passed, so a failed read leaves them as they were.
bool readPngSize(const std::filesystem::path& file, int& width, int& height, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "can not open " + file.string();
        return false;
    }
    // Signature, then the first chunk, which must be the 13-byte IHDR: width, height, ...
    std::array<unsigned char, 24> head{};
    // A short file is no error yet: the missing bytes stay zero and gcount() tells the checks
    // below how much arrived.
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1a, '\n'};
    if (in.gcount() < 8 || !std::equal(kSignature.begin(), kSignature.end(), head.begin())) {
        error = file.string() + " is not a PNG file";
        return false;
    }
    // PNG stores numbers with the highest byte first, so 00 00 01 00 is 256. Each byte is widened
    // to unsigned before shifting, as a shift by 24 could overflow a signed int.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(head[at]) << 24) | (std::uint32_t(head[at + 1]) << 16) |
               (std::uint32_t(head[at + 2]) << 8) | std::uint32_t(head[at + 3]);
    };
    const bool ihdr = head[12] == 'I' && head[13] == 'H' && head[14] == 'D' && head[15] == 'R';
    // The 24 bytes are 8 of signature, 4 of chunk length, 4 of chunk type and 4 each for width and
    // height.
    if (in.gcount() < std::streamsize(head.size()) || be32(8) != 13 || !ihdr) {
        error = "damaged PNG file " + file.string() + ": no image header";
        return false;
    }
    const std::uint32_t w = be32(16), h = be32(20);
    // The upper limit keeps the conversion to int below from overflowing.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
        error = "damaged PNG file " + file.string() + ": size " + std::to_string(w) + "x" +
                std::to_string(h);
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

std::shared_ptr<Asset> loadSprite(const std::filesystem::path& assetsRoot, const std::string& name,
                                  std::string& error) {
    std::filesystem::path file;
    auto sprite = std::make_shared<Sprite>();
    // The order matters: the header is read from the path that assetFile() has just filled in.
    if (!assetFile(assetsRoot, "textures", name, ".png", file, error) ||
        !readPngSize(file, sprite->width, sprite->height, error)) {
        error = "sprite \"" + name + "\": " + error;
        return nullptr;
    }
    sprite->file = file;
    return sprite;
}

std::vector<std::string> listSprites(const std::filesystem::path& assetsRoot,
                                     const std::string& folder) {
    return listAssetFiles(assetsRoot, "textures", folder, ".png");
}

}  // namespace dusk
