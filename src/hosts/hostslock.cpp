#include "hosts/hostslock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// F_OFD_SETLK: a write lock on the whole file, or why not (EAGAIN while another holds it).
bool lockWhole(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` (by replaceFile's rule for links) still names the file open as `fd`.
bool stillNamed(const fs::path& path, int fd) {
    WriteTarget now;
    if (!openWriteTarget(path, O_PATH, now).ok || now.missing)
        return false;
    struct stat named {
    }, locked{};
    const bool same =
        ::fstat(now.fd, &named) == 0 && ::fstat(fd, &locked) == 0 && sameFile(named, locked);
    ::close(now.fd);
    return same;
}

void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

HostsLock::HostsLock(HostsLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_next(std::exchange(other.m_next, -1)) {}

HostsLock& HostsLock::operator=(HostsLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_next = std::exchange(other.m_next, -1);
    }
    return *this;
}

HostsLock::~HostsLock() {
    release();
}

void HostsLock::release() {
    // The lock goes with the open file description's last descriptor: this one (the lock's
    // descriptors are close-on-exec, so no program started meanwhile keeps it).
    closeIfOpen(m_fd);
    closeIfOpen(m_next);
}

Result HostsLock::take(const fs::path& path, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    release();
    const auto deadline = Clock::now() + wait;
    // Short naps that grow a little: a write takes milliseconds, and waiting for a signal
    // instead (F_OFD_SETLKW) could not be bounded without one.
    auto nap = std::chrono::milliseconds(1);
    for (;;) {
        WriteTarget target;
        // Non-blocking, so that a pipe put in the file's place cannot stall the open.
        if (auto opened = openWriteTarget(path, O_RDWR | O_NONBLOCK, target); !opened.ok)
            return opened;
        if (target.missing)
            return Result::success();
        int fd = target.fd;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int why = errno;
            ::close(fd);
            return S_ISREG(st.st_mode) ? Result::fromErrno(why, "write", target.shown)
                                       : Result::failure("cannot write " + target.shown.string() +
                                                         ": not a regular file");
        }
        bool locked = lockWhole(fd);
        int why = locked ? 0 : errno;
        while (!locked && (why == EAGAIN || why == EACCES) && Clock::now() < deadline &&
               stillNamed(path, fd)) {
            std::this_thread::sleep_for(std::min<Clock::duration>(nap, deadline - Clock::now()));
            nap = std::min(nap * 2, std::chrono::milliseconds(16));
            locked = lockWhole(fd);
            why = locked ? 0 : errno;
        }
        // A lock on a file that another writer has meanwhile renamed away keeps nobody out.
        if (locked && stillNamed(path, fd)) {
            m_fd = fd;
            return Result::success();
        }
        ::close(fd);
        if (!locked && why != EAGAIN && why != EACCES)
            return Result::fromErrno(why, "lock", target.shown);
        if (Clock::now() >= deadline)
            return Result::locked(target.shown);
    }
}

Result HostsLock::prepareMove(int newFile) {
    closeIfOpen(m_next);
    struct stat next {
    }, locked{};
    if (::fstat(newFile, &next) != 0)
        return Result::fromErrno(errno, "lock", "the new file");
    if (m_fd >= 0 && ::fstat(m_fd, &locked) == 0 && sameFile(next, locked))
        return Result::success();
    // A descriptor of our own: the writer closes its own once the file is written.
    m_next = ::fcntl(newFile, F_DUPFD_CLOEXEC, 0);
    if (m_next < 0 || !lockWhole(m_next)) {
        const int why = errno;
        closeIfOpen(m_next);
        return Result::fromErrno(why, "lock", "the new file");
    }
    return Result::success();
}

void HostsLock::finishMove(bool moved) {
    if (m_next < 0)
        return;
    if (moved) {
        closeIfOpen(m_fd);
        m_fd = std::exchange(m_next, -1);
    } else {
        closeIfOpen(m_next);
    }
}
