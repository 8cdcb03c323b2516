// Glyph atlases and text layout on stb_truetype.
#include "engine/render/gl/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dusk::gl {

namespace {
constexpr int kFirst = 32;
constexpr int kCount = 224;  // 32..255: ASCII and Latin-1

// UTF-8 to code points; bytes that do not decode become '?'.
std::vector<int> decode(std::string_view s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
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
    return out;
}

int glyphIndex(int cp) {
    return (cp >= kFirst && cp < kFirst + kCount) ? cp - kFirst : '?' - kFirst;
}

std::uint32_t be(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + std::size_t(i)];
    return v;
}

// stb_truetype trusts the file: it reads wherever the font's tables say. A cut-off or
// damaged file is caught here first: the table directory and every table it lists must lie
// inside the file, with the headers stb reads while opening it whole. Empty when usable.
std::string fontFault(const std::vector<unsigned char>& b) {
    const std::size_t size = b.size();
    if (size < 12) return "it is too short to be a font";
    std::size_t at = 0;
    if (be(b, 0, 4) == 0x74746366u) {  // "ttcf": a collection; the first font is used
        if (size < 16) return "its collection header is cut off";
        at = be(b, 12, 4);
    }
    if (at > size - 12) return "its table directory lies outside the file";
    const std::size_t tables = be(b, at + 4, 2);
    if (tables > (size - at - 12) / 16) return "its table directory is cut off";
    std::size_t cmap = 0, cmapLength = 0;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = at + 12 + 16 * i;
        const std::size_t offset = be(b, record + 8, 4), length = be(b, record + 12, 4);
        if (offset > size || length > size - offset) {
            std::string tag(reinterpret_cast<const char*>(&b[record]), 4);
            return "its \"" + tag + "\" table runs past the end of the file";
        }
        struct Need {
            std::uint32_t tag;
            std::size_t bytes;
        };
        // head: up to the index format; hhea: the metrics; maxp: the glyph count.
        for (Need n : {Need{0x68656164u, 54}, Need{0x68686561u, 36}, Need{0x6d617870u, 6}}) {
            if (be(b, record, 4) == n.tag && length < n.bytes) return "its tables are too short";
        }
        if (be(b, record, 4) == 0x636d6170u) cmap = offset, cmapLength = length;  // "cmap"
    }
    if (cmapLength < 4 || (cmapLength - 4) / 8 < be(b, cmap + 2, 2))
        return "its character map is missing or cut off";
    return {};
}
}  // namespace

struct Font::Atlas {
    int size = 0;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    stbtt_packedchar chars[kCount];
    float ascent = 0, descent = 0, lineGap = 0;
};

Font::Font() = default;
Font::~Font() = default;

int Font::pixelSizeOf(float size) {
    return std::clamp(int(std::lround(size)), 4, 256);
}

bool Font::loadDefault(std::string& error) {
    // A font named by DUSKLINE_FONT is the only one tried, so a wrong name is noticed.
    std::vector<std::filesystem::path> places;
    if (const char* f = std::getenv("DUSKLINE_FONT"); f && *f) {
        places.emplace_back(f);
    } else {
        places.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        places.emplace_back("/usr/share/fonts/TTF/DejaVuSans.ttf");
        places.emplace_back("/usr/share/fonts/dejavu/DejaVuSans.ttf");
    }
    std::string damaged;
    for (auto& p : places) {
        std::string why;
        if (!std::filesystem::exists(p)) continue;
        if (load(p, why)) return true;
        damaged += (damaged.empty() ? "" : "; ") + why;
    }
    if (!damaged.empty()) {
        error = "UI font: " + damaged +
                "; reinstall fonts-dejavu-core or set DUSKLINE_FONT. Text is not drawn.";
        return false;
    }
    error = "UI font DejaVuSans.ttf not found (looked in";
    for (auto& p : places) error += " " + p.string();
    error += "); install fonts-dejavu-core or set DUSKLINE_FONT. Text is not drawn.";
    return false;
}

bool Font::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "can not read font " + file.string();
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (std::string fault = fontFault(bytes); !fault.empty()) {
        error = "font " + file.string() + " is damaged or not a TrueType font: " + fault;
        return false;
    }
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) {
        error = "font " + file.string() + " is not a TrueType font";
        return false;
    }
    data_ = std::move(bytes);
    atlases_.clear();
    return true;
}

