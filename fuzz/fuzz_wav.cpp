// The WAV header reader and the sample decoder behind it.
#include "engine/audio/audio_clip.h"
#include "engine/audio_device/pcm_decode.h"
#include "fuzz/fuzz_support.h"

// Writes the input to a scratch file and parses its WAV header; the samples are decoded only if
// the header is accepted, because the decoder works from the filled WavInfo.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    const auto file = dusk::fuzz::scratch() / "clip.wav";
    dusk::fuzz::put(file, data, size);
    dusk::WavInfo info;
    std::string error;
    if (!dusk::readWavInfo(file, info, error)) return 0;
    dusk::Pcm16 pcm;
    dusk::decodeWavSamples(file, info, pcm, error);
    return 0;
}
