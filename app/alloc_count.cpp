// The counting global operator new and delete, and the naming of allocation sites. Stacks are
// kept in a fixed table (no allocation while allocating); names come afterwards from dladdr
// and addr2line (binutils), when it is installed.
#include "app/alloc_count.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "engine/core/fnv.h"

#if DUSKLINE_NO_ALLOCATION_COUNT
namespace duskline::alloc {
bool available() {
    return false;
}
std::uint64_t count() {
    return 0;
}
void recordSites(bool) {}
std::vector<Site> sites(std::size_t) {
    return {};
}
}  // namespace duskline::alloc
#else

namespace duskline::alloc {
namespace {

std::atomic<std::uint64_t> gCount{0};
std::atomic<bool> gRecording{false};
// Set while this thread is inside record(). If taking the backtrace allocates, that nested
// allocation is still counted but not recorded; without the flag it would call record() again and
// recurse.
thread_local bool tInside = false;

// The allocator's own frames use up part of this depth. Stacks that agree in their innermost 14
// frames share one slot.
constexpr int kDepth = 14;
constexpr int kSlots = 1024;
// One distinct call stack and how often it was seen. Slots are never freed, so counts add up over
// every stretch of recording.
struct Slot {
    std::uint64_t hash = 0;  // 0: free
    std::uint64_t count = 0;
    int depth = 0;
    void* frames[kDepth] = {};
};
Slot gSlots[kSlots];
std::atomic_flag gLock = ATOMIC_FLAG_INIT;

__attribute__((noinline)) void record() {
    void* frames[kDepth];
    const int n = backtrace(frames, kDepth);
    dusk::Fnv1a64 f;
    f.bytes(frames, std::size_t(n) * sizeof frames[0]);
    std::uint64_t h = f.value;
    // Zero marks a free slot, so a stack that hashes to zero is filed under 1 instead.
    if (h == 0) h = 1;
    // A spin lock: nothing up to the release allocates, so the holder cannot come back here
    // through operator new and wait on itself.
    while (gLock.test_and_set(std::memory_order_acquire)) {
    }
    // Linear probing that wraps round: a hash landing on slot 1023 tries slot 0 next. As slots are
    // never emptied, the first free one proves the stack is new. Equal hashes count as the same
    // stack, without comparing frames. When all slots are taken by other stacks, the loop ends and
    // this one is dropped, though gCount still includes it.
    for (int probe = 0; probe < kSlots; ++probe) {
        Slot& s = gSlots[(h + std::uint64_t(probe)) % kSlots];
        if (s.hash == h) {
            ++s.count;
            break;
        }
        if (s.hash == 0) {
            s.hash = h;
            s.count = 1;
            s.depth = n;
            std::memcpy(s.frames, frames, sizeof(void*) * std::size_t(n));
            break;
        }
    }
    gLock.clear(std::memory_order_release);
}

// Shared by every form of operator new. Returns null on failure, which the nothrow forms pass on
// and allocateOrThrow turns into bad_alloc. The count goes up before the memory is asked for, so
// failed requests count too.
__attribute__((noinline)) void* allocate(std::size_t n, std::size_t align) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    if (gRecording.load(std::memory_order_relaxed) && !tInside) {
        tInside = true;
        record();
        tInside = false;
    }
    // malloc(0) may return null, which would look like a failure, while operator new must give a
    // real pointer even for zero bytes.
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at alignment 64
    // become 163 / 64 * 64 = 128.
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}

void* allocateOrThrow(std::size_t n, std::size_t align) {
    void* p = allocate(n, align);
    if (!p) throw std::bad_alloc();
    return p;
}

bool inLibrary(const char* file, const char* part) {
    return file && std::strstr(file, part) != nullptr;
}

// "function (file:line)" for each address of one object file, by addr2line.
std::map<void*, std::string> namesIn(const std::string& file, const std::vector<void*>& addresses,
                                     std::uintptr_t base) {
    std::map<void*, std::string> out;
    std::string command = "addr2line -C -f -e '" + file + "'";
    for (void* a : addresses) {
        char buf[32];
        // Addresses go in as offsets from where the object file is loaded. A return address points
        // just past its call, so one is taken off to land inside the call and get its line: base +
        // 0x1235 is asked for as 0x1234.
        std::snprintf(buf, sizeof buf, " 0x%zx",
                      std::size_t(reinterpret_cast<std::uintptr_t>(a) - base - 1));
        command += buf;
    }
    command += " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char fn[1024], at[1024];
    // addr2line answers with two lines per address, function then place, in the order asked, so
    // reading in that order pairs them up. If output ends early, the remaining addresses stay
    // unnamed and sites() prints them as numbers.
    for (void* a : addresses) {
        if (!std::fgets(fn, sizeof fn, p) || !std::fgets(at, sizeof at, p)) break;
        fn[std::strcspn(fn, "\n")] = 0;
        at[std::strcspn(at, "\n")] = 0;
        std::string where = at;
        if (auto slash = where.rfind("/engine/"); slash != std::string::npos)
            where = where.substr(slash + 1);
        else if (auto g = where.rfind("/game/"); g != std::string::npos)
            where = where.substr(g + 1);
        else if (auto ap = where.rfind("/app/"); ap != std::string::npos)
            where = where.substr(ap + 1);
        out[a] = std::string(fn) + " (" + where + ")";
    }
    pclose(p);
    return out;
}

}  // namespace

