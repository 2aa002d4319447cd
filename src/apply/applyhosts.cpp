/*
 * Replaces a HOSTS file, or completes a replacement that was cut short, for a caller without
 * rights of its own on it. The new text is read from a descriptor in bounded chunks before it is
 * handed on. Both write paths keep one order: check the target, take the lock, finish an
 * interrupted write, and only then replace or report. The lock is held until the function returns,
 * so recovery and replacement happen under a single hold.
 */
#include "apply/applyhosts.h"

#include "hosts/hostsfile.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

Result readHostsText(int fd, std::string& text, std::size_t limit) {
    text.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return Result::success();
        if (n < 0) {
            // A signal came before any data did, so nothing is lost by reading again.
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                // A non-blocking descriptor handed down by the caller: wait for it instead.
                pollfd ready{fd, POLLIN, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            return Result::failure(std::string("cannot read the new text: ") + std::strerror(errno),
                                   Result::Kind::BadInput);
        }
        const auto size = static_cast<std::size_t>(n);
        if (std::memchr(buffer, '\0', size))
            return Result::refused("the new text holds a NUL byte, which no HOSTS file has",
                                   Result::Kind::BadInput);
        // Tested before the append, so text never grows past the limit: at 64 MB, 67108864 bytes
        // pass and one more is refused. After a refusal text still holds the earlier chunks.
        if (text.size() + size > limit)
            return Result::refused("the new text is larger than " + std::to_string(limit >> 20) +
                                       " MB",
                                   Result::Kind::BadInput);
        text.append(buffer, size);
    }
}

Result checkTarget(const fs::path& hostsFile) {
    const std::string shown = hostsFile.string();
    struct stat st {};
    // lstat examines the name itself instead of what it points to. A link owned by root passes and
    // is followed below; a missing file passes too.
    if (::lstat(hostsFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != 0)
        return Result::refused(shown + " is a symbolic link owned by another user than root");
    // The weak form accepts a path whose last part does not exist, which a first write needs.
    std::error_code ec;
    // The place the write ends up in, with root's links followed (the writer keeps them).
    fs::path real = fs::weakly_canonical(hostsFile, ec);
    if (ec)
        return Result::refused("cannot find " + shown + ": " + ec.message());
    if (::stat(real.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return Result::refused(shown + " is not a regular file");
    } else if (errno != ENOENT) {
        return Result::refused("cannot find " + shown + ": " + std::strerror(errno));
    }
    // Taken from the resolved path: if /etc/hosts links to /data/hosts, it is /data that must
    // pass.
    const fs::path dir = real.parent_path();
    if (::stat(dir.c_str(), &st) != 0)
        return Result::refused("cannot find " + dir.string() + ": " + std::strerror(errno));
    // Whoever may change the directory could swap the file between the writer's steps.
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return Result::refused(dir.string() + " belongs to another user than root");
    // Mode 0775 is refused, but 1777 passes: the sticky bit keeps users from renaming or removing
    // files that are not theirs.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return Result::refused("other users may write to " + dir.string());
    return Result::success();
}

Result applyHostsText(const fs::path& etcDir, const std::string& text, bool takeBackup,
                      const std::optional<ContentHash>& basedOn) {
    HostsFile file(etcDir);
    const fs::path target = *file.path();
    // Before the lock: that opens the file for writing, which only a regular file may be.
    if (auto checked = checkTarget(target); !checked.ok)
        return checked;
    const auto held = file.holdLock();
    if (!held.ok())
        return held.result();
    const auto finished = file.finishInterruptedWrite();
    if (finished.found && !finished.result.ok)
        return finished.result;
    // Put before the outcome of the replacement, so the caller learns of the recovery even when
    // its own change then fails.
    const std::string first =
        finished.found ? "finished a write of " + target.string() + " that was cut short; " : "";
    const auto written = file.replaceHostsText(FileText::of(text), takeBackup, basedOn);
    if (written.kind == Result::Kind::ChangedOnDisk)
        return written.within(first + "refused: ");
    if (!written.ok)
        return written.within(first);
    return Result::success(first + "replaced " + target.string() + " (" +
                           std::to_string(text.size()) + " bytes)");
}

Result finishInterruptedHostsWrite(const fs::path& etcDir) {
    HostsFile file(etcDir);
    const fs::path target = *file.path();
    if (auto checked = checkTarget(target); !checked.ok)
        return checked;
    const auto held = file.holdLock();
    if (!held.ok())
        return held.result();
    const auto finished = file.finishInterruptedWrite();
    if (!finished.found) {
        // A journal that is not to be trusted.
        if (!finished.result.ok)
            return Result::refused(finished.result.message);
        return Result::success("no write of " + target.string() + " to finish");
    }
    // A journal was found but could not be completed: the result keeps its own kind, while the
    // case above becomes a refusal.
    if (!finished.result.ok)
        return finished.result;
    return Result::success("finished the write of " + target.string() + " that was cut short");
}
