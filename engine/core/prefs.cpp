// Preference store: parsing and writing of the line-based file, tolerant of damage.
#include "engine/core/prefs.h"

#include <bit>
#include <charconv>
#include <system_error>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace dusk {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Leaves no raw tab or line end in a key, which is what lets open() split the file on those bytes.
// A byte 0x01 becomes the four characters \x01; bytes from 0x80 up pass through unchanged.
std::string escapeKey(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        // Where char is signed, a byte from 0x80 up is negative and would pass for a control byte
        // in the `< 0x20` test.
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The inverse of escapeKey. It returns nullopt for a raw control byte, an unknown escape or an
// escape cut short, so a damaged key is refused rather than stored under another name.
std::optional<std::string> unescapeKey(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;  // never written raw
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                // `i` is on the 'x' here, so the 'x' and two digits need three characters; "x4" at
                // the end leaves two and fails.
                if (text.size() - i < 3) return std::nullopt;
                int high = hexValue(text[i + 1]);
                int low = hexValue(text[i + 2]);
                if (high < 0 || low < 0) return std::nullopt;
                out += static_cast<char>(high * 16 + low);
                // Skips the two digits: with \x1f, 1 * 16 + 15 gives byte 31, and the loop's own
                // ++i then moves past the 'f'.
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

// Parses all of `text` as a number; partial matches and out-of-range values fail.
template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit: "12a" yields 12 with `end` on the
    // 'a', which the second test refuses.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template <typename T>
std::string formatNumber(T value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 64 chars hold every int32 and every float in shortest form
    return std::string(buffer, end);
}

// A short, printable excerpt of a bad line for the log.
std::string excerpt(std::string_view line) {
    constexpr std::size_t limit = 40;
    // Cut before escaping, so an escape is never split; the excerpt can therefore run past 40
    // characters, as one control byte may take four.
    std::string shown = escapeKey(line.substr(0, limit));
    if (line.size() > limit) shown += "...";
    return shown;
}

}  // namespace

bool PrefStore::open(const std::filesystem::path& path) {
    // Everything from an earlier file is dropped before the new one is looked at, so each early
    // return below leaves an empty, unchanged store.
    path_ = path;
    ints_.clear();
    floats_.clear();
    changed_ = false;
    unreadable_ = false;
    lastLoggedError_.clear();

    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    // If the check itself failed, `exists` says nothing about the file, so that case goes on to
    // the unreadable branch instead of passing for a first run.
    if (!ec && !exists) return true;  // first run: nothing stored yet
    std::string error;
    ReadFailure why = ReadFailure::None;
    std::optional<std::string> content =
        ec ? std::nullopt : readFile(path, &error, kMaxPrefsFileBytes, &why);
    if (why == ReadFailure::TooLarge) {
        // Damage, not data: read as far as it is valid, which is nothing.
        Log::error("preferences: " + error + "; using defaults");
        // Unlike the branch below, this leaves unreadable_ false, so the next changed value
        // replaces the oversized file.
        return true;
    }
    if (!content) {
        if (ec) error = "could not read " + path.string() + ": " + ec.message();
        Log::error("preferences: " + error + "; using defaults and leaving the file alone");
        // Makes flushIfChanged() refuse to write until another open() resets it.
        unreadable_ = true;
        return false;
    }

    // `rest`, and each `line` and `value` cut from it, are views into `content`, which must stay
    // alive and unmodified through the loop.
    std::string_view rest = *content;
    for (std::size_t lineNumber = 1; !rest.empty(); ++lineNumber) {
        std::size_t end = rest.find('\n');
        bool complete = end != std::string_view::npos;
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(complete ? end + 1 : rest.size());
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on Windows
        if (line.empty()) continue;

        auto bad = [&](std::string_view why) {
            Log::warning("preferences file " + path.string() + " line " +
                         std::to_string(lineNumber) + ": " + std::string(why) +
                         ", line skipped: " + excerpt(line));
        };
        // Skipped even if it would parse: "int", "score", "12" without a line end may be the start
        // of 120.
        if (!complete) {
            bad("cut off (no line end)");
            continue;
        }
        std::size_t tab1 = line.find('\t');
        // Without a first tab, tab2 becomes npos as well, so the test below covers both. Searching
        // from npos + 1 would wrap round to the start of the line.
        std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // A third tab means damage, since escapeKey never leaves a raw one in a key and numbers
        // hold none.
        if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
            bad("expected kind, key and value separated by tabs");
            continue;
        }
        std::string_view kind = line.substr(0, tab1);
        std::optional<std::string> key = unescapeKey(line.substr(tab1 + 1, tab2 - tab1 - 1));
        std::string_view value = line.substr(tab2 + 1);
        if (kind != "int" && kind != "float") {
            bad("unknown kind (not int or float)");
        } else if (!key) {
            bad("bad key");
        } else if (kind == "int") {
            if (auto number = parseNumber<std::int32_t>(value)) {
                // When a key appears twice for the same kind, the later line wins.
                ints_[*key] = *number;
            } else {
                bad("bad int value");
            }
        } else {
            if (auto number = parseNumber<float>(value)) {
                floats_[*key] = *number;
            } else {
                bad("bad float value");
            }
        }
    }
    return true;
}

