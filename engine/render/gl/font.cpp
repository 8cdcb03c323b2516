// Glyph atlases and text layout of our own on FreeType, which reads the font file: it is
// made for font files of any origin and checks every table it uses, so a damaged file is
// an error here and never a read out of bounds.
#include "engine/render/gl/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/files.h"

namespace dusk::gl {

namespace {
// Glyph tables start at the space: a character's slot is its code point minus 32, so 'A' (65) sits
// at 33.
constexpr int kFirst = 32;
constexpr int kCount = 224;  // 32..255: ASCII and Latin-1
constexpr int kMaxSide = 4096;
// Far beyond any real font of the few scripts drawn here; DejaVu Sans is under 1 MB.
constexpr std::uintmax_t kMaxFontBytes = std::uintmax_t(64) << 20;
constexpr const char* kPackagedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// UTF-8 to code points; bytes that do not decode become '?'.
void decodeInto(std::string_view s, std::vector<int>& out) {
    // Clearing keeps the vector's capacity, which lets layout decode into the same list again and
    // again without allocating.
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // One byte giving '?' is the fallback, so a lead byte whose sequence runs past the end of
        // the text costs one '?' and decoding goes on at the next byte. Worked case: C3 A9 gives
        // (3 << 6) | 41 = 233, two bytes long. Four-byte sequences become 0xfffd, which glyphIndex
        // then draws as '?'.
        int cp = '?', len = 1;
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6 && i + 1 < s.size())
            cp = ((c & 0x1f) << 6) | (s[i + 1] & 0x3f), len = 2;
        else if ((c >> 4) == 14 && i + 2 < s.size())
            cp = ((c & 0x0f) << 12) | ((s[i + 1] & 0x3f) << 6) | (s[i + 2] & 0x3f), len = 3;
        else if ((c >> 3) == 30 && i + 3 < s.size())
            cp = 0xfffd, len = 4;
        out.push_back(cp);
        i += std::size_t(len);
    }
}

std::vector<int> decode(std::string_view s) {
    std::vector<int> out;
    decodeInto(s, out);
    return out;
}

// The result is in 0..kCount-1 for any code point, so callers index Atlas::glyphs without a check.
// Whatever lies outside 32..255 lands on slot 31, the '?'.
int glyphIndex(int cp) {
    return (cp >= kFirst && cp < kFirst + kCount) ? cp - kFirst : '?' - kFirst;
}

// FreeType measures in 26.6 fixed point, 64 units to the pixel: 832 becomes 13.0.
float fromFixed(FT_Pos v) {
    return float(v) / 64.0f;
}
}  // namespace

// One glyph: its box in the atlas, where that box sits against the pen (y down from the
// baseline) and how far the pen moves on.
struct Glyph {
    // Atlas pixels, with y counted down from the top row. A width of 0 marks a glyph with nothing
    // to draw; its advance still counts.
    int x = 0, y = 0, width = 0, height = 0;
    float left = 0, top = 0;
    float advance = 0;
};

// Layout reads just the sizes, metrics and glyph boxes, which is why dropPixels can empty the
// pixels and leave the rest in use.
struct Font::Atlas {
    int size = 0;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    Glyph glyphs[kCount];
    // Pixels relative to the baseline with y up, so descent is normally negative and a line is
    // ascent - descent + lineGap high.
    float ascent = 0, descent = 0, lineGap = 0;
};

struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        // The face belongs to the library, so it has to be released first.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

Font::Font() {
    for (auto* v : {&cps_, &kept_, &word_}) v->reserve(512);
    lineEnds_.reserve(64);
    lineWidths_.reserve(64);
}
// Defined here, where Face and Atlas are complete types; the unique_ptr members could not delete
// them from the header.
Font::~Font() = default;

int Font::pixelSizeOf(float size) {
    // NaN would pass through the clamp unchanged, and converting it to int is undefined.
    // Infinities need no such care, as the clamp brings them to 4 or 256.
    if (std::isnan(size)) return 4;
    return int(std::clamp(std::round(size), 4.0f, 256.0f));
}

