// The player's preferences: a small store of named ints and floats kept in one text file,
// written back atomically, and read as far as it is valid when it has been damaged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dusk {

// Ints and floats live side by side: setInt("volume", 3) and setFloat("volume", 0.5f) are
// two separate entries, and each getter only sees its own kind. Absent keys read 0.
//
// File format, one entry per line, entries sorted, every line ending in '\n':
//     int<TAB>key<TAB>value
//     float<TAB>key<TAB>value
// Keys may hold any bytes: a backslash is written as \\, tab, newline and carriage return
// as \t, \n and \r, the other control bytes as \xHH. Floats are written in the shortest
// form that reads back bit-exact (inf and nan too; a nan keeps no payload), independent of
// the C locale.
//
// A damaged file is read as far as it is valid: each bad line (and a last line without its
// '\n', which means the file was cut off) is skipped with one warning naming the file and
// line number. Nothing is written back until a value actually changes.
//
// Not thread-safe; the game uses one store from the main thread.
class PrefStore {
  public:
    // Loads `path` and makes it the file that flushIfChanged() writes. A missing file is an
    // empty store. Returns false, with an error logged, when the file exists but can not be
    // read; the store is then empty and is never written over that file, so nothing it
    // holds is lost.
    bool open(const std::filesystem::path& path);
    const std::filesystem::path& path() const { return path_; }

    std::int32_t getInt(std::string_view key) const;
    void setInt(std::string_view key, std::int32_t value);
    float getFloat(std::string_view key) const;
    void setFloat(std::string_view key, float value);

    // True when a value changed since the file was loaded or last written. Setting the
    // value a key already has (bit for bit, for floats) is no change.
    bool changed() const { return changed_; }

    // Writes the whole store with writeFileAtomic when it changed. Returns nullopt when
    // nothing needed writing or the write worked; otherwise the error text, which is also
    // logged as an error (once until the text changes, so a caller that retries every frame
    // does not flood the log), and the store stays changed so a later call retries.
    // A store that was never opened is kept in memory only and writes nothing.
    std::optional<std::string> flushIfChanged();

    // Removes every entry (a change when there were any); the file stays attached.
    void clear();

  private:
    std::filesystem::path path_;
    std::map<std::string, std::int32_t, std::less<>> ints_;
    std::map<std::string, float, std::less<>> floats_;
    bool changed_ = false;
    bool unreadable_ = false;
    std::string lastLoggedError_;
};

}  // namespace dusk
