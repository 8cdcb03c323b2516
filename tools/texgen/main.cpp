// texgen: draws the game's surface textures (ground, wood, concrete, metal, rock, ice,
// asphalt) from our own noise and writes them as tileable PNGs into assets/textures/.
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

#include "engine/core/random.h"

namespace {

constexpr int kSize = 256;

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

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
    const char* name;
    const char* what;
    Recipe recipe;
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

bool write(const std::filesystem::path& folder, const Texture& t) {
    std::vector<unsigned char> px(kSize * kSize * 3);
    // Seeded from the name (FNV-1a), so each texture has its own grain on every machine.
    std::uint64_t seed = 14695981039346656037ull;
    for (const char* c = t.name; *c; ++c) seed = (seed ^ std::uint8_t(*c)) * 1099511628211ull;
    Grain grain(seed);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Rgb c = t.recipe(float(x) / kSize, float(y) / kSize, grain);
            unsigned char* p = &px[(y * kSize + x) * 3];
            p[0] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    auto file = folder / (std::string(t.name) + ".png");
    if (!stbi_write_png(file.c_str(), kSize, kSize, 3, px.data(), kSize * 3)) {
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
        if (std::none_of(textures().begin(), textures().end(),
                         [&](const Texture& t) { return w == t.name; })) {
            std::cerr << "texgen: no texture named " << w << "\n";
            return 2;
        }
    bool ok = true;
    for (const auto& t : textures())
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), t.name) != wanted.end())
            ok = write(folder, t) && ok;
    return ok ? 0 : 1;
}