bool Font::loadDefault(std::string& error) {
    error.clear();
    // A font named by DUSKLINE_FONT comes first; when it can not be used that is said, and
    // the packaged DejaVu Sans draws the text instead.
    if (const char* f = std::getenv("DUSKLINE_FONT"); f && *f) {
        std::string why;
        if (load(f, why)) return true;
        // Kept in `error` even if a packaged font then loads: the result is true, yet the caller
        // can still report that the chosen font was not used.
        error = "UI font: " + why + " (DUSKLINE_FONT); using " + kPackagedFont + " instead";
    }
    const std::filesystem::path places[] = {kPackagedFont, "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                            "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
    std::string problems;
    for (const auto& p : places) {
        std::error_code ec;
        // The error_code form does not throw; a place that can not be examined counts as absent
        // and the next one is tried.
        if (!std::filesystem::exists(p, ec)) continue;
        std::string why;
        if (load(p, why)) return true;
        problems += (problems.empty() ? "" : "; ") + why;
    }
    if (!error.empty()) error += ", which failed too: ";
    // No collected problems means that none of the places had a file, which is reported
    // differently from files that were there but failed to load.
    error += problems.empty()
                 ? "UI font DejaVuSans.ttf not found (looked in " + places[0].string() + ", " +
                       places[1].string() + ", " + places[2].string() + ")"
                 : "UI font: " + problems;
    error += "; install fonts-dejavu-core or set DUSKLINE_FONT. Text is not drawn.";
    return false;
}

bool Font::load(const std::filesystem::path& file, std::string& error) {
    std::string readError;
    auto bytes = readFile(file, &readError, kMaxFontBytes);
    if (!bytes) {
        error = "can not read font " + file.string() + " (" + readError + ")";
        return false;
    }
    return loadBytes(std::move(*bytes), file.string(), error);
}

bool Font::loadBytes(std::string bytes, const std::string& name, std::string& error) {
    auto face = std::make_unique<Face>();
    auto damaged = [&](const char* why) {
        error = "font " + name + " is damaged or not a font FreeType reads: " + why;
        return false;
    };
    if (FT_Init_FreeType(&face->library) != 0) return damaged("FreeType could not start");
    // FreeType reads from this buffer for as long as the face lives and makes no copy. Holding the
    // string on the heap keeps its characters at one address when ownership moves to data_; moving
    // a short std::string itself could relocate them.
    auto data = std::make_unique<std::string>(std::move(bytes));
    if (FT_New_Memory_Face(face->library, reinterpret_cast<const FT_Byte*>(data->data()),
                           FT_Long(data->size()), 0, &face->face) != 0)
        return damaged("it does not open as a font");
    if (!FT_IS_SCALABLE(face->face)) return damaged("it has no outlines to scale");
    if (face->face->num_glyphs < 1) return damaged("it has no glyphs");
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0)
        return damaged("it has no Unicode character map");
    // The old face goes only once the new one opened.
    face_ = std::move(face);
    // Replaced after face_, so the old bytes outlive the old face that reads from them.
    data_ = std::move(data);
    // Atlases baked from the previous font go, and with them every Atlas reference handed out
    // earlier.
    atlases_.clear();
    return true;
}

bool Font::loaded() const {
    return face_ != nullptr;
}

