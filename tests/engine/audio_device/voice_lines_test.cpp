// The voice set's spoken lines as shipped: every line of tools/voicegen/lines.txt has its
// recording in the sound set, in the game's format, as long as its words take to say, loud
// enough to hear over a fight and never clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/audio_device/pcm_decode.h"
#include "engine/core/files.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

struct Line {
    std::string name, speaker, words;
};

std::vector<Line> voiceLines() {
    const fs::path file = fs::path(DUSKLINE_ASSETS_DIR) / ".." / "tools" / "voicegen" / "lines.txt";
    std::vector<Line> lines;
    std::istringstream in(readFile(file).value_or(""));
    for (std::string row; std::getline(in, row);) {
        if (row.empty() || row[0] == '#') continue;
        std::istringstream cells(row);
        Line l;
        std::getline(cells, l.name, '\t');
        std::getline(cells, l.speaker, '\t');
        std::getline(cells, l.words);
        lines.push_back(l);
    }
    return lines;
}

int wordCount(const std::string& words) {
    std::istringstream in(words);
    int n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
}

TEST(VoiceLines, EveryLineIsSpokenAtSpeechLengthInTheSoundSet) {
    const std::vector<Line> lines = voiceLines();
    // Thirteen lines for the voice set's first thirteen children (battle cues, the player's
    // calls, the endings) and the player's "Enemy down." on a kill.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines.back().name, "voice_enemy_down");
    for (const Line& l : lines) {
        SCOPED_TRACE(l.name);
        EXPECT_TRUE(l.speaker == "announcer" || l.speaker == "player") << l.speaker;
        const fs::path wav = fs::path(DUSKLINE_ASSETS_DIR) / "sounds" / (l.name + ".wav");
        WavInfo info;
        std::string error;
        ASSERT_TRUE(readWavInfo(wav, info, error)) << error;
        Pcm16 pcm;
        ASSERT_TRUE(decodeWavSamples(wav, info, pcm, error)) << error;
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.sampleRate, 22050);
        const double seconds = double(pcm.samples.size()) / 22050.0;
        // Speech runs at two to five words a second; a jingle or a cut-off line does not fit.
        const int words = wordCount(l.words);
        EXPECT_GE(seconds, 0.6) << words << " words";
        EXPECT_GE(seconds, words / 5.0) << words << " words";
        EXPECT_LE(seconds, words / 2.0 + 1.0) << words << " words";

        // Loud enough, not clipped, and with the pauses between words that speech has: at
        // least a tenth of its 20 ms windows are far quieter than its loudest ones.
        int peak = 0;
        for (std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 16000);
        EXPECT_LT(peak, 32767);
        std::vector<double> windows;
        const std::size_t w = 441;
        for (std::size_t at = 0; at + w <= pcm.samples.size(); at += w) {
            double sum = 0;
            for (std::size_t i = at; i < at + w; ++i)
                sum += double(pcm.samples[i]) * pcm.samples[i];
            windows.push_back(std::sqrt(sum / double(w)));
        }
        ASSERT_FALSE(windows.empty());
        const double loudest = *std::max_element(windows.begin(), windows.end());
        const auto quiet = std::count_if(windows.begin(), windows.end(),
                                         [&](double r) { return r < loudest * 0.1; });
        EXPECT_GE(double(quiet), 0.1 * double(windows.size()));
    }
}

}  // namespace
}  // namespace dusk
