// What the weapon kit's bullets and grenades tell the one they hit besides the damage:
// where it struck and how hard it pushes, readable only while "Damage1" is delivered.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/hit.h"
#include "engine/kit/grenade.h"
#include "engine/kit/kit.h"
#include "engine/kit/ray_firer.h"
#include "engine/physics/physics.h"
#include "tests/support/runtime_fixture.h"

namespace dusk::test {
namespace {

// Puts a box with a message receiver in front of a gun and then a grenade, and compares what each
// hit reports. Every delivery of "Damage1" makes the reader store the impact the context holds at
// that moment, so the tests can examine it after the delivery is over. The fixture registers the
// component types first, then builds the target and runs one frame before a test fires.
class ImpactReader : public Behaviour {
    DUSK_BEHAVIOUR(ImpactReader)
  public:
    std::vector<HitImpact> seen;
    void Damage1(float) { seen.push_back(context().hitImpact()); }
    void declareMessages(MessageTable& t) override { t.on("Damage1", &ImpactReader::Damage1); }
};

class HitImpactTest : public RuntimeTest {
  protected:
    void SetUp() override {
        registerPhysicsComponents();
        registerKitComponents();
        registerComponent<ImpactReader>();
        RuntimeTest::SetUp();
        GameObject* target = scene->createObject("Target");
        target->localPosition = {0, 0, 5};
        target->addComponent<BoxCollider>();
        reader = target->addComponent<ImpactReader>();
        frames(1);
    }
    ImpactReader* reader = nullptr;
};

TEST_F(HitImpactTest, ABulletTellsItsPointAndPushAndABlastItsCentre) {
    auto* firer = scene->createObject("Gun")->addComponent<RayFirer>();
    // Without spread the shot flies straight along z from the origin. The box is centred at 5, so
    // its near face is at 4.5.
    firer->spread = 0;
    firer->force = 500;
    firer->fire();
    ASSERT_EQ(reader->seen.size(), 1u);
    const HitImpact shot = reader->seen[0];
    EXPECT_EQ(shot.kind, HitImpact::Kind::Point);
    EXPECT_NEAR(shot.point.z, 4.5f, 1e-3f) << "on the box's near face";
    const float push = 500 * rt->time().fixedDeltaTime;  // as a body it hits is pushed
    EXPECT_NEAR(glm::distance(shot.impulse, glm::vec3(0, 0, push)), 0.0f, 1e-3f);
    EXPECT_EQ(rt->context().hitImpact().kind, HitImpact::Kind::None) << "after the delivery";

    GameObject* g = scene->createObject("Grenade");
    // Three units short of the box's centre and well within the radius of 6, so the push must
    // point along positive z.
    g->localPosition = {0, 0, 2};
    auto* grenade = g->addComponent<Grenade>();
    grenade->radius = 6;
    grenade->explode();
    // The same reader gets both hits, so the blast is its second entry.
    ASSERT_EQ(reader->seen.size(), 2u);
    const HitImpact blast = reader->seen[1];
    EXPECT_EQ(blast.kind, HitImpact::Kind::Blast);
    EXPECT_EQ(blast.point, glm::vec3(0, 0, 2));
    EXPECT_GT(blast.impulse.z, 0.0f) << "away from the centre";
}

}  // namespace
}  // namespace dusk::test
