// texgen: draws the game's surface textures (ground, wood, concrete, metal, rock, ice,
// asphalt), the eight skins of each gun and the guns' icons from our own noise and shapes,
// and writes them as PNGs into assets/textures/ (skins/ and icons/ for the last two).
//
//   build/tools/texgen/texgen assets/textures          (writes every texture)
//   build/tools/texgen/texgen assets/textures ground   (only the named ones)
//
// Built with the project, run by hand; the output is committed. Every run writes the same
// bytes, so a changed texture shows up in a diff only when its recipe changed.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/fnv.h"
#include "engine/core/random.h"
#include "game/progress/guns.h"

namespace {

constexpr int kSize = 256;

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

// Noise that repeats every `period` noise units across the texture, so the picture tiles:
// four samples offset by one period, blended by position.
float tiled(float u, float v, float period) {
    float x = u * period, y = v * period;
    float a = dusk::perlinNoise(x, y), b = dusk::perlinNoise(x - period, y);
    float c = dusk::perlinNoise(x, y - period), d = dusk::perlinNoise(x - period, y - period);
    return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

// Fractal sum of `octaves` tiled layers, each twice as fine; about 0..1 around 0.5.
float fbm(float u, float v, float period, int octaves, float offset = 0.0f) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * tiled(u + offset, v + offset * 0.7f, period);
        norm += amp;
        amp *= 0.5f;
        period *= 2;
        offset += 17.3f;
    }
    return sum / norm;
}

// Small per-pixel grain, from our seeded generator, the same on every run.
struct Grain {
    dusk::Random rng;
    explicit Grain(std::uint64_t seed) : rng(seed) {}
    float next(float amount) { return (rng.value() - 0.5f) * amount; }
};

using Recipe = std::function<Rgb(float u, float v, Grain& grain)>;

struct Texture {
    Texture(std::string name, std::string what, Recipe recipe, int size = kSize,
            std::function<float(float u, float v)> alpha = {})
        : name(std::move(name)),
          what(std::move(what)),
          recipe(std::move(recipe)),
          size(size),
          alpha(std::move(alpha)) {}
    std::string name;
    std::string what;
    Recipe recipe;
    int size;
    // Pictures for the interface keep a transparent ground: alpha from this, if set.
    std::function<float(float u, float v)> alpha;
};

