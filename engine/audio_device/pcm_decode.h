// Reads a clip's samples for the sound device: integer PCM of 8 to 32 bits and float of 32 or
// 64 bits become 16-bit samples, mono or stereo (more channels are mixed down to mono).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace dusk {

struct Pcm16 {
    int channels = 0;  // 1 or 2
    int sampleRate = 0;
    std::vector<std::int16_t> samples;  // interleaved frames
};

// Reads the samples `info` (from readWavInfo) describes; false with `error` naming the file
// when it can not be read, is shorter than its header says or holds a sample size this does
// not know.
bool decodeWavSamples(const std::filesystem::path& file, const WavInfo& info, Pcm16& out,
                      std::string& error);

}  // namespace dusk
