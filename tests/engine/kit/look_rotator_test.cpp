// The look rotator's settings: registered for scene files, aim sensitivity while aiming, and
// the settings validate() refuses.
#include <gtest/gtest.h>

#include "engine/kit/kit.h"

namespace dusk {
namespace {

// Reaches the component two ways: created by its registered name, as a scene file would, and built
// directly with hand-set fields. In both, validate() reports into the caller's list, and an empty
// list means the settings are accepted.
TEST(LookRotator, RegisteredWithSensibleDefaults) {
    // Must come before create(), which looks the name up in the registry.
    registerKitComponents();
    auto c = ComponentRegistry::create("LookRotator");
    ASSERT_TRUE(c);
    auto& look = dynamic_cast<LookRotator&>(*c);
    EXPECT_GT(look.normalSens, look.aimSens);  // aiming turns slower
    EXPECT_EQ(look.sensitivityFor(false), look.normalSens);
    EXPECT_EQ(look.sensitivityFor(true), look.aimSens);
    std::vector<std::string> problems;
    look.validate(problems);
    EXPECT_TRUE(problems.empty());
}

TEST(LookRotator, ValidateRefusesImpossibleSettings) {
    struct Case {
        float sensitivity, aimSensitivity, minPitch, maxPitch;
        std::size_t problems;
    };
    // The last row has three bad values but two problems: the negative sensitivities share one,
    // the reversed pitch range is the other.
    const Case cases[] = {
        {2, 1, -80, 80, 0},
        {-1, 1, -80, 80, 1},
        {2, 1, 30, -30, 1},
        {-2, -1, 10, 0, 2},
    };
    for (const Case& c : cases) {
        LookRotator look;
        look.normalSens = c.sensitivity;
        look.aimSens = c.aimSensitivity;
        look.minPitch = c.minPitch;
        look.maxPitch = c.maxPitch;
        std::vector<std::string> problems;
        look.validate(problems);
        EXPECT_EQ(problems.size(), c.problems);
    }
}

}  // namespace
}  // namespace dusk
