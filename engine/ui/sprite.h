// Sprites: pictures for images, by name under the asset folder's textures/ ("allin/gun3" is
// textures/allin/gun3.png). Only the size is read now, from the PNG header; the drawing
// layer decodes the pixels when it uploads the texture.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/assets.h"

namespace dusk {

class Sprite : public Asset {
  public:
    static constexpr const char* assetKind = "Sprite";
    std::filesystem::path file;
    int width = 0;
    int height = 0;
};

// Width and height from a PNG file's header; false with `error` naming the file when it is
// missing, not a PNG or damaged.
bool readPngSize(const std::filesystem::path& file, int& width, int& height, std::string& error);

// The loader and lister behind the "Sprite" asset kind (registered by registerUiComponents).
std::shared_ptr<Asset> loadSprite(const std::filesystem::path& assetsRoot, const std::string& name,
                                  std::string& error);
// Names of all sprites in `folder` and its sub-folders, sorted; "" lists every sprite.
std::vector<std::string> listSprites(const std::filesystem::path& assetsRoot,
                                     const std::string& folder);

}  // namespace dusk
