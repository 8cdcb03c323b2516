// Draws the game's menu icon from arithmetic alone: a rounded tile of night sky over a dark
// ridge, a low moon, and a sight's ring and cross in the warm orange of the HUD, so the icon
// reads at 48 pixels as well as at 256. Writes FOLDER/SIZExSIZE/NAME.png for each size given.
// Usage: make_icon FOLDER NAME SIZE...
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba over(Rgba dst, Rgba src) {
    const float a = src.a;
    return {dst.r + (src.r - dst.r) * a, dst.g + (src.g - dst.g) * a, dst.b + (src.b - dst.b) * a,
            dst.a + (1.0f - dst.a) * a};
}

// Coverage of a shape whose signed distance is d (negative inside), over one pixel of
// width px: the edges are smoothed, not stepped.
float cover(float d, float px) {
    return std::clamp(0.5f - d / px, 0.0f, 1.0f);
}

// The picture at (u, v), both 0..1 from the top left; px is one pixel in those units.
Rgba pixel(float u, float v, float px) {
    // The tile: a square with rounded corners, transparent outside.
    const float corner = 0.18f;
    const float qx = std::max(std::abs(u - 0.5f) - (0.5f - corner), 0.0f);
    const float qy = std::max(std::abs(v - 0.5f) - (0.5f - corner), 0.0f);
    const float tile = std::sqrt(qx * qx + qy * qy) - corner;
    const float inside = cover(tile, px);
    if (inside <= 0.0f) return {0, 0, 0, 0};

    // Sky from deep blue at the top to a dusky violet at the horizon.
    const float t = std::clamp(v / 0.75f, 0.0f, 1.0f);
    Rgba c{0.05f + 0.22f * t, 0.07f + 0.10f * t, 0.20f + 0.18f * t, 1.0f};

    // The moon, with a soft halo.
    const float mx = u - 0.70f, my = v - 0.28f;
    const float moon = std::sqrt(mx * mx + my * my);
    c = over(c, {0.95f, 0.90f, 0.75f, 0.35f * std::exp(-moon * moon / 0.02f)});
    c = over(c, {0.98f, 0.95f, 0.82f, cover(moon - 0.09f, px)});

    // The ridge: two layers of hills, the nearer one darker.
    const float far = 0.66f + 0.05f * std::sin(u * 9.0f + 0.6f) + 0.03f * std::sin(u * 23.0f);
    c = over(c, {0.10f, 0.10f, 0.18f, cover(far - v, px)});
    const float near = 0.76f + 0.04f * std::sin(u * 6.0f + 2.0f) + 0.015f * std::sin(u * 31.0f);
    c = over(c, {0.03f, 0.04f, 0.07f, cover(near - v, px)});

    // The sight: a ring, four ticks with a gap in the middle, and a dot.
    const Rgba orange{1.0f, 0.55f, 0.12f, 1.0f};
    const float sx = u - 0.42f, sy = v - 0.52f;
    const float r = std::sqrt(sx * sx + sy * sy);
    const float ring = std::abs(r - 0.20f) - 0.018f;
    const float armX = std::max(std::abs(sy) - 0.014f, std::abs(std::abs(sx) - 0.17f) - 0.08f);
    const float armY = std::max(std::abs(sx) - 0.014f, std::abs(std::abs(sy) - 0.17f) - 0.08f);
    const float dot = r - 0.028f;
    const float sight = std::min({ring, armX, armY, dot});
    // A dark outline first, so the sight stands out against the moon and the sky alike.
    c = over(c, {0.0f, 0.0f, 0.0f, 0.55f * cover(sight - 0.012f, px)});
    c = over(c, {orange.r, orange.g, orange.b, cover(sight, px)});

    c.a *= inside;
    return c;
}

bool write(const std::filesystem::path& file, int n) {
    std::vector<unsigned char> px(std::size_t(n) * std::size_t(n) * 4);
    const float step = 1.0f / float(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Rgba c = pixel((float(x) + 0.5f) * step, (float(y) + 0.5f) * step, step);
            unsigned char* p = &px[(std::size_t(y) * std::size_t(n) + std::size_t(x)) * 4];
            const float channels[4] = {c.r, c.g, c.b, c.a};
            for (int i = 0; i < 4; ++i)
                p[i] =
                    static_cast<unsigned char>(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.c_str(), n, n, 4, px.data(), n * 4)) {
        std::cerr << "make_icon: can not write " << file << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: make_icon FOLDER NAME SIZE...\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string name = argv[2];
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || n < 16 || n > 1024) {
            std::cerr << "make_icon: size " << argv[i] << " is not a number from 16 to 1024\n";
            return 2;
        }
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        ok = write(folder / size / (name + ".png"), int(n)) && ok;
    }
    return ok ? 0 : 1;
}
