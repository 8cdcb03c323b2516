// What every fuzz target shares: a scratch folder in memory where the loaders that read
// files get their input, and a quiet log.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.h"

namespace dusk::fuzz {

// A folder of this process, on tmpfs when there is one; made once, emptied by no one (the
// targets overwrite their few files).
inline const std::filesystem::path& scratch() {
    // Never destroyed: the clean-up at exit still needs it.
    static const std::filesystem::path* dir = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? "/dev/shm"
                                         : std::filesystem::temp_directory_path();
        auto* d = new std::filesystem::path(base / ("duskline-fuzz-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        // DUSKLINE_FUZZ_LOG=1 shows what the loaders say about an input.
        const char* show = std::getenv("DUSKLINE_FUZZ_LOG");
        Log::setConsole(show && *show == '1');
        return d;
    }();
    return *dir;
}

// Puts the input in `file` as it is (no sync: the file only lives for this input).
inline void put(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) __builtin_trap();
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) __builtin_trap();
        data += n;
        size -= std::size_t(n);
    }
    ::close(fd);
}

// Put at the top of each input's run: what the loaders logged goes at its end, so memory
// kept between inputs does not grow (libFuzzer would take the growth for a leak and scan
// for one after every input).
struct Round {
    Round() { scratch(); }
    ~Round() { Log::clearLines(); }
};

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace dusk::fuzz
