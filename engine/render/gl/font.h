// Text from a TrueType font: one glyph atlas per pixel size, baked with stb_truetype on first
// use (Latin-1), and the layout of a text run into glyph quads with word wrap and anchoring.
// CPU only; the renderer uploads each atlas once.
#pragma once

#include <filesystem>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/draw_list.h"

namespace dusk::gl {

struct GlyphQuad {
    glm::vec2 min, max;      // screen pixels, y up
    glm::vec2 uvMin, uvMax;  // in the atlas, v down as stored
};

class Font {
  public:
    struct Atlas;

    Font();
    ~Font();
    // DUSKLINE_FONT if set (only that), else DejaVu Sans where fonts-dejavu-core puts it.
    // False with `error` saying where it looked.
    bool loadDefault(std::string& error);
    bool load(const std::filesystem::path& file, std::string& error);
    bool loaded() const { return !data_.empty(); }

    // The atlas of a pixel size (clamped to 4..256), baked on first use.
    const Atlas& atlas(int pixelSize);
    int atlasWidth(const Atlas& a) const;
    int atlasHeight(const Atlas& a) const;
    const std::vector<unsigned char>& atlasPixels(const Atlas& a) const;
    // Lets the atlas of a pixel size go (it is baked again when next used).
    void forget(int pixelSize);

    // Width of one line of text in pixels.
    float lineWidth(std::string_view text, int pixelSize);
    // Quads of the run, wrapped to its rectangle's width, anchored in it.
    std::vector<GlyphQuad> layout(const DrawText& run, int& pixelSize);

    static int pixelSizeOf(float size);

  private:
    std::vector<unsigned char> data_;
    std::map<int, std::unique_ptr<Atlas>> atlases_;
};

}  // namespace dusk::gl
