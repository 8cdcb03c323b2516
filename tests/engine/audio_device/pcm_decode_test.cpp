// Decoding WAV samples for the device: every sample layout the clip reader accepts comes out
// as the same 16-bit values, more than two channels mix down, and bad files are refused.
#include "engine/audio_device/pcm_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

// Writes a WAV file with the given header fields and raw sample bytes.
fs::path writeWav(const fs::path& file, int format, int channels, int bits,
                  const std::string& samples) {
    std::string b;
    // Appends the low n bytes of v, least significant first: 8000 is 0x1F40, so four bytes come
    // out as 40 1F 00 00.
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
    };
    // Bytes per frame, with the bits rounded up to whole bytes: one channel of 24 bits gives 3,
    // four channels of 16 bits give 8. The byte rate below follows from it, so the header agrees
    // with itself in every layout.
    const int block = channels * ((bits + 7) / 8);
    b += "RIFF";
    // 36 is the part of the header after this field; the sample bytes come on top.
    le(std::uint32_t(36 + samples.size()), 4);
    b += "WAVEfmt ";
    le(16, 4);
    le(std::uint32_t(format), 2);
    le(std::uint32_t(channels), 2);
    le(8000, 4);
    le(std::uint32_t(8000 * block), 4);
    le(std::uint32_t(block), 2);
    le(std::uint32_t(bits), 2);
    b += "data";
    le(std::uint32_t(samples.size()), 4);
    b += samples;
    std::ofstream(file, std::ios::binary).write(b.data(), std::streamsize(b.size()));
    // Handing the path back lets a test write the file and name it in one statement.
    return file;
}

// Copies the values as they lie in memory, which is the byte order of a WAV file on a
// little-endian host. T is given by the caller, so that a literal such as 16384 becomes a two-byte
// sample and not an int.
template <class T>
std::string bytesOf(std::initializer_list<T> values) {
    std::string out;
    for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof v);
    return out;
}

class PcmDecodeTest : public ::testing::Test {
  protected:
    // A new folder for each test, so no file of one test can be read by another.
    void SetUp() override { dir = test::makeTempDir("duskline-pcm"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(PcmDecodeTest, EveryLayoutGivesTheSameSamples) {
    // Full scale down, half scale up, silence.
    struct Case {
        const char* what;
        int format, bits;
        std::string bytes;
    };
    // 8-bit samples are unsigned with silence at 0x80: 0x00 is full scale down and 0xC0 half scale
    // up. The wider integers are signed, so half scale is 0x400000 in 24 bits and 1 << 30 in 32.
    // The byte strings carry their length because they contain zeros, at which a plain C string
    // would end.
    const std::vector<Case> cases = {
        {"8-bit", 1, 8, std::string("\x00\xc0\x80", 3)},
        {"16-bit", 1, 16, bytesOf<std::int16_t>({-32768, 16384, 0})},
        {"24-bit", 1, 24, std::string("\x00\x00\x80\x00\x00\x40\x00\x00\x00", 9)},
        {"32-bit", 1, 32, bytesOf<std::int32_t>({INT32_MIN, 1 << 30, 0})},
        {"float", 3, 32, bytesOf<float>({-1.0f, 0.5f, 0.0f})},
        {"double", 3, 64, bytesOf<double>({-1.0, 0.5, 0.0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path f = writeWav(dir / "c.wav", c.format, 1, c.bits, c.bytes);
        WavInfo info;
        std::string error;
        // The order matters: readWavInfo fills the layout that decodeWavSamples then needs to find
        // and read the samples.
        ASSERT_TRUE(readWavInfo(f, info, error)) << error;
        Pcm16 pcm;
        ASSERT_TRUE(decodeWavSamples(f, info, pcm, error)) << error;
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.sampleRate, 8000);
        // The output is symmetric around zero, with full scale at 32767, so even the 16-bit input
        // -32768 comes out as -32767. Half of 32767 is 16383.5, which is rounded to 16384.
        EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{-32767, 16384, 0}));
    }
}

TEST_F(PcmDecodeTest, FloatsOutOfRangeClipAndNanIsSilence) {
    const fs::path f =
        writeWav(dir / "f.wav", 3, 1, 32, bytesOf<float>({2.0f, -7.0f, std::nanf("")}));
    WavInfo info;
    Pcm16 pcm;
    std::string error;
    // The && keeps the decoder from running on a header that was not read.
    ASSERT_TRUE(readWavInfo(f, info, error) && decodeWavSamples(f, info, pcm, error)) << error;
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{32767, -32767, 0}));
}

TEST_F(PcmDecodeTest, StereoStaysStereoAndMoreChannelsMixToMono) {
    // Two frames of left and right: (1000, -1000) and (2000, 0).
    const std::string two = bytesOf<std::int16_t>({1000, -1000, 2000, 0});
    const fs::path s = writeWav(dir / "s.wav", 1, 2, 16, two);
    const fs::path q =
        writeWav(dir / "q.wav", 1, 4, 16, bytesOf<std::int16_t>({100, 200, 300, 400}));
    WavInfo info;
    Pcm16 pcm;
    std::string error;
    ASSERT_TRUE(readWavInfo(s, info, error) && decodeWavSamples(s, info, pcm, error)) << error;
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{1000, -1000, 2000, 0}));
    // `info` and `pcm` still hold the stereo file, so this also shows that decoding replaces
    // earlier samples and does not append to them.
    ASSERT_TRUE(readWavInfo(q, info, error) && decodeWavSamples(q, info, pcm, error)) << error;
    EXPECT_EQ(pcm.channels, 1);
    // One frame of four channels becomes their mean: (100 + 200 + 300 + 400) / 4 = 250.
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{250}));
}

