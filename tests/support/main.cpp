// Test entry point: keeps the console quiet so test output stays readable; the log record
// is still filled and tests read it back.
#include <gtest/gtest.h>

#include "engine/core/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    dusk::Log::setConsole(false);
    return RUN_ALL_TESTS();
}
