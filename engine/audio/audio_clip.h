// Audio clips: sounds by name under the asset folder's sounds/ ("win" is sounds/win.wav).
// Only the RIFF/WAVE header is read now (format, length, where the samples are); the device
// backend reads the samples when it first plays the clip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/assets.h"

namespace dusk {

struct WavInfo {
    int format = 0;  // 1: integer PCM, 3: IEEE float
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;            // bytes per frame (one sample of every channel)
    std::uint64_t dataOffset = 0;  // byte offset of the samples in the file
    std::uint64_t dataSize = 0;    // bytes of samples
    std::uint64_t frames() const { return blockAlign > 0 ? dataSize / blockAlign : 0; }
    double length() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

// Reads the header of a WAV file; false with `error` naming the file when it is missing,
// not a WAV file, damaged or in an encoding other than PCM or float.
bool readWavInfo(const std::filesystem::path& file, WavInfo& info, std::string& error);

class AudioClip : public Asset {
  public:
    static constexpr const char* assetKind = "AudioClip";
    std::filesystem::path file;
    WavInfo wav;
    float length = 0.0f;  // seconds at pitch 1
    int channels = 0;
    int sampleRate = 0;
};

// The loader and lister behind the "AudioClip" asset kind (registered by
// registerAudioComponents).
std::shared_ptr<Asset> loadAudioClip(const std::filesystem::path& assetsRoot,
                                     const std::string& name, std::string& error);
// Names of all clips in `folder` and its sub-folders, sorted; "" lists every clip.
std::vector<std::string> listAudioClips(const std::filesystem::path& assetsRoot,
                                        const std::string& folder);

}  // namespace dusk