const std::vector<Texture>& textures() {
    static const std::vector<Texture> all = {
        {"ground", "grass and dirt of the night valley",
         [](float u, float v, Grain& g) {
             float patches = fbm(u, v, 2, 4);
             float blades = fbm(u, v, 16, 3, 5.0f);
             Rgb grass = mix({0.20f, 0.30f, 0.13f}, {0.28f, 0.36f, 0.16f}, blades);
             Rgb dirt = mix({0.28f, 0.22f, 0.15f}, {0.36f, 0.29f, 0.20f}, blades);
             Rgb c = mix(grass, dirt, (patches - 0.5f) * 2.0f + 0.3f);
             return scale(c, 1.0f + g.next(0.12f));
         }},
        {"wood", "planks of crates, sheds and the church",
         [](float u, float v, Grain& g) {
             constexpr int planks = 4;
             float plank = std::floor(v * planks);
             float inPlank = v * planks - plank;
             // Grain runs along the plank: stripes across its width, bent a little by noise.
             float bend = fbm(u, v, 4, 3, plank * 3.1f);
             float rings = 0.5f + 0.5f * std::sin((inPlank * 5.0f + bend * 3.0f) * 6.2831853f);
             float fibre = fbm(u * 0.1f, v, 32, 2, plank * 7.7f);
             Rgb c = mix({0.38f, 0.25f, 0.14f}, {0.50f, 0.35f, 0.20f}, rings * 0.7f + fibre * 0.3f);
             c = scale(c, 0.85f + 0.15f * std::fmod(plank * 0.37f, 1.0f));
             float gap = std::min(inPlank, 1.0f - inPlank);
             if (gap < 0.04f) c = scale(c, 0.35f + gap * 10.0f);
             return scale(c, 1.0f + g.next(0.08f));
         }},
        {"concrete", "walls of the station, depot and bridge",
         [](float u, float v, Grain& g) {
             float stain = fbm(u, v, 4, 4, 3.0f);
             float pores = g.rng.value() < 0.02f ? 0.6f : 1.0f;
             Rgb c = mix({0.42f, 0.42f, 0.40f}, {0.55f, 0.54f, 0.51f}, stain);
             return scale(c, pores * (1.0f + g.next(0.10f)));
         }},
        {"metal", "painted sheet metal with rust: the truck, the tower, the generator",
         [](float u, float v, Grain& g) {
             float brushed = fbm(u * 0.05f, v, 32, 2, 11.0f);
             float rust = fbm(u, v, 4, 4, 23.0f);
             Rgb paint = mix({0.22f, 0.30f, 0.26f}, {0.27f, 0.35f, 0.31f}, brushed);
             Rgb c = mix(paint, {0.45f, 0.22f, 0.10f}, (rust - 0.58f) * 6.0f);
             return scale(c, 1.0f + g.next(0.06f));
         }},
        {"rock", "quarry walls and the ridge",
         [](float u, float v, Grain& g) {
             float n = fbm(u, v, 8, 5, 31.0f);
             float cracks = std::abs(tiled(u, v, 8) - 0.5f) < 0.015f ? 0.5f : 1.0f;
             Rgb c = mix({0.30f, 0.28f, 0.26f}, {0.50f, 0.47f, 0.43f}, n);
             return scale(c, cracks * (1.0f + g.next(0.10f)));
         }},
        {"ice", "the frozen lake",
         [](float u, float v, Grain& g) {
             float n = fbm(u, v, 4, 4, 41.0f);
             float frost = fbm(u, v, 32, 2, 43.0f);
             Rgb c = mix({0.55f, 0.68f, 0.78f}, {0.80f, 0.88f, 0.93f}, n * 0.7f + frost * 0.3f);
             return scale(c, 1.0f + g.next(0.05f));
         }},
        {"asphalt", "the river road",
         [](float u, float v, Grain& g) {
             float n = fbm(u, v, 8, 3, 53.0f);
             float stone = g.rng.value() < 0.08f ? 1.35f : 1.0f;
             Rgb c = mix({0.13f, 0.13f, 0.14f}, {0.20f, 0.20f, 0.21f}, n);
             return scale(c, stone * (1.0f + g.next(0.10f)));
         }},
    };
    return all;
}

// ----------------------------------------------------------------- gun skins and icons

// Eight looks per gun: 0 the factory finish, then camouflage, stripes and colours. Each gun
// has its own tone and pattern offset, so no two guns' skins are the same picture.
struct Look {
    const char* what;
    Rgb a, b, c;  // the pattern's colours
    int kind;     // 0 plain, 1 camouflage, 2 stripes, 3 digital, 4 metallic
};
constexpr Look kLooks[8] = {
    {"factory gunmetal", {0.20f, 0.21f, 0.23f}, {0.27f, 0.28f, 0.30f}, {0.15f, 0.15f, 0.17f}, 4},
    {"woodland camouflage", {0.23f, 0.30f, 0.16f}, {0.36f, 0.31f, 0.19f}, {0.10f, 0.12f, 0.08f}, 1},
    {"desert camouflage", {0.72f, 0.62f, 0.44f}, {0.58f, 0.46f, 0.30f}, {0.84f, 0.76f, 0.58f}, 1},
    {"tiger stripes", {0.86f, 0.52f, 0.14f}, {0.12f, 0.10f, 0.08f}, {0.95f, 0.66f, 0.25f}, 2},
    {"arctic camouflage", {0.88f, 0.91f, 0.94f}, {0.62f, 0.67f, 0.74f}, {0.36f, 0.40f, 0.46f}, 1},
    {"crimson", {0.58f, 0.08f, 0.10f}, {0.74f, 0.16f, 0.16f}, {0.30f, 0.04f, 0.06f}, 4},
    {"gold", {0.80f, 0.62f, 0.22f}, {0.98f, 0.84f, 0.42f}, {0.55f, 0.40f, 0.12f}, 4},
    {"urban digital", {0.42f, 0.44f, 0.48f}, {0.24f, 0.26f, 0.30f}, {0.62f, 0.64f, 0.68f}, 3},
};

