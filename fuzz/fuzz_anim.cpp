// The skeletal clip reader (.anim.json), and sampling of what it accepts at any time.
#include "engine/animation/skeletal_clip.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    dusk::AnimationClip clip;
    std::string error;
    if (dusk::parseAnimationClip(dusk::fuzz::text(data, size), clip, error)) {
        for (double t : {-1.0, 0.0, 0.37, double(clip.length), 1e9}) {
            const float at = clip.clipTime(t);
            for (const dusk::BoneTrack& track : clip.tracks) (void)clip.sample(track, at);
            (void)clip.sampleRoot(at);
        }
    }
    return 0;
}