std::int32_t PrefStore::getInt(std::string_view key) const {
    // The map's std::less<> compares string_view with string directly, so a lookup builds no
    // temporary string.
    auto found = ints_.find(key);
    return found == ints_.end() ? 0 : found->second;
}

void PrefStore::setInt(std::string_view key, std::int32_t value) {
    auto found = ints_.find(key);
    if (found == ints_.end()) {
        // A new key counts as a change even when its value is 0, although getInt() read 0 before
        // as well.
        ints_.emplace(std::string(key), value);
    } else if (found->second != value) {
        found->second = value;
    } else {
        return;
    }
    changed_ = true;
}

float PrefStore::getFloat(std::string_view key) const {
    auto found = floats_.find(key);
    return found == floats_.end() ? 0.0f : found->second;
}

void PrefStore::setFloat(std::string_view key, float value) {
    auto found = floats_.find(key);
    if (found == floats_.end()) {
        // Comparing bits tells 0.0f from -0.0f, which == calls equal. It also lets a stored nan
        // match itself; with != it would count as a change on each call and cause needless writes.
        floats_.emplace(std::string(key), value);
    } else if (std::bit_cast<std::uint32_t>(found->second) != std::bit_cast<std::uint32_t>(value)) {
        found->second = value;
    } else {
        return;
    }
    changed_ = true;
}

// Neither path_ nor unreadable_ is touched, so clearing does not lift the ban on writing over a
// file that could not be read.
void PrefStore::clear() {
    if (ints_.empty() && floats_.empty()) return;
    ints_.clear();
    floats_.clear();
    changed_ = true;
}

std::optional<std::string> PrefStore::flushIfChanged() {
    if (!changed_ || path_.empty()) return std::nullopt;

    std::optional<std::string> error;
    // This path makes an error without touching the disk. changed_ stays set, so each later call
    // returns the same text, but it is logged only once.
    if (unreadable_) {
        error = "not writing preferences to " + path_.string() +
                ": the file could not be read, and writing it would lose what it holds";
    } else {
        std::string content;
        // The maps iterate in key order, so equal contents give the same bytes whatever the order
        // of the set calls; ints come before floats.
        for (const auto& [key, value] : ints_) {
            content += "int\t" + escapeKey(key) + "\t" + formatNumber(value) + "\n";
        }
        for (const auto& [key, value] : floats_) {
            content += "float\t" + escapeKey(key) + "\t" + formatNumber(value) + "\n";
        }
        error = writeFileAtomic(path_, content);
    }
    if (!error) {
        changed_ = false;
        // Forgetting the text after a success means that the same failure, if it comes back, is
        // logged again.
        lastLoggedError_.clear();
        return std::nullopt;
    }
    if (*error != lastLoggedError_) {
        Log::error("preferences: " + *error);
        lastLoggedError_ = *error;
    }
    return error;
}

}  // namespace dusk