const Font::Atlas& Font::atlas(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto& slot = atlases_[pixelSize];
    if (slot) return *slot;
    slot = std::make_unique<Atlas>();
    Atlas& a = *slot;
    a.size = pixelSize;
    stbtt_fontinfo info;
    stbtt_InitFont(&info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
    float scale = stbtt_ScaleForPixelHeight(&info, float(pixelSize));
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    a.ascent = asc * scale;
    a.descent = desc * scale;
    a.lineGap = gap * scale;
    for (int side = 128;; side *= 2) {
        a.width = a.height = side;
        a.pixels.assign(std::size_t(side) * side, 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, a.pixels.data(), side, side, 0, 1, nullptr)) break;
        int ok =
            stbtt_PackFontRange(&pc, data_.data(), 0, float(pixelSize), kFirst, kCount, a.chars);
        stbtt_PackEnd(&pc);
        if (ok || side >= 4096) break;
    }
    return a;
}

void Font::forget(int pixelSize) {
    atlases_.erase(pixelSize);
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

float Font::lineWidth(std::string_view text, int pixelSize) {
    if (!loaded()) return 0.0f;
    const Atlas& a = atlas(pixelSize);
    float w = 0;
    for (int cp : decode(text)) w += a.chars[glyphIndex(cp)].xadvance;
    return w;
}

std::vector<GlyphQuad> Font::layout(const DrawText& run, int& pixelSize) {
    std::vector<GlyphQuad> out;
    pixelSize = pixelSizeOf(run.pixelSize);
    if (!loaded() || run.text.empty()) return out;
    const Atlas& a = atlas(pixelSize);
    const float maxWidth = std::max(run.max.x - run.min.x, 1.0f);

    // Greedy word wrap; a single word wider than the box stays on its own line.
    std::vector<std::vector<int>> lines;
    std::vector<float> widths;
    auto cps = decode(run.text);
    std::vector<int> line, word;
    float lineW = 0, wordW = 0;
    auto advance = [&](int cp) { return a.chars[glyphIndex(cp)].xadvance; };
    auto flushWord = [&] {
        if (!line.empty() && lineW + wordW > maxWidth) {
            while (!line.empty() && line.back() == ' ') lineW -= advance(' '), line.pop_back();
            lines.push_back(line);
            widths.push_back(lineW);
            line.clear();
            lineW = 0;
            while (!word.empty() && word.front() == ' ')
                wordW -= advance(' '), word.erase(word.begin());
        }
        line.insert(line.end(), word.begin(), word.end());
        lineW += wordW;
        word.clear();
        wordW = 0;
    };
    for (int cp : cps) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            flushWord();
            lines.push_back(line);
            widths.push_back(lineW);
            line.clear();
            lineW = 0;
            continue;
        }
        if (cp == ' ') flushWord();
        word.push_back(cp);
        wordW += advance(cp);
    }
    flushWord();
    lines.push_back(line);
    widths.push_back(lineW);

    const float lineHeight = a.ascent - a.descent + a.lineGap;
    const float total = lineHeight * float(lines.size()) - a.lineGap;
    int anchor = int(run.anchor);
    int column = anchor % 3, row = anchor / 3;
    float top = row == 0   ? run.max.y
                : row == 1 ? (run.min.y + run.max.y) * 0.5f + total * 0.5f
                           : run.min.y + total;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        float left = column == 0   ? run.min.x
                     : column == 1 ? (run.min.x + run.max.x - widths[i]) * 0.5f
                                   : run.max.x - widths[i];
        float baseline = std::round(top - a.ascent - lineHeight * float(i));
        float x = std::round(left), y = 0.0f;
        for (int cp : lines[i]) {
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(a.chars, a.width, a.height, glyphIndex(cp), &x, &y, &q, 1);
            if (q.x1 <= q.x0) continue;
            out.push_back(
                {{q.x0, baseline - q.y1}, {q.x1, baseline - q.y0}, {q.s0, q.t1}, {q.s1, q.t0}});
        }
    }
    return out;
}

}  // namespace dusk::gl
