// Registration of the animation components.
#include "engine/animation/animation.h"

namespace dusk {

// Makes the three animation components known by type and gives the asset database a loader for
// animation clips, plus a lister that looks for ".anim.json" files under "animations".
void registerAnimationComponents() {
    registerComponent<Animator>();
    registerComponent<ClipPlayer>();
    registerComponent<SkeletalAnimator>();
    AssetDatabase::registerKind(AnimationClip::assetKind, loadAnimationClip,
                                [](const std::filesystem::path& root, const std::string& folder) {
                                    return listAssetFiles(root, "animations", folder, ".anim.json");
                                });
}

}  // namespace dusk