// The reference holds until forget is called for that size or another font is loaded. An atlas
// whose pixels were dropped is returned as it is, with empty pixels; only forgetting it first
// makes it bake again.
const Font::Atlas& Font::atlas(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto& slot = atlases_[pixelSize];
    if (slot) return *slot;
    slot = std::make_unique<Atlas>();
    Atlas& a = *slot;
    a.size = pixelSize;
    // A single empty pixel is the result when there is no face or no size can be set. It is still
    // a valid picture, and layout can divide by its width and height.
    a.width = a.height = 1;
    a.pixels.assign(1, 0);
    if (!face_) return a;
    FT_Face face = face_->face;

    // The whole line (ascent to descent) is the pixel size, as the layout expects.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    // In 26.6 units as well: 16 pixels are asked for as 1024. The width is left at 0, which makes
    // it follow the height.
    request.height = FT_Long(pixelSize) * 64;
    if (FT_Request_Size(face, &request) != 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)))
        return a;
    const FT_Size_Metrics& m = face->size->metrics;
    a.ascent = fromFixed(m.ascender);
    a.descent = fromFixed(m.descender);
    // FreeType's height runs from baseline to baseline, so the gap is what exceeds the glyph
    // extent: height 20, ascent 13 and descent -3 leave 4. Fonts that claim less get no gap.
    a.lineGap = std::max(0.0f, fromFixed(m.height) - (a.ascent - a.descent));
    // A damaged font can claim any metrics: keep them near the size asked for.
    const float limit = 4.0f * float(pixelSize);
    if (!(std::abs(a.ascent) <= limit && std::abs(a.descent) <= limit && a.lineGap <= limit)) {
        a.ascent = float(pixelSize) * 0.8f;
        a.descent = -float(pixelSize) * 0.2f;
        a.lineGap = 0;
    }

    // Render every glyph once, then pack them in rows of a square that doubles until all fit.
    struct Bitmap {
        int width = 0, height = 0;
        std::vector<unsigned char> rows;
    };
    // Copies are needed because FreeType has one glyph slot per face, and the next FT_Load_Glyph
    // overwrites its bitmap. Entries left at width 0 are skipped by the packing.
    std::vector<Bitmap> bitmaps(kCount);
    const int maxGlyphSide = 4 * pixelSize;
    for (int i = 0; i < kCount; ++i) {
        Glyph& g = a.glyphs[i];
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(kFirst + i));
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0) continue;
        const FT_GlyphSlot slotG = face->glyph;
        const float advance = fromFixed(slotG->advance.x);
        // Set before the checks on the shape, so a space, or a glyph refused for its size, still
        // moves the pen.
        g.advance = std::isfinite(advance) ? std::clamp(advance, 0.0f, limit) : 0.0f;
        // Measured before it is drawn: a damaged font can make a glyph of millions of pixels.
        if (slotG->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        FT_BBox box;
        // The control box encloses all points of the outline, curve handles included, so it can be
        // larger than the drawn shape but not smaller, and it needs no curve evaluation.
        FT_Outline_Get_CBox(&slotG->outline, &box);
        const FT_Pos maxSide = FT_Pos(maxGlyphSide) * 64;
        if (box.xMax - box.xMin > maxSide || box.yMax - box.yMin > maxSide ||
            box.xMin < -8 * maxSide || box.xMax > 8 * maxSide || box.yMin < -8 * maxSide ||
            box.yMax > 8 * maxSide)
            continue;
        if (FT_Render_Glyph(slotG, FT_RENDER_MODE_LIGHT) != 0) continue;
        const FT_Bitmap& bm = slotG->bitmap;
        // Blank glyphs such as the space leave here with their advance kept. The size is tested
        // again on the bitmap that was really produced.
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0 ||
            int(bm.width) > maxGlyphSide || int(bm.rows) > maxGlyphSide)
            continue;
        g.left = float(std::clamp(slotG->bitmap_left, -maxGlyphSide, maxGlyphSide));
        // FreeType gives the distance from the baseline up to the top row; negated for y down, 12
        // becomes -12.
        g.top = -float(std::clamp(slotG->bitmap_top, -maxGlyphSide, maxGlyphSide));
        Bitmap& b = bitmaps[std::size_t(i)];
        b.width = int(bm.width);
        b.height = int(bm.rows);
        b.rows.resize(std::size_t(b.width) * std::size_t(b.height));
        for (int y = 0; y < b.height; ++y) {
            const unsigned char* src = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
            // With a negative pitch the buffer begins with the bottom row, so rows are fetched
            // from the far end to keep the copy top row first.
            if (bm.pitch < 0) src = bm.buffer + std::ptrdiff_t(b.height - 1 - y) * -bm.pitch;
            std::copy(src, src + b.width, b.rows.begin() + std::ptrdiff_t(y) * b.width);
        }
    }
    for (int side = 128; side <= kMaxSide; side *= 2) {
        // Starting at 1 and stepping by size + 1 leaves an empty pixel around each glyph, so
        // filtering at its edge does not pick up a neighbour.
        int x = 1, y = 1, rowHeight = 0;
        bool fits = true;
        for (int i = 0; i < kCount && fits; ++i) {
            const Bitmap& b = bitmaps[std::size_t(i)];
            if (b.width == 0) continue;
            // Starts a new row below the tallest glyph of this one. At side 128 with x = 120, a
            // glyph 10 wide needs 131 and so moves to x = 1.
            if (x + b.width + 1 > side) x = 1, y += rowHeight + 1, rowHeight = 0;
            if (y + b.height + 1 > side || b.width + 2 > side) fits = false;
            a.glyphs[i].x = x, a.glyphs[i].y = y;
            a.glyphs[i].width = b.width, a.glyphs[i].height = b.height;
            x += b.width + 1;
            rowHeight = std::max(rowHeight, b.height);
        }
        // Too small a square is given up before its pixels are allocated; the next pass places the
        // glyphs anew.
        if (!fits && side < kMaxSide) continue;
        a.width = a.height = side;
        a.pixels.assign(std::size_t(side) * std::size_t(side), 0);
        for (int i = 0; i < kCount; ++i) {
            Glyph& g = a.glyphs[i];
            const Bitmap& b = bitmaps[std::size_t(i)];
            if (b.width == 0 || g.y + b.height >= side || g.x + b.width >= side) {
                g.width = g.height = 0;  // did not fit even the largest atlas: not drawn
                continue;
            }
            for (int row = 0; row < b.height; ++row)
                std::copy_n(b.rows.begin() + std::ptrdiff_t(row) * b.width, b.width,
                            a.pixels.begin() + std::ptrdiff_t(g.y + row) * side + g.x);
        }
        break;
    }
    return a;
}