Rgb lookAt(const Look& l, int gun, float u, float v, Grain& g) {
    const float off = float(gun) * 13.7f;
    switch (l.kind) {
        case 1: {
            float n1 = fbm(u, v, 3, 4, off), n2 = fbm(u, v, 5, 3, off + 7.0f);
            Rgb c = n1 > 0.55f ? l.b : l.a;
            if (n2 > 0.6f) c = l.c;
            return scale(c, 1.0f + g.next(0.06f));
        }
        case 2: {
            float bend = 0.12f * std::sin(v * 12.566f + off) + 0.05f * std::sin(v * 31.4f);
            float s = std::sin((u * 4.0f + v + bend * 1.5f) * 6.2831853f);
            Rgb c = s > 0.55f ? l.b : mix(l.a, l.c, v);
            return scale(c, 1.0f + g.next(0.05f));
        }
        case 3: {
            // Square cells picked by noise sampled at the cell's corner.
            const float cells = 16.0f;
            float cu = std::floor(u * cells) / cells, cv = std::floor(v * cells) / cells;
            float n = fbm(cu, cv, 4, 3, off);
            Rgb c = n > 0.58f ? l.c : n > 0.46f ? l.a : l.b;
            return scale(c, 1.0f + g.next(0.03f));
        }
        case 4: {
            float brushed = fbm(u * 0.05f, v, 32, 2, off);
            float sheen = 0.5f + 0.5f * std::sin((u + v) * 6.2831853f);
            Rgb c = mix(mix(l.c, l.a, brushed), l.b, sheen * 0.45f);
            return scale(c, 1.0f + g.next(0.04f));
        }
        default:
            return l.a;
    }
}

// Side views of the seven guns as filled boxes on a 1 x 0.5 board (x right, y up), for the
// armory's slot icons.
struct Box {
    float x0, y0, x1, y1;
};
const std::vector<std::vector<Box>>& gunShapes() {
    static const std::vector<std::vector<Box>> shapes = {
        {{0.30f, 0.56f, 0.70f, 0.74f}, {0.36f, 0.22f, 0.48f, 0.58f}},  // pistol
        {{0.18f, 0.60f, 0.50f, 0.74f},
         {0.22f, 0.30f, 0.32f, 0.62f},
         {0.52f, 0.40f, 0.84f, 0.54f},
         {0.56f, 0.12f, 0.66f, 0.42f}},  // double pistol
        {{0.16f, 0.52f, 0.78f, 0.70f},
         {0.78f, 0.58f, 0.90f, 0.64f},
         {0.40f, 0.22f, 0.50f, 0.54f},
         {0.56f, 0.18f, 0.64f, 0.52f},
         {0.06f, 0.50f, 0.18f, 0.64f}},  // submachine gun
        {{0.10f, 0.50f, 0.80f, 0.72f},
         {0.80f, 0.58f, 0.94f, 0.64f},
         {0.30f, 0.24f, 0.40f, 0.52f},
         {0.46f, 0.30f, 0.70f, 0.50f}},  // PDR
        {{0.18f, 0.50f, 0.76f, 0.68f},
         {0.76f, 0.56f, 0.96f, 0.62f},
         {0.02f, 0.44f, 0.20f, 0.66f},
         {0.40f, 0.20f, 0.50f, 0.52f},
         {0.54f, 0.16f, 0.62f, 0.52f},
         {0.40f, 0.68f, 0.62f, 0.78f}},  // SCAR rifle
        {{0.16f, 0.50f, 0.74f, 0.66f},
         {0.74f, 0.55f, 0.98f, 0.61f},
         {0.02f, 0.42f, 0.18f, 0.64f},
         {0.36f, 0.22f, 0.44f, 0.52f},
         {0.50f, 0.18f, 0.58f, 0.52f}},  // CQ16
        {{0.14f, 0.52f, 0.66f, 0.66f},
         {0.66f, 0.57f, 1.00f, 0.62f},
         {0.00f, 0.44f, 0.16f, 0.66f},
         {0.34f, 0.24f, 0.42f, 0.54f},
         {0.30f, 0.68f, 0.60f, 0.82f},
         {0.48f, 0.30f, 0.56f, 0.52f}},  // AM rifle
    };
    return shapes;
}

