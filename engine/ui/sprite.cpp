// Sprite assets: PNG header reading, loading by name and listing a folder.
#include "engine/ui/sprite.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace dusk {
namespace {

// Asset names are '/'-separated paths below textures/, without the extension; anything that
// could leave the folder is refused.
bool spriteFile(const std::filesystem::path& root, const std::string& name,
                std::filesystem::path& file, std::string& error) {
    bool ok = !name.empty() && name.front() != '/' && name.find('\\') == std::string::npos;
    for (std::size_t at = 0; ok && at <= name.size();) {
        std::size_t end = std::min(name.find('/', at), name.size());
        std::string_view part(name.data() + at, end - at);
        ok = !part.empty() && part != "." && part != "..";
        at = end + 1;
    }
    if (!ok) {
        error = "bad name: a '/'-separated path below textures/, without \".\" or \"..\"";
        return false;
    }
    file = root / "textures" / (name + ".png");
    return true;
}

}  // namespace

bool readPngSize(const std::filesystem::path& file, int& width, int& height, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "can not open " + file.string();
        return false;
    }
    // Signature, then the first chunk, which must be the 13-byte IHDR: width, height, ...
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1a, '\n'};
    if (in.gcount() < 8 || !std::equal(kSignature.begin(), kSignature.end(), head.begin())) {
        error = file.string() + " is not a PNG file";
        return false;
    }
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(head[at]) << 24) | (std::uint32_t(head[at + 1]) << 16) |
               (std::uint32_t(head[at + 2]) << 8) | std::uint32_t(head[at + 3]);
    };
    const bool ihdr = head[12] == 'I' && head[13] == 'H' && head[14] == 'D' && head[15] == 'R';
    if (in.gcount() < std::streamsize(head.size()) || be32(8) != 13 || !ihdr) {
        error = "damaged PNG file " + file.string() + ": no image header";
        return false;
    }
    const std::uint32_t w = be32(16), h = be32(20);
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
    if (!spriteFile(assetsRoot, name, file, error) ||
        !readPngSize(file, sprite->width, sprite->height, error)) {
        error = "sprite \"" + name + "\": " + error;
        return nullptr;
    }
    sprite->file = file;
    return sprite;
}

std::vector<std::string> listSprites(const std::filesystem::path& assetsRoot,
                                     const std::string& folder) {
    const std::filesystem::path base = assetsRoot / "textures";
    std::vector<std::string> names;
    std::filesystem::path dir = base;
    if (!folder.empty()) {
        std::filesystem::path probe;
        std::string error;
        if (!spriteFile(assetsRoot, folder, probe, error)) return names;
        dir = base / folder;
    }
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".png") continue;
        auto rel = it->path().lexically_relative(base).replace_extension();
        names.push_back(rel.generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace dusk
