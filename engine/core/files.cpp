// Whole-file reads and atomic whole-file writes on POSIX: temporary file, fsync, rename,
// fsync of the folder, so a crash or a failing disk never leaves a half-written file.
#include "engine/core/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/core/log.h"

namespace dusk {
namespace {

std::mutex hookMutex;
std::function<bool(WriteStep)> faultHook;
int faultError = EIO;

// True when the test hook wants `step` to fail.
bool injected(WriteStep step) {
    std::function<bool(WriteStep)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = faultHook;
    }
    return hook && hook(step);
}

const char* stepName(WriteStep step) {
    switch (step) {
        case WriteStep::CheckTarget:
            return "checking the file it replaces";
        case WriteStep::CreateTemp:
            return "creating the temporary file";
        case WriteStep::Write:
            return "writing the temporary file";
        case WriteStep::SyncFile:
            return "syncing the temporary file";
        case WriteStep::Rename:
            return "renaming the temporary file over it";
        case WriteStep::SyncFolder:
            return "syncing the folder";
    }
    return "?";
}

// The error number of the failed call: errno, or the injected one.
int errorOf(bool wasInjected) {
    if (!wasInjected) return errno;
    std::lock_guard lock(hookMutex);
    return faultError;
}

// The message for a failed step; fills in `detail` when the caller asked for it.
std::string failure(const std::filesystem::path& path, WriteStep step, bool wasInjected,
                    WriteFailure* detail) {
    const int error = errorOf(wasInjected);
    if (detail) *detail = {step, error};
    const std::string reason =
        std::string(std::strerror(error)) + (wasInjected ? ", an injected fault" : "");
    if (step == WriteStep::SyncFolder) {
        return "wrote " + path.string() + " but " + stepName(step) + " failed (" + reason +
               "), so the new content may not survive a power cut";
    }
    return "could not write " + path.string() + ": " + stepName(step) + " failed (" + reason + ")";
}

int syncRetrying(int fd) {
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// Writes all of `data` in pieces of at most 64 KiB, resuming after short writes and signals.
// The fault hook is asked before each piece, so a test can fail any one of them.
bool writeAll(int fd, std::string_view data, bool& wasInjected) {
    constexpr std::size_t kPiece = std::size_t(64) << 10;
    wasInjected = false;
    while (!data.empty()) {
        if (injected(WriteStep::Write)) {
            wasInjected = true;
            return false;
        }
        ssize_t n = ::write(fd, data.data(), std::min(data.size(), kPiece));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// What kind of thing a non-regular file is, for the messages.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// Where a write of `path` lands: `path` itself, or the end of the chain of symbolic links
// that starts there (a relative link read from its own folder), so the link stays a link
// and its target gets the new content. Folders on the way are the kernel's business.
// False with errno set when the chain does not end (ELOOP) or a link can not be read.
bool followLinks(std::filesystem::path& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
        if (!S_ISLNK(info.st_mode)) return true;
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

void setWriteFaultHook(std::function<bool(WriteStep)> hook, int error) {
    std::lock_guard lock(hookMutex);
    faultHook = std::move(hook);
    faultError = error != 0 ? error : EIO;
}

std::optional<std::string> writeFileAtomic(const std::filesystem::path& path,
                                           std::string_view content, WriteFailure* detail) {
    static std::atomic<unsigned long> counter{0};

    // Each failure below keeps errno from the failed call until failure() reads it.
    std::filesystem::path target = path;
    bool hit = injected(WriteStep::CheckTarget);
    if (hit || !followLinks(target)) return failure(path, WriteStep::CheckTarget, hit, detail);
    // What is there is replaced only when it is a regular file its owner may write: a
    // folder, device or FIFO in its place is no file of ours, and a file made read-only was
    // made so on purpose. Either is left as it is.
    struct stat old {};
    const bool replacing = ::lstat(target.c_str(), &old) == 0;
    if (replacing && (!S_ISREG(old.st_mode) || !(old.st_mode & S_IWUSR))) {
        const bool readOnly = S_ISREG(old.st_mode);
        if (detail) *detail = {WriteStep::CheckTarget, readOnly ? EACCES : EINVAL};
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(old.st_mode & 07777));
        return "left " + path.string() +
               (target != path ? " (a link to " + target.string() + ")" : std::string()) +
               " as it is: " +
               (readOnly ? std::string("it is read-only (mode ") + mode + ")"
                         : std::string("it is ") + kindOf(old.st_mode) + ", not a regular file");
    }

    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::filesystem::path temp =
        folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                  std::to_string(counter.fetch_add(1)));

    // A new file is readable by all and written by its owner (as the umask allows); a
    // rewritten one keeps the permissions, and for root the owner, the old one had.
    hit = injected(WriteStep::CreateTemp);
    int fd = hit ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return failure(path, WriteStep::CreateTemp, hit, detail);
    if (replacing) {
        ::fchmod(fd, old.st_mode & 0777);
        if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // The new file stays root's; it can still be read and replaced by root.
        }
    }

    auto abandon = [&](WriteStep step, bool wasInjected) {
        std::string message = failure(path, step, wasInjected, detail);
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return message;
    };

    // An empty file is still one write step, so every save has one to fail.
    hit = content.empty() && injected(WriteStep::Write);
    if (hit || !writeAll(fd, content, hit)) return abandon(WriteStep::Write, hit);

    hit = injected(WriteStep::SyncFile);
    if (hit || syncRetrying(fd) != 0) return abandon(WriteStep::SyncFile, hit);
    // close() can report a deferred write error (network file systems do).
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) return abandon(WriteStep::SyncFile, false);

    hit = injected(WriteStep::Rename);
    if (hit || ::rename(temp.c_str(), target.c_str()) != 0) return abandon(WriteStep::Rename, hit);

    // From here the new content is in place; a failure only means the rename may not
    // survive a power cut, so the caller hears of it but there is nothing to undo.
    hit = injected(WriteStep::SyncFolder);
    int folderFd = hit ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return failure(path, WriteStep::SyncFolder, hit, detail);
    int synced = syncRetrying(folderFd);
    std::optional<std::string> result;
    if (synced != 0) result = failure(path, WriteStep::SyncFolder, false, detail);
    ::close(folderFd);
    return result;
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error,
                                    std::uintmax_t maxBytes, ReadFailure* why) {
    if (why) *why = ReadFailure::None;
    auto fail = [&]() -> std::optional<std::string> {
        if (error) *error = "could not read " + path.string() + ": " + std::strerror(errno);
        if (why) *why = ReadFailure::Unreadable;
        return std::nullopt;
    };
    // `size` is 0 when the file turned out too large while it was read.
    auto tooLarge = [&](std::uintmax_t size) -> std::optional<std::string> {
        if (error)
            *error = path.string() + " holds " +
                     (size ? std::to_string(size) : "more than " + std::to_string(maxBytes)) +
                     " bytes, more than a real file of its kind (at most " +
                     std::to_string(maxBytes) + "): it is damaged";
        if (why) *why = ReadFailure::TooLarge;
        return std::nullopt;
    };
    // Non-blocking, so a FIFO without a writer can not hold the game up in open(); what is
    // no regular file (a FIFO, a device, a folder) is told about and not read at all.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail();
    std::string content;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return fail();
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = "could not read " + path.string() + ": it is " + kindOf(info.st_mode) +
                     ", not a regular file, and is left alone";
        if (why) *why = ReadFailure::Unreadable;
        return std::nullopt;
    }
    if (info.st_size > 0) {
        const auto size = static_cast<std::uintmax_t>(info.st_size);
        if (size > maxBytes) {
            ::close(fd);
            return tooLarge(size);
        }
        content.reserve(static_cast<std::size_t>(size));
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            errno = saved;
            return fail();
        }
        if (n == 0) break;
        // A file that grows while it is read, or a device, is held to the same limit.
        if (static_cast<std::uintmax_t>(n) > maxBytes - content.size()) {
            ::close(fd);
            return tooLarge(0);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

namespace {

// The writer's process id when `name` is ".NAME.tmp-PID-N", else 0.
long tempFileOwner(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return 0;
    const std::size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || mark < 2) return 0;
    const std::string tail = name.substr(mark + 5);
    const std::size_t dash = tail.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == tail.size()) return 0;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (i != dash && (tail[i] < '0' || tail[i] > '9')) return 0;
    if (dash > 9) return 0;
    return std::stol(tail.substr(0, dash));
}

}  // namespace

int removeStaleTempFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) return 0;
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const long pid = tempFileOwner(it->path().filename().string());
        if (pid <= 0) continue;
        std::error_code statError;
        if (!it->is_regular_file(statError)) continue;
        // A live writer's file is its work in progress, unless it has sat there for an hour
        // (the process id then belongs to someone else).
        const bool writerGone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        const auto written = it->last_write_time(statError);
        const bool old = !statError && now - written > std::chrono::hours(1);
        if (!writerGone && !old) continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) {
            ++removed;
        } else if (removeError) {
            Log::warning("Can not remove the stale temporary file " + it->path().string() + ": " +
                         removeError.message());
        }
    }
    if (removed > 0)
        Log::info("Removed " + std::to_string(removed) + " stale temporary file" +
                  (removed == 1 ? "" : "s") + " from " + folder.string());
    return removed;
}

}  // namespace dusk