void addSkinsAndIcons(std::vector<Texture>& all) {
    // The guns and their names are the game's gun table; the icons' shapes are drawn above.
    if (gunShapes().size() != std::size_t(duskline::kGunCount)) {
        std::cerr << "texgen: " << duskline::kGunCount << " guns in the gun table, "
                  << gunShapes().size() << " icon shapes\n";
        std::exit(1);
    }
    auto gunName = [](int gun) { return std::string(duskline::kGunTable[std::size_t(gun)].name); };
    for (int gun = 0; gun < duskline::kGunCount; ++gun)
        for (int s = 0; s < 8; ++s) {
            const Look& look = kLooks[s];
            all.push_back(
                {"skins/gun" + std::to_string(gun) + "_" + std::to_string(s),
                 gunName(gun) + " skin " + std::to_string(s) + ": " + look.what,
                 [gun, &look](float u, float v, Grain& g) { return lookAt(look, gun, u, v, g); },
                 128});
        }
    for (int gun = 0; gun < duskline::kGunCount; ++gun) {
        auto inside = [gun](float u, float v) {
            // The icon is 2:1; v runs over the board's half height.
            for (const Box& b : gunShapes()[std::size_t(gun)])
                if (u >= b.x0 && u <= b.x1 && v >= b.y0 && v <= b.y1) return 1.0f;
            return 0.0f;
        };
        all.push_back({"icons/gun" + std::to_string(gun + 1), gunName(gun) + " icon",
                       [](float, float v, Grain&) {
                           return mix({0.86f, 0.88f, 0.92f}, {0.64f, 0.68f, 0.76f}, 1.0f - v);
                       },
                       128, inside});
    }
}

const std::vector<Texture>& allTextures() {
    static const std::vector<Texture> all = [] {
        std::vector<Texture> v = textures();
        addSkinsAndIcons(v);
        return v;
    }();
    return all;
}

bool write(const std::filesystem::path& folder, const Texture& t) {
    const int n = t.size, channels = t.alpha ? 4 : 3;
    std::vector<unsigned char> px(std::size_t(n * n * channels));
    // Seeded from the name, so each texture has its own grain on every machine.
    dusk::Fnv1a64 seed;
    seed.bytes(t.name.data(), t.name.size());
    Grain grain(seed.value);
    auto byte = [](float f) {
        return static_cast<unsigned char>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = float(x) / n, v = float(y) / n;
            Rgb c = t.recipe(u, v, grain);
            unsigned char* p = &px[std::size_t((y * n + x) * channels)];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            // Rows run top-down in the file; the shapes are drawn with y up.
            if (channels == 4) p[3] = byte(t.alpha(u, 1.0f - v));
        }
    auto file = folder / (t.name + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.c_str(), n, n, channels, px.data(), n * channels)) {
        std::cerr << "texgen: can not write " << file << "\n";
        return false;
    }
    std::cout << file.string() << ": " << t.what << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: texgen FOLDER [NAME...]\n";
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<std::string> wanted(argv + 2, argv + argc);
    for (const auto& w : wanted)
        if (std::none_of(allTextures().begin(), allTextures().end(),
                         [&](const Texture& t) { return w == t.name; })) {
            std::cerr << "texgen: no texture named " << w << "\n";
            return 2;
        }
    bool ok = true;
    for (const auto& t : allTextures())
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), t.name) != wanted.end())
            ok = write(folder, t) && ok;
    return ok ? 0 : 1;
}