bool available() {
    return true;
}

std::uint64_t count() {
    return gCount.load(std::memory_order_relaxed);
}

void recordSites(bool on) {
    if (on) {
        // backtrace loads the unwinder on first use, which allocates: do it before recording.
        void* f[2];
        backtrace(f, 2);
    }
    gRecording.store(on, std::memory_order_relaxed);
}

std::vector<Site> sites(std::size_t most) {
    const bool was = gRecording.exchange(false);
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&count), &self);
    std::vector<const Slot*> used;
    for (auto& s : gSlots)
        if (s.hash) used.push_back(&s);
    std::sort(used.begin(), used.end(), [](auto* a, auto* b) { return a->count > b->count; });

    std::vector<Site> out;
    std::map<std::string, std::pair<std::uintptr_t, std::vector<void*> > > byFile;
    struct Frame {
        void* address;
        bool mine;
        std::string library;  // of a frame not in this program
    };
    std::vector<std::vector<Frame> > stacks;
    for (const Slot* s : used) {
        Site site;
        site.count = s->count;
        std::vector<Frame> frames;
        // This file's own frames come first, up to operator new itself; they are of this
        // program but say nothing of who allocated. (Their helpers are local symbols, which
        // dladdr names by the nearest exported one, so they are told by position.)
        int first = 0;
        for (int i = 0; i < s->depth; ++i) {
            Dl_info info{};
            if (dladdr(s->frames[i], &info) && info.dli_sname &&
                std::strncmp(info.dli_sname, "_Zn", 3) == 0)
                first = i + 1;
            else if (first > 0)
                break;
        }
        for (int i = first; i < s->depth; ++i) {
            Dl_info info{};
            if (!dladdr(s->frames[i], &info)) continue;
            if (inLibrary(info.dli_fname, "libstdc++")) continue;
            const bool mine = info.dli_fbase == self.dli_fbase;
            frames.push_back(
                {s->frames[i], mine, mine ? "" : (info.dli_fname ? info.dli_fname : "?")});
            if (mine) {
                auto& f = byFile[self.dli_fname];
                f.first = reinterpret_cast<std::uintptr_t>(self.dli_fbase);
                f.second.push_back(s->frames[i]);
            }
        }
        out.push_back(site);
        stacks.push_back(std::move(frames));
    }
    std::map<void*, std::string> names;
    for (auto& [file, f] : byFile) {
        auto n = namesIn(file, f.second, f.first);
        names.insert(n.begin(), n.end());
    }
    // Named chains of our own frames, without the allocator's and the C++ headers' ones;
    // stacks that differ only deeper down are counted together. The headers' functions are
    // known by their file where there is debug information, else by their name: a build
    // without it (Release) would otherwise count the driver's calls into this program's copy
    // of std::string as ours.
    auto skipped = [](const std::string& name) {
        return name.find("duskline::alloc::") != std::string::npos ||
               name.find("operator new") != std::string::npos ||
               name.find("/include/c++/") != std::string::npos || name.rfind("std::", 0) == 0 ||
               name.rfind("__gnu_cxx::", 0) == 0;
    };
    std::vector<Site> merged;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Whose the allocation is: the first frame that is not the C++ library's. Its
        // templates built into this program count as the library too, since the shared
        // libraries (the GL driver's compiler) may call this program's copy of them.
        bool decided = false;
        std::string chain;
        int shown = 0;
        for (auto& f : stacks[i]) {
            auto it = names.find(f.address);
            char buf[40];
            std::snprintf(buf, sizeof buf, "%p", f.address);
            const std::string name = it != names.end() ? it->second : std::string(buf);
            if (f.mine && skipped(name)) continue;
            if (!decided) {
                decided = true;
                out[i].ours = f.mine;
                if (!f.mine) out[i].where = "library " + f.library;
            }
            if (!f.mine || shown == 3) continue;
            chain += (chain.empty() ? "" : " <- ") + name;
            ++shown;
        }
        if (!decided) out[i].where = "library (no caller found)";
        std::string where =
            out[i].ours ? "ours: " + chain : out[i].where + (chain.empty() ? "" : " from " + chain);
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const Site& m) { return m.where == where; });
        if (same != merged.end()) {
            same->count += out[i].count;
        } else {
            merged.push_back(out[i]);
            merged.back().where = where;
        }
    }
    std::sort(merged.begin(), merged.end(),
              [](const Site& a, const Site& b) { return a.count > b.count; });
    if (merged.size() > most) merged.resize(most);
    for (auto& m : merged) m.where = std::to_string(m.count) + " x " + m.where;
    out = std::move(merged);
    gRecording.store(was);
    return out;
}

}  // namespace duskline::alloc

using duskline::alloc::allocate;

// Alignment 0 means no special demand and takes the malloc branch of allocate.
void* operator new(std::size_t n) {
    return duskline::alloc::allocateOrThrow(n, 0);
}
void* operator new[](std::size_t n) {
    return duskline::alloc::allocateOrThrow(n, 0);
}
// Calls allocate directly, since a failure here must come back as null, not as an exception.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return duskline::alloc::allocateOrThrow(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return duskline::alloc::allocateOrThrow(n, std::size_t(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, std::size_t(a));
}
// free takes memory from both malloc and aligned_alloc, so every form of delete can ignore its
// size and alignment arguments. Deleting null does nothing.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

#endif
