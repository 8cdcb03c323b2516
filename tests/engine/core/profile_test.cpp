// The frame profiler on a clock the test moves: time goes to the innermost open section,
// warm-up frames are not kept, the oldest frames make room, and the percentiles.
#include "engine/core/profile.h"

#include <gtest/gtest.h>

namespace dusk {
namespace {

double gNow = 0.0;
double fakeClock() {
    return gNow;
}
std::uint64_t gAllocations = 0;
std::uint64_t fakeAllocations() {
    return gAllocations;
}

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gNow = 0.0;
        profiler.setClock(&fakeClock);
        FrameProfiler::setActive(&profiler);
    }
    void TearDown() override { FrameProfiler::setActive(nullptr); }
    // One frame: 1 ms outside any scope, `behaviours` ms of behaviours of which `ai` ms in
    // an AI scope nested inside, `allocs` allocations.
    void frame(double behaviours, double ai, int allocs = 0, bool keep = true) {
        profiler.beginFrame();
        gNow += 1.0;
        {
            ProfileScope b(ProfileSection::Behaviours);
            gNow += behaviours - ai;
            ProfileScope a(ProfileSection::AI);
            gNow += ai;
            gAllocations += std::uint64_t(allocs);
        }
        profiler.endFrame(keep);
    }
    FrameProfiler profiler{100};
};

TEST_F(ProfileTest, TimeGoesToTheInnermostSectionAndFramesAddUp) {
    frame(5.0, 2.0);
    EXPECT_DOUBLE_EQ(profiler.last(ProfileSection::Behaviours), 3.0);
    EXPECT_DOUBLE_EQ(profiler.last(ProfileSection::AI), 2.0);
    EXPECT_DOUBLE_EQ(profiler.last(ProfileSection::Other), 1.0);
    EXPECT_DOUBLE_EQ(profiler.lastFrame(), 6.0);
    EXPECT_DOUBLE_EQ(profiler.sumStats({ProfileSection::Behaviours, ProfileSection::AI}).median,
                     5.0);
}

TEST_F(ProfileTest, PercentilesOverTheKeptFramesOnly) {
    profiler.setAllocationCounter(&fakeAllocations);
    frame(500.0, 0.0, 7, false);  // warm-up: not kept
    for (int i = 1; i <= 100; ++i) frame(double(i), 0.0, i == 100 ? 3 : 0);
    ASSERT_EQ(profiler.frames(), 100u);
    const ProfileStats s = profiler.stats(ProfileSection::Behaviours);
    EXPECT_DOUBLE_EQ(s.median, 51.0);
    EXPECT_DOUBLE_EQ(s.p95, 96.0);
    EXPECT_DOUBLE_EQ(s.p99, 100.0);
    EXPECT_DOUBLE_EQ(profiler.allocationStats().median, 0.0);
    EXPECT_DOUBLE_EQ(profiler.allocationStats().max, 3.0);
    // Once full, a new frame pushes the oldest out.
    for (int i = 0; i < 100; ++i) frame(2.0, 0.0);
    EXPECT_DOUBLE_EQ(profiler.stats(ProfileSection::Behaviours).max, 2.0);
    EXPECT_EQ(profiler.table().size(), std::size_t(kProfileSections + 5));
}

TEST_F(ProfileTest, ScopesOutsideAFrameOrWithoutAProfilerDoNothing) {
    { ProfileScope s(ProfileSection::AI); }  // between frames
    FrameProfiler::setActive(nullptr);
    profiler.beginFrame();
    gNow += 4.0;
    { ProfileScope s(ProfileSection::AI); }
    profiler.endFrame();
    EXPECT_DOUBLE_EQ(profiler.last(ProfileSection::AI), 0.0);
    EXPECT_DOUBLE_EQ(profiler.last(ProfileSection::Other), 4.0);
}

}  // namespace
}  // namespace dusk