// The size is used as the map key without clamping, so pass one that is already in 4..256, such as
// the size layout reports.
void Font::forget(int pixelSize) {
    atlases_.erase(pixelSize);
}

void Font::dropPixels(int pixelSize) {
    auto it = atlases_.find(std::clamp(pixelSize, 4, 256));
    // Swapping with an empty vector releases the memory, which clear() would keep. Width and
    // height stay, since layout still divides by them.
    if (it != atlases_.end() && it->second) std::vector<unsigned char>().swap(it->second->pixels);
}

int Font::atlasWidth(const Atlas& a) const {
    return a.width;
}
int Font::atlasHeight(const Atlas& a) const {
    return a.height;
}
const std::vector<unsigned char>& Font::atlasPixels(const Atlas& a) const {
    return a.pixels;
}

// Meant for a single line: nothing wraps, and a '\n' would be measured as a '?'.
float Font::lineWidth(std::string_view text, int pixelSize) {
    if (!loaded()) return 0.0f;
    const Atlas& a = atlas(pixelSize);
    float w = 0;
    for (int cp : decode(text)) w += a.glyphs[glyphIndex(cp)].advance;
    return w;
}

std::vector<GlyphQuad> Font::layout(const DrawText& run, int& pixelSize) {
    std::vector<GlyphQuad> out;
    layout(run, pixelSize, out);
    return out;
}

