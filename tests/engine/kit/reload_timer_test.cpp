// The reload both guns time by their own frame: the refill at the half, the end after it,
// each once, and nothing more once stopped.
#include <gtest/gtest.h>

#include <vector>

#include "engine/kit/firearm_parts.h"

namespace dusk {
namespace {

struct ReloadRun {
    float length;
    float step;
    int refillFrame;  // the frame (from 1) the refill comes in
    int finishFrame;
};

TEST(ReloadTimer, RefillsAtTheHalfAndFinishesAtTheEndOnce) {
    // Steps of 1/60 s summed up as floats still reach the half and the end on time; a reload
    // of no length does both in its first frame.
    for (const ReloadRun& r : std::vector<ReloadRun>{
             {1.0f, 0.25f, 2, 4}, {1.5f, 1.0f / 60.0f, 45, 90}, {0.0f, 1.0f / 60.0f, 1, 1}}) {
        SCOPED_TRACE(r.length);
        ReloadTimer timer;
        timer.start(r.length);
        int refills = 0, finishes = 0, refilledAt = 0, finishedAt = 0;
        for (int frame = 1; frame <= r.finishFrame + 10; ++frame)
            timer.tick(
                r.step,
                [&] {
                    ++refills;
                    refilledAt = frame;
                },
                [&] {
                    ++finishes;
                    finishedAt = frame;
                });
        EXPECT_EQ(refills, 1);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(refilledAt, r.refillFrame);
        EXPECT_EQ(finishedAt, r.finishFrame);
        EXPECT_FALSE(timer.running());
    }
}

TEST(ReloadTimer, AStoppedReloadNeitherRefillsNorFinishes) {
    ReloadTimer timer;
    timer.start(1.0f);
    timer.tick(
        0.25f, [] { FAIL() << "refilled before the half"; }, [] { FAIL(); });
    EXPECT_TRUE(timer.running());
    timer.stop();
    for (int i = 0; i < 8; ++i)
        timer.tick(
            0.25f, [] { FAIL() << "refilled after a stop"; }, [] { FAIL(); });
    EXPECT_FALSE(timer.running());
}

}  // namespace
}  // namespace dusk
