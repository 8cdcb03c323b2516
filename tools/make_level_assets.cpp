// Makes the story scene's sounds and its loss-reason icon from nothing but arithmetic, so the
// project holds no recorded or borrowed audio or art. Deterministic: the same files each run.
//
//   g++ -std=c++20 -O2 tools/make_level_assets.cpp -o /tmp/make_level_assets
//   /tmp/make_level_assets assets
//
// Writes assets/sounds/{story_complete,story_failed,countdown_tick,night_ambience,
// night_theme}.wav (mono 16-bit PCM, 22050 Hz) and assets/textures/mission_failed.png.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Computes short sounds as lists of doubles around -1 to 1 and a small icon as a function of pixel
// position, then packs both into file bytes by hand, with no audio or image library. Sounds go
// from a generator through 16-bit rounding into a WAV. The icon goes through raw rows, stored
// blocks and checksummed chunks into a PNG. The two formats order their bytes differently, so each
// has its own number writers. The noise starts from a fixed state, which makes the output
// repeatable.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// WAV numbers go low byte first: 0x1234 is written as 34 12.
void put16(std::string& out, std::uint16_t v) {
    out += char(v & 0xff);
    out += char(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state and write() then does nothing, so this one
    // test covers both cases.
    if (!f) {
        std::cerr << "make_level_assets: can not write " << path << "\n";
        return false;
    }
    return true;
}

bool writeWav(const std::filesystem::path& path, const Samples& s) {
    std::string data;
    for (double v : s) {
        // Clamping comes before the conversion because a louder sum would not fit 16 bits. Full
        // scale is 32000, a little under the limit of 32767, so 0.5 becomes 16000.
        auto q = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0));
        put16(data, static_cast<std::uint16_t>(q));
    }
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. One second of sound has 44100 data bytes, giving 44136.
    put32(out, static_cast<std::uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    // Bytes per second: one channel of 2 bytes a sample, so 44100. The next two fields, 2 and 16,
    // are bytes per frame and bits per sample and must change together with this one.
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, static_cast<std::uint32_t>(data.size()));
    return writeFile(path, out + data);
}

// Small deterministic noise source.
struct Noise {
    std::uint32_t state = 0x2545f491u;
    double next() {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so the top 24 are used. Dividing by
        // 2^24 and scaling gives values from -1 up to just under 1.
        return (state >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
};

// A tone with a soft attack and an exponential tail, added into `s` from `start` seconds.
void tone(Samples& s, double start, double length, double freq, double gain, double decay) {
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto count = static_cast<std::size_t>(length * kRate);
    // A tone that would run past the end of the buffer is cut there; the buffer does not grow.
    for (std::size_t i = 0; i < count && first + i < s.size(); ++i) {
        double t = double(i) / kRate;
        // The level climbs from 0 over the first 10 ms, which avoids a click, while the
        // exponential already pulls it down.
        double env = std::min(1.0, t / 0.01) * std::exp(-t * decay);
        double v = std::sin(2 * kPi * freq * t) + 0.3 * std::sin(4 * kPi * freq * t);
        s[first + i] += gain * env * v;
    }
}

Samples levelComplete() {
    // The last note starts at 3 * 0.16 = 0.48 s and lasts 1 s, so it ends at 1.48 s, inside the
    // buffer.
    Samples s(static_cast<std::size_t>(1.6 * kRate), 0.0);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i)
        tone(s, i * 0.16, i == 3 ? 1.0 : 0.3, notes[i], 0.35, i == 3 ? 3 : 8);
    return s;
}

Samples levelFailed() {
    // The last note runs from 0.9 s to 1.8 s, exactly the end of the buffer. A longer note needs a
    // longer buffer too.
    Samples s(static_cast<std::size_t>(1.8 * kRate), 0.0);
    const double notes[] = {392.0, 311.13, 261.63, 196.0};
    for (int i = 0; i < 4; ++i)
        tone(s, i * 0.3, i == 3 ? 0.9 : 0.4, notes[i], 0.35, i == 3 ? 2.5 : 5);
    return s;
}

// One second: a short beep, then quiet; the countdown source loops it.
Samples countdownTick() {
    Samples s(kRate, 0.0);
    for (int i = 0; i < kRate / 12; ++i) {
        double t = double(i) / kRate;
        // The fall 1 - 12t reaches 0 at 1/12 s, where the loop stops, so the beep ends without a
        // step.
        double env = std::min(1.0, t / 0.003) * std::max(0.0, 1.0 - t * 12.0);
        s[static_cast<std::size_t>(i)] = 0.5 * env * std::sin(2 * kPi * 1200.0 * t);
    }
    return s;
}

// Wind (low-passed noise with a slow swell) and far-off crickets; the ends are faded into
// each other so the loop has no seam.
Samples nightAmbience() {
    const double seconds = 4.0;
    Samples s(static_cast<std::size_t>(seconds * kRate), 0.0);
    Noise n;
    double low = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        // Each sample moves 2 percent of the way towards the new noise value, which smooths out
        // the fast changes and leaves a rumble.
        low += 0.02 * (n.next() - low);
        double swell = 0.6 + 0.4 * std::sin(2 * kPi * t / seconds);
        s[i] = 1.6 * low * swell;
    }
    for (double chirp : {0.4, 0.55, 1.9, 2.05, 2.2, 3.3}) tone(s, chirp, 0.06, 4400.0, 0.05, 40);
    // The last quarter second, 5512 samples, is cut from the end and blended into the start. The
    // last chirp ends at 3.36 s, well before that part.
    const auto fade = static_cast<std::size_t>(0.25 * kRate);
    Samples out(s.begin(), s.end() - static_cast<std::ptrdiff_t>(fade));
    for (std::size_t i = 0; i < fade; ++i) {
        double w = double(i) / fade;
        // At i = 0 the result is wholly the first cut sample, the one that followed the last
        // sample kept. The jump from end to start is therefore a step the wave already had.
        out[i] = out[i] * w + s[s.size() - fade + i] * (1.0 - w);
    }
    return out;
}