void Font::layout(const DrawText& run, int& pixelSize, std::vector<GlyphQuad>& out) {
    out.clear();
    // Set before the early return, so the caller gets a size of at least 4 even when there are no
    // quads. The renderer relies on this: 0 tells it that a run was never laid out.
    pixelSize = pixelSizeOf(run.pixelSize);
    if (!loaded() || run.text.empty()) return;
    const Atlas& a = atlas(pixelSize);
    // An empty or inverted rectangle still gets a width of 1, which puts each word on its own
    // line.
    const float maxWidth = std::max(run.max.x - run.min.x, 1.0f);

    // Greedy word wrap; a single word wider than the box stays on its own line. The lines
    // are stretches of one list (each ends where lineEnds_ says), all kept in members, so a
    // run laid out again allocates nothing once they have grown.
    decodeInto(run.text, cps_);
    kept_.clear();
    lineEnds_.clear();
    lineWidths_.clear();
    word_.clear();
    std::size_t lineStart = 0;
    // lineW is the width of kept_ from lineStart on, wordW that of word_. Each change to either
    // list has to adjust its sum too.
    float lineW = 0, wordW = 0;
    auto advance = [&](int cp) { return a.glyphs[glyphIndex(cp)].advance; };
    // Ends are exclusive indices into kept_. A blank line repeats the previous end with width 0
    // and so still takes up its height.
    auto endLine = [&] {
        lineEnds_.push_back(kept_.size());
        lineWidths_.push_back(lineW);
        lineStart = kept_.size();
        lineW = 0;
    };
    // Moves the pending word, which carries its leading space, onto the line or the next one. With
    // room for 100, a line at 80 and " abc" at 30 (space 5), the line ends and "abc" opens the
    // next at 25.
    auto flushWord = [&] {
        std::size_t from = 0;
        // The first test keeps an overlong word from ending a line that is still empty.
        if (kept_.size() > lineStart && lineW + wordW > maxWidth) {
            // Trailing spaces go, so that centred and right-aligned lines are placed by their
            // visible text.
            while (kept_.size() > lineStart && kept_.back() == ' ')
                lineW -= advance(' '), kept_.pop_back();
            endLine();
            while (from < word_.size() && word_[from] == ' ') wordW -= advance(' '), ++from;
        }
        kept_.insert(kept_.end(), word_.begin() + std::ptrdiff_t(from), word_.end());
        lineW += wordW;
        word_.clear();
        wordW = 0;
    };
    for (int cp : cps_) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            flushWord();
            endLine();
            continue;
        }
        // A space opens the next word instead of closing the last, so flushWord can drop it when
        // the line breaks there.
        if (cp == ' ') flushWord();
        word_.push_back(cp);
        wordW += advance(cp);
    }
    flushWord();
    // The last line has no '\n' to end it. Text that does finish with one therefore gets an empty
    // line more.
    endLine();

    const float lineHeight = a.ascent - a.descent + a.lineGap;
    // No gap follows the last line: three lines of 20 with a gap of 4 make 56.
    const float total = lineHeight * float(lineEnds_.size()) - a.lineGap;
    int anchor = int(run.anchor);
    // The anchor numbers a 3 by 3 grid, row by row from the top left: 5 is column 2, row 1, so
    // right-aligned and vertically centred.
    int column = anchor % 3, row = anchor / 3;
    float top = row == 0   ? run.max.y
                : row == 1 ? (run.min.y + run.max.y) * 0.5f + total * 0.5f
                           : run.min.y + total;
    const float w = float(a.width), h = float(a.height);
    for (std::size_t i = 0; i < lineEnds_.size(); ++i) {
        const float width = lineWidths_[i];
        float left = column == 0   ? run.min.x
                     : column == 1 ? (run.min.x + run.max.x - width) * 0.5f
                                   : run.max.x - width;
        // Whole pixels keep the glyph rows aligned with the screen's. With top 100, ascent 13 and
        // line height 20, the second line's baseline is at 67.
        float baseline = std::round(top - a.ascent - lineHeight * float(i));
        float x = std::round(left);
        for (std::size_t k = i == 0 ? 0 : lineEnds_[i - 1]; k < lineEnds_[i]; ++k) {
            const Glyph& g = a.glyphs[glyphIndex(kept_[k])];
            // Only the drawing position is rounded; x keeps its fraction, so errors do not add up.
            // Advances of 7.4 from 0 put the pens at 0, 7, 15 and 22.
            const float pen = std::floor(x + 0.5f);
            x += g.advance;
            if (g.width <= 0) continue;
            const float x0 = pen + g.left, x1 = x0 + float(g.width);
            const float y0 = g.top, y1 = y0 + float(g.height);  // y down from the baseline
            // Here y turns from down to up: with baseline 67, top -12 and height 15, the quad
            // spans 64 to 79. The atlas stores its top row first, so the quad's lower edge takes
            // the larger v.
            out.push_back({{x0, baseline - y1},
                           {x1, baseline - y0},
                           {float(g.x) / w, float(g.y + g.height) / h},
                           {float(g.x + g.width) / w, float(g.y) / h}});
        }
    }
}

}  // namespace dusk::gl
