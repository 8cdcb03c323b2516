// WAV sample decoding to 16-bit frames for OpenAL buffers.
#include "engine/audio_device/pcm_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace dusk {
namespace {

std::int16_t fromFloat(double v) {
    // NaN is the one value that differs from itself. It must be caught before the clamp, which
    // would pass it on to the rounding.
    if (!(v == v)) return 0;  // NaN
    // Samples beyond full scale are cut off instead of wrapping round. 1.0 gives 32767, -1.0 gives
    // -32767 and 0.5 gives 16384.
    return std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// One sample at `p` in the file's encoding, as a value in -1..1.
double sampleAt(const unsigned char* p, int format, int bytes) {
    if (format == 3) {
        if (bytes == 4) {
            float f;
            // Copied instead of cast, because `p` need not be aligned for a float.
            std::memcpy(&f, p, 4);
            return f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    // 0 becomes -1, 128 becomes 0 and 255 about 0.992.
    if (bytes == 1) return (int(p[0]) - 128) / 128.0;  // 8-bit PCM is unsigned
    // Little-endian signed integer of 2 to 4 bytes, sign-extended from its top byte.
    std::int32_t v = std::int8_t(p[bytes - 1]);
    // For 16 bits, the bytes 00 80 start at -128 and give -32768, which the division by 32768
    // turns into -1.
    for (int i = bytes - 2; i >= 0; --i) v = v * 256 + p[i];
    return v / double(std::int64_t(1) << (8 * bytes - 1));
}

}  // namespace

bool decodeWavSamples(const std::filesystem::path& file, const WavInfo& info, Pcm16& out,
                      std::string& error) {
    // Rounded up to whole bytes: 12 bits take 2, 24 bits take 3.
    const int bytes = (info.bitsPerSample + 7) / 8;
    const bool known = info.format == 1 ? bytes >= 1 && bytes <= 4
                                        : info.format == 3 && (bytes == 4 || bytes == 8);
    // The frame size must match exactly, since the loops below step by `blockAlign` but read
    // `channels * bytes`.
    if (!known || info.channels <= 0 || info.blockAlign != info.channels * bytes) {
        error = "WAV file " + file.string() + ": can not decode " +
                std::to_string(info.bitsPerSample) + "-bit " +
                (info.format == 3 ? "float" : "PCM") + " samples";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "can not open " + file.string();
        return false;
    }
    const std::uint64_t frames = info.frames();
    // Whole frames only: 10 bytes of data at 4 per frame give 2 frames, so 8 bytes are read.
    const std::uint64_t want = frames * std::uint64_t(info.blockAlign);
    // The header was read earlier; the file may have been cut short since. Nothing is
    // allocated for samples that are not there.
    std::error_code ec;
    const std::uint64_t have = std::filesystem::file_size(file, ec);
    // The offset is tested first so that the unsigned subtraction can not wrap. A 100-byte file
    // with samples from byte 44 has 56 to offer, so a `want` of 60 fails.
    if (ec || info.dataOffset > have || want > have - info.dataOffset) {
        error = "damaged WAV file " + file.string() + ": the samples end early (" +
                std::to_string(ec || info.dataOffset > have ? 0 : have - info.dataOffset) + " of " +
                std::to_string(want) + " bytes)";
        return false;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(want));
    in.seekg(std::streamoff(info.dataOffset));
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    if (std::size_t(in.gcount()) != raw.size()) {
        error = "damaged WAV file " + file.string() + ": the samples end early (" +
                std::to_string(in.gcount()) + " of " + std::to_string(raw.size()) + " bytes)";
        return false;
    }

    Pcm16 pcm;
    // Mono and stereo are kept; more channels are mixed down to one, as the backend's buffers are
    // mono or stereo.
    pcm.channels = info.channels <= 2 ? info.channels : 1;
    pcm.sampleRate = info.sampleRate;
    pcm.samples.resize(std::size_t(frames) * std::size_t(pcm.channels));
    for (std::uint64_t f = 0; f < frames; ++f) {
        const unsigned char* frame = raw.data() + f * std::uint64_t(info.blockAlign);
        if (pcm.channels == info.channels) {
            for (int c = 0; c < info.channels; ++c)
                pcm.samples[std::size_t(f) * pcm.channels + c] =
                    fromFloat(sampleAt(frame + c * bytes, info.format, bytes));
        } else {
            double sum = 0.0;
            for (int c = 0; c < info.channels; ++c)
                sum += sampleAt(frame + c * bytes, info.format, bytes);
            // The average stays in range: one of six channels at 0.6 and the rest silent give 0.1.
            pcm.samples[std::size_t(f)] = fromFloat(sum / info.channels);
        }
    }
    // `out` is set on success alone; a failure leaves it as it was.
    out = std::move(pcm);
    return true;
}

}  // namespace dusk