TEST_F(PcmDecodeTest, RefusesWhatItCanNotReadAndNamesTheFile) {
    // 16-bit float is a valid header but no sample layout this knows.
    const fs::path half = writeWav(dir / "half.wav", 3, 1, 16, std::string(4, '\0'));
    WavInfo info;
    Pcm16 pcm;
    std::string error;
    // The header has to be accepted, or the refusal below would not come from the decoder.
    ASSERT_TRUE(readWavInfo(half, info, error)) << error;
    EXPECT_FALSE(decodeWavSamples(half, info, pcm, error));
    EXPECT_NE(error.find("half.wav"), std::string::npos) << error;

    // The file shrank after its header was read (replaced while the game runs).
    const fs::path cut = writeWav(dir / "cut.wav", 1, 1, 16, std::string(400, '\0'));
    ASSERT_TRUE(readWavInfo(cut, info, error)) << error;
    // `info` still promises 400 bytes of samples, but 300 are left in the file.
    fs::resize_file(cut, fs::file_size(cut) - 100);
    EXPECT_FALSE(decodeWavSamples(cut, info, pcm, error));
    EXPECT_NE(error.find("cut.wav"), std::string::npos) << error;
    EXPECT_NE(error.find("end early"), std::string::npos) << error;

    // A header that claims a terabyte of samples gets an error, not an attempt to hold them.
    const fs::path whole = writeWav(dir / "whole.wav", 1, 1, 16, std::string(400, '\0'));
    ASSERT_TRUE(readWavInfo(whole, info, error)) << error;
    // Changed in memory alone; the file keeps its 400 bytes. 1 << 40 needs the 64-bit type, as an
    // int can not hold it.
    info.dataSize = std::uint64_t(1) << 40;
    EXPECT_FALSE(decodeWavSamples(whole, info, pcm, error));
    // The claim is answered with the same error as the shortened file above.
    EXPECT_NE(error.find("end early"), std::string::npos) << error;
}

// Every clip the game ships reads and decodes, and holds sound.
TEST(ShippedSounds, AllDecodeAndAreAudible) {
    // A path set by the build, so the test reads the real assets and not copies in a temporary
    // folder.
    const fs::path assets = DUSKLINE_ASSETS_DIR;
    const std::vector<std::string> names = listAudioClips(assets, "");
    // Without a lower bound, a wrong path that lists no clips would let the loop pass with nothing
    // checked.
    EXPECT_GE(names.size(), 40u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string error;
        // The cast gives access to `file` and `wav`, the path and header that the loader stored
        // and that decoding needs.
        auto clip = std::static_pointer_cast<AudioClip>(loadAudioClip(assets, name, error));
        ASSERT_TRUE(clip) << error;
        Pcm16 pcm;
        ASSERT_TRUE(decodeWavSamples(clip->file, clip->wav, pcm, error)) << error;
        const auto loudest = std::max_element(
            pcm.samples.begin(), pcm.samples.end(),
            [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
        // max_element returns end() for a clip without samples, which must not be dereferenced in
        // the next check.
        ASSERT_NE(loudest, pcm.samples.end());
        // About 9 percent of full scale, so a clip of silence or faint noise fails.
        EXPECT_GT(std::abs(*loudest), 3000);
    }
}

}  // namespace
}  // namespace dusk
