// Programmer-mistake checks that stay on in every build type. The shipped build is
// RelWithDebInfo, which defines NDEBUG and so compiles `assert` out; a broken invariant must
// not then go on silently (a tree cycle hangs, a stale index reads freed memory). A failed
// check logs one error with the condition, the reason, the file and the line, and yields
// false, so the caller refuses the operation and the game goes on:
//
//     if (!DUSK_CHECK(p != this, "an object can not become its own descendant")) return;
//
// The reason is optional. Tests read the failures back with checkFailures().
#pragma once

#include <cstddef>
#include <string_view>

namespace dusk {

// Logs "Check failed: REASON (CONDITION) at FILE:LINE" as an error; always false.
bool checkFailed(std::string_view condition, const char* file, int line,
                 std::string_view reason = {});

// Checks failed in this process so far (every thread).
std::size_t checkFailures();

}  // namespace dusk

#define DUSK_CHECK(cond, ...)   \
    (static_cast<bool>(cond) || \
     ::dusk::checkFailed(#cond, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__))
