// The engine log: three levels, a console sink, an optional file sink, and an in-memory
// record of recent lines so that tests can read back what was logged.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dusk {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

std::string_view logLevelName(LogLevel level);

class Log {
  public:
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    // Console lines read "[info] text"; off in tests that only read the record back.
    static void setConsole(bool on);
    // Adds (or replaces) the log file; an empty path closes it. Returns false with an
    // error logged when the file can not be opened.
    static bool setFile(const std::filesystem::path& path);

    // The most recent lines (at most `capacity`), oldest first.
    static std::vector<LogLine> lines();
    static void clearLines();
    static std::size_t count(LogLevel level, std::string_view text);
    static bool contains(LogLevel level, std::string_view text) { return count(level, text) > 0; }
    // True when some line of that level contains `fragment`.
    static bool containsFragment(LogLevel level, std::string_view fragment);
    static constexpr std::size_t capacity = 20000;
};

}  // namespace dusk
