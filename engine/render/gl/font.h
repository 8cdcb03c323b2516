// Text from a font file read by FreeType: one glyph atlas of our own per pixel size, baked on
// first use (Latin-1), and the layout of a text run into glyph quads with word wrap and
// anchoring. CPU only; the renderer uploads each atlas once.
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
    // DUSKLINE_FONT if set, else (or when that one can not be used) DejaVu Sans where
    // fonts-dejavu-core puts it. `error` is set whenever something went wrong, also when
    // the packaged font stood in; false when no font could be loaded at all.
    bool loadDefault(std::string& error);
    // False, with `error` naming the file and the fault, for a missing, damaged or
    // oversized file; a font loaded before stays.
    bool load(const std::filesystem::path& file, std::string& error);
    // The same from the file's bytes; `name` stands for the file in messages.
    bool loadBytes(std::string bytes, const std::string& name, std::string& error);
    bool loaded() const;

    // The atlas of a pixel size (clamped to 4..256), baked on first use.
    const Atlas& atlas(int pixelSize);
    int atlasWidth(const Atlas& a) const;
    int atlasHeight(const Atlas& a) const;
    const std::vector<unsigned char>& atlasPixels(const Atlas& a) const;
    // Lets the atlas of a pixel size go (it is baked again when next used).
    void forget(int pixelSize);
    // Gives back the atlas's pixels once the GPU holds them; its glyphs still lay out.
    void dropPixels(int pixelSize);

    // Width of one line of text in pixels.
    float lineWidth(std::string_view text, int pixelSize);
    // Quads of the run, wrapped to its rectangle's width, anchored in it. The second form
    // fills `out`, keeping its room, and allocates nothing once its lists have grown.
    std::vector<GlyphQuad> layout(const DrawText& run, int& pixelSize);
    void layout(const DrawText& run, int& pixelSize, std::vector<GlyphQuad>& out);

    static int pixelSizeOf(float size);

  private:
    struct Face;
    std::unique_ptr<Face> face_;
    std::unique_ptr<std::string> data_;  // the file's bytes, read by the face
    std::map<int, std::unique_ptr<Atlas>> atlases_;
    // Room the layout reuses: code points, the kept ones of the lines, where lines end.
    std::vector<int> cps_, kept_, word_;
    std::vector<std::size_t> lineEnds_;
    std::vector<float> lineWidths_;
};

}  // namespace dusk::gl
