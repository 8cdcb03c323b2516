// Heap allocations of this program, counted by its own global operator new, for the frame
// profiler's allocation row; and, on request, where the allocations of the measured frames
// came from, so a change that allocates per frame is found by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duskline::alloc {

// False in builds whose sanitizers bring their own operator new (nothing is counted there).
bool available();
// Calls of operator new (every form) so far, on every thread.
std::uint64_t count();
// While on, each allocation's call stack is kept (slow: only for measured frames).
void recordSites(bool on);
// The kept call stacks, most frequent first, each "N x ours|library NAME: f (file:line) <- ...";
// `ours` says the first caller outside the C++ library is this program's own code.
struct Site {
    std::uint64_t count = 0;
    bool ours = false;
    std::string where;
};
std::vector<Site> sites(std::size_t most);

}  // namespace duskline::alloc
