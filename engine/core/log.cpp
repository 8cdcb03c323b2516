// Log sinks on spdlog; the in-memory record is ours so tests need no sink of their own.
#include "engine/core/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

namespace dusk {
namespace {

// Keeps log lines in a bounded in-memory ring and passes them on to a console logger and, when one
// is set, a file logger. One shared LogState holds the ring and both loggers, and the public
// functions that touch it lock its mutex first. Log::write feeds the ring and the sinks in one
// locked step, so they agree on line order. The query functions walk the ring through eachLine,
// which relies on its caller holding the lock.
struct LogState {
    std::mutex mutex;
    // A ring of the latest lines: once full, each new line takes the oldest one's place and
    // reuses its string, so logging a line in play allocates nothing.
    std::vector<LogLine> record;
    // Stays 0 while the ring fills; once full, it is the index of the line to be overwritten next.
    std::size_t oldest = 0;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    bool consoleOn = true;

    LogState() {
        record.reserve(Log::capacity);
        console = std::make_shared<spdlog::logger>(
            "duskline", std::make_shared<spdlog::sinks::stdout_sink_mt>());
        console->set_pattern("[%l] %v");
        console->set_level(spdlog::level::info);
        console->flush_on(spdlog::level::info);
    }
};

// Built on the first call, so code that logs during static initialization still finds a ready
// state.
LogState& state() {
    static LogState s;
    return s;
}

spdlog::level::level_enum toSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

// Visits the record oldest first.
template <class Visit>
void eachLine(const LogState& s, Visit&& visit) {
    const std::size_t n = s.record.size();
    // With n = 20000 and oldest = 3 this visits 3 to 19999, then 0 to 2. An empty record skips the
    // loop, so the modulo by zero is not reached.
    for (std::size_t i = 0; i < n; ++i) visit(s.record[(s.oldest + i) % n]);
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.record.size() < Log::capacity) {
        s.record.push_back({level, std::string(text)});
    } else {
        LogLine& slot = s.record[s.oldest];
        slot.level = level;
        slot.text.assign(text);
        s.oldest = (s.oldest + 1) % Log::capacity;
    }
    // The text goes in as an argument, not as the format string, so braces in it print as they
    // are.
    if (s.consoleOn) s.console->log(toSpd(level), "{}", text);
    if (s.file) s.file->log(toSpd(level), "{}", text);
}

void Log::setConsole(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.consoleOn = on;
}

bool Log::setFile(const std::filesystem::path& path) {
    auto& s = state();
    {
        // The inner block frees the mutex before error() below, which locks it again through
        // write; holding it there would deadlock.
        std::lock_guard lock(s.mutex);
        s.file.reset();
        if (path.empty()) return true;
        try {
            // The final true truncates an existing file.
            s.file = std::make_shared<spdlog::logger>(
                "duskline-file",
                std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), true));
            s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
            s.file->flush_on(spdlog::level::info);
            return true;
        } catch (const spdlog::spdlog_ex& e) {
            s.file.reset();
        }
    }
    error("Can not open the log file " + path.string());
    return false;
}

std::vector<LogLine> Log::lines() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<LogLine> out;
    out.reserve(s.record.size());
    eachLine(s, [&](const LogLine& l) { out.push_back(l); });
    return out;
}

void Log::clearLines() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.record.clear();
    // Must go back to 0 with the clear: a leftover 5 with three new lines would start the walk at
    // index 2.
    s.oldest = 0;
}

std::size_t Log::count(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::size_t n = 0;
    eachLine(s, [&](const LogLine& l) { n += l.level == level && l.text == text; });
    return n;
}

bool Log::containsFragment(LogLevel level, std::string_view fragment) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    bool found = false;
    // An empty fragment matches every line of the level.
    eachLine(s, [&](const LogLine& l) {
        found = found || (l.level == level && l.text.find(fragment) != std::string::npos);
    });
    return found;
}

}  // namespace dusk
