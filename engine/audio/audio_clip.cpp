// Audio clip assets: WAV header reading, loading by name and listing a folder.
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string_view>

namespace dusk {
namespace {

// Built byte by byte, so the result does not depend on the host's byte order: 44 ac 00 00 (hex)
// gives 44100. Widening first keeps the top byte's shift out of signed int.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

constexpr int kPcm = 1;
constexpr int kFloat = 3;
constexpr int kExtensible = 0xfffe;

}  // namespace

// Walks the chunk headers until both the format and the data chunk are found, and reads no
// samples, only where they lie. `info` is written only on success; on failure `error` says why.
bool readWavInfo(const std::filesystem::path& file, WavInfo& info, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "can not open " + file.string();
        return false;
    }
    auto damaged = [&](const std::string& why) {
        error = "damaged WAV file " + file.string() + ": " + why;
        return false;
    };
    // The error code overload reports a failure through `error` instead of throwing.
    std::error_code ec;
    const std::uint64_t fileSize = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "can not read " + file.string() + ": " + ec.message();
        return false;
    }
    std::array<unsigned char, 12> riff{};
    in.read(reinterpret_cast<char*>(riff.data()), riff.size());
    if (in.gcount() < 12 || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        error = file.string() + " is not a WAV file";
        return false;
    }
    WavInfo out;
    bool haveFormat = false, haveData = false;
    // Positions are 64-bit, so adding a 32-bit chunk size can not wrap round and slip past the
    // check against the file size.
    std::uint64_t at = 12;
    while (!(haveFormat && haveData) && at + 8 <= fileSize) {
        std::array<unsigned char, 8> head{};
        // Seeks to an absolute place each time, as the previous chunk may have been skipped or
        // read only in part.
        in.seekg(std::streamoff(at));
        in.read(reinterpret_cast<char*>(head.data()), head.size());
        if (in.gcount() < 8) break;
        const std::uint64_t size = le32(head.data() + 4);
        const std::uint64_t body = at + 8;
        // Applies to chunks of other kinds as well, since the next header is found by stepping
        // over this one.
        if (body + size > fileSize) {
            return damaged("the \"" + std::string(reinterpret_cast<char*>(head.data()), 4) +
                           "\" chunk runs past the end of the file");
        }
        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            std::array<unsigned char, 26> fmt{};
            // The fields read below take up the first 16 bytes; the sub-format at byte 24 needs
            // 26, hence the size of the buffer.
            if (size < 16) return damaged("format chunk too short");
            in.read(reinterpret_cast<char*>(fmt.data()),
                    std::streamsize(std::min<std::uint64_t>(size, fmt.size())));
            out.format = le16(fmt.data());
            out.channels = le16(fmt.data() + 2);
            out.sampleRate = int(le32(fmt.data() + 4));
            out.blockAlign = le16(fmt.data() + 12);
            out.bitsPerSample = le16(fmt.data() + 14);
            // The extensible layout names the real encoding in its sub-format.
            if (out.format == kExtensible && size >= 26) out.format = le16(fmt.data() + 24);
            haveFormat = true;
        } else if (std::memcmp(head.data(), "data", 4) == 0) {
            out.dataOffset = body;
            out.dataSize = size;
            haveData = true;
        }
        // A chunk at 12 with 5 bytes of content has its body at 20 and its successor at 26, not
        // 25.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) return damaged("no format chunk");
    if (!haveData) return damaged("no data chunk");
    if (out.format != kPcm && out.format != kFloat) {
        error = "WAV file " + file.string() + " uses encoding " + std::to_string(out.format) +
                "; only PCM and float are read";
        return false;
    }
    // Bits are rounded up to whole bytes per sample: 2 channels of 16 bits need 4 bytes per frame,
    // one channel of 12 bits needs 2. Past this check the rate and the frame size are above zero,
    // so they can be divided by.
    if (out.channels <= 0 || out.sampleRate <= 0 || out.bitsPerSample <= 0 ||
        out.blockAlign != out.channels * ((out.bitsPerSample + 7) / 8))
        return damaged("impossible format (" + std::to_string(out.channels) + " channels, " +
                       std::to_string(out.sampleRate) + " Hz, " +
                       std::to_string(out.bitsPerSample) + " bits, " +
                       std::to_string(out.blockAlign) + " bytes per frame)");
    info = out;
    return true;
}

// The file is read only when its path was resolved; a failure of either step ends in one message
// that starts with the clip's name. The clip gets the file's path and header values, while the
// samples stay on disk.
std::shared_ptr<Asset> loadAudioClip(const std::filesystem::path& assetsRoot,
                                     const std::string& name, std::string& error) {
    std::filesystem::path file;
    auto clip = std::make_shared<AudioClip>();
    if (!assetFile(assetsRoot, "sounds", name, ".wav", file, error) ||
        !readWavInfo(file, clip->wav, error)) {
        error = "audio clip \"" + name + "\": " + error;
        return nullptr;
    }
    clip->file = file;
    clip->length = float(clip->wav.length());
    clip->channels = clip->wav.channels;
    clip->sampleRate = clip->wav.sampleRate;
    return clip;
}

// Uses the same folder and ending as loadAudioClip(), so the two must be changed together.
std::vector<std::string> listAudioClips(const std::filesystem::path& assetsRoot,
                                        const std::string& folder) {
    return listAssetFiles(assetsRoot, "sounds", folder, ".wav");
}

}  // namespace dusk
