// The failure side of DUSK_CHECK.
#include "engine/core/check.h"

#include <atomic>
#include <string>

#include "engine/core/log.h"

namespace dusk {
namespace {

// Each failed check adds to this process-wide count, atomic because checks may fail on several
// threads, and is then logged as one line.
std::atomic<std::size_t> g_failures{0};

// The path from the source root ("engine/core/runtime.cpp"), not the build machine's folders.
std::string_view sourcePath(std::string_view file) {
#ifdef DUSKLINE_SOURCE_DIR
    constexpr std::string_view root = DUSKLINE_SOURCE_DIR;
    // A path that does not start with the root is returned whole.
    if (file.substr(0, root.size()) == root) file.remove_prefix(root.size());
#endif
    return file;
}

}  // namespace

bool checkFailed(std::string_view condition, const char* file, int line, std::string_view reason) {
    ++g_failures;
    std::string text = "Check failed: ";
    if (!reason.empty()) {
        text += reason;
        text += " (";
        text += condition;
        text += ")";
    } else {
        text += condition;
    }
    text += " at ";
    // Building a string_view from a null pointer is undefined, so a null file is shown as "?".
    text += sourcePath(file ? std::string_view(file) : std::string_view("?"));
    text += ":" + std::to_string(line);
    Log::error(text);
    return false;
}

std::size_t checkFailures() {
    return g_failures.load();
}

}  // namespace dusk
