// File access for everything the game writes or reads back: whole-file reads, and one
// atomic write that leaves either the complete old or the complete new file on any failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dusk {

// The steps of an atomic write, in order; a test hook can make any of them fail.
// CheckTarget follows a symbolic link to the file it names and refuses to replace what is
// not a regular file, or a file without its owner's write permission.
enum class WriteStep { CheckTarget, CreateTemp, Write, SyncFile, Rename, SyncFolder };

// Which step of a write failed and the system's error number (for an injected fault, the one
// the hook was installed with), so a caller can tell a full disk from a read-only folder.
struct WriteFailure {
    WriteStep step = WriteStep::CreateTemp;
    int error = 0;
};

// Writes `content` to a temporary file in the folder of `path`, fsyncs it, renames it over
// `path` and fsyncs the folder. When `path` is a symbolic link the link's target is written
// (the temporary file beside it), so the link stays. A rewritten file keeps its mode; a new
// one is made with mode 0644 (less the umask). A folder, device or FIFO at `path`, or a file
// without its owner's write permission, is left as it is and the write fails. Returns nullopt on
// success, otherwise a message naming the path and the failed step; the old file is then untouched
// and the temporary file removed. The one exception is SyncFolder, which comes after the rename:
// the complete new file is then already in place, and the message says only that it may not survive
// a power cut. `failure`, when given, is filled in on failure.
std::optional<std::string> writeFileAtomic(const std::filesystem::path& path,
                                           std::string_view content,
                                           WriteFailure* failure = nullptr);

// Why a read gave nothing.
enum class ReadFailure { None, Unreadable, TooLarge };

// No real file of the player's data comes near these; a bigger one is damage, refused
// before it is read.
inline constexpr std::uintmax_t kMaxSaveFileBytes = std::uintmax_t(1) << 20;
inline constexpr std::uintmax_t kMaxPrefsFileBytes = std::uintmax_t(4) << 20;
inline constexpr std::uintmax_t kNoSizeLimit = ~std::uintmax_t(0);

// Reads the whole file. nullopt with `error` set (naming the path) when it can't be read,
// is no regular file (or link to one: a FIFO, a device, a folder is not read, and opening
// it does not block) or holds more than `maxBytes`; `why` (when given) tells damage
// (TooLarge) from the rest.
std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error = nullptr,
                                    std::uintmax_t maxBytes = kNoSizeLimit,
                                    ReadFailure* why = nullptr);

// Removes what writers killed mid-write left in `folder`: files named like the temporary
// files of writeFileAtomic (".NAME.tmp-PID-N") whose process is gone, or that are older
// than an hour. Returns how many went; each removal that fails is logged.
int removeStaleTempFiles(const std::filesystem::path& folder);

// Test hook: called before each step (Write before each piece of at most 64 KiB written);
// returning true makes that step fail as if the system call had failed with `error` (EIO
// unless given: ENOSPC stands for a full disk, EROFS for a read-only folder). An empty
// function (the default) injects nothing.
void setWriteFaultHook(std::function<bool(WriteStep)> hook, int error = 0);

}  // namespace dusk