// A low open fifth with a slow tremolo: tension under the night levels.
Samples nightTheme() {
    const double seconds = 6.0;
    Samples s(static_cast<std::size_t>(seconds * kRate), 0.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        // The tremolo takes 3 s, so two full swings fit the 6 s. It peaks at 1, which keeps the
        // sum within 0.18 * 1.95 = 0.351.
        double trem = 0.75 + 0.25 * std::sin(2 * kPi * t / 3.0);
        s[i] = 0.18 * trem *
               (std::sin(2 * kPi * 110.0 * t) + 0.7 * std::sin(2 * kPi * 164.81 * t) +
                0.25 * std::sin(2 * kPi * 220.0 * t));
    }
    return s;
}

// ---------------------------------------------------------------- PNG (stored deflate)

std::uint32_t crc32(const std::string& bytes) {
    static std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // This is the bit-reversed form of the CRC-32 polynomial, so bits leave at the low end
            // and the shift goes right.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    // The loop reads unsigned bytes; a signed char of 0x80 or more would be widened with ones and
    // spoil the upper bits.
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void putBig32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out += char((v >> (8 * i)) & 0xff);
}

void chunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum covers the type name as well. An IEND
    // chunk therefore has length 0 but still a checksum.
    putBig32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type) + data;
    png += body;
    putBig32(png, crc32(body));
}

bool writePng(const std::filesystem::path& path, int w, int h,
              const std::function<std::array<std::uint8_t, 4>(int, int)>& pixel) {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += char(0);  // no filter
        for (int x = 0; x < w; ++x)
            for (auto c : pixel(x, y)) raw += char(c);
    }
    // zlib stream of stored blocks.
    std::string z = "\x78\x01";
    for (std::size_t at = 0; at < raw.size();) {
        // A stored block keeps its length in 16 bits, so longer data is split. The 64 by 64 icon
        // has 64 * (1 + 256) = 16448 bytes and fits one block.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // The header byte is 1 on the last block and 0 before it. The length follows low byte
        // first, then its bitwise complement, which a reader compares.
        z += char(at + n == raw.size() ? 1 : 0);
        z += char(n & 0xff);
        z += char(n >> 8);
        z += char(~n & 0xff);
        z += char((~n >> 8) & 0xff);
        z.append(raw, at, n);
        at += n;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        // This is the Adler-32 sum that ends a zlib stream. It runs over the raw rows, not the
        // block headers, and is stored high byte first.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    putBig32(ihdr, static_cast<std::uint32_t>(w));
    putBig32(ihdr, static_cast<std::uint32_t>(h));
    // The length 5 is given because the text holds zero bytes; without it the string would stop
    // after the second byte.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return writeFile(path, png);
}

// A red disc with a light cross: the mission is lost.
std::array<std::uint8_t, 4> failedIcon(int x, int y) {
    // The centre lies between pixels 31 and 32, so the 64-pixel icon is symmetrical.
    double cx = x - 31.5, cy = y - 31.5;
    double r = std::sqrt(cx * cx + cy * cy);
    if (r > 30) return {0, 0, 0, 0};
    // Distance to the nearer diagonal. At pixel (40, 32) the offsets are 8.5 and 0.5, giving 8 /
    // 1.414 = 5.7, so that pixel is red and not part of the cross.
    double d = std::min(std::abs(cx - cy), std::abs(cx + cy)) / std::sqrt(2.0);
    if (d < 4.5 && r < 20) return {240, 236, 228, 255};
    return {150, 22, 28, 255};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_level_assets ASSETS_DIR\n";
        return 2;
    }
    std::filesystem::path assets = argv[1];
    // The errors are not looked at here: a folder that could not be made shows up as a failed
    // write below.
    std::error_code ec;
    std::filesystem::create_directories(assets / "sounds", ec);
    std::filesystem::create_directories(assets / "textures", ec);
    // The chain stops at the first failure, so later files are not written and the program returns
    // 1.
    bool ok = writeWav(assets / "sounds/story_complete.wav", levelComplete()) &&
              writeWav(assets / "sounds/story_failed.wav", levelFailed()) &&
              writeWav(assets / "sounds/countdown_tick.wav", countdownTick()) &&
              writeWav(assets / "sounds/night_ambience.wav", nightAmbience()) &&
              writeWav(assets / "sounds/night_theme.wav", nightTheme()) &&
              writePng(assets / "textures/mission_failed.png", 64, 64, failedIcon);
    return ok ? 0 : 1;
}
