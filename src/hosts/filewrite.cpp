#include "hosts/filewrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>

namespace fs = std::filesystem;

namespace {

// Closes a descriptor at the end of a scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int descriptor)
        : fd(descriptor) {}
    Fd(Fd&& other) noexcept
        : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    explicit operator bool() const { return fd >= 0; }
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeAllAt(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Writes the pieces of `text` through one reused buffer, in writes of about its size: many
// small pieces cost one system call per buffer, and no piece is ever copied into a string the
// size of the file. With `at`, writes go to that offset onwards (pwrite); `written` is the total.
bool writeText(int fd, const FileText& text, std::optional<off_t> at, std::size_t& written) {
    constexpr std::size_t kBuffer = std::size_t(256) << 10;
    thread_local std::string buffer;
    buffer.clear();
    buffer.reserve(kBuffer);
    written = 0;
    bool ok = true;
    auto flush = [&](std::string_view data) {
        if (at) {
            ok = writeAllAt(fd, data, *at + static_cast<off_t>(written));
        } else {
            ok = writeAll(fd, data);
        }
        written += ok ? data.size() : 0;
        return ok;
    };
    const bool produced = text.produce([&](std::string_view piece) {
        // A piece of a good size goes out as it is, without a copy.
        if (buffer.size() + piece.size() > kBuffer || piece.size() >= kBuffer / 8) {
            if (!buffer.empty() && !flush(buffer))
                return false;
            buffer.clear();
            if (piece.size() >= kBuffer / 8)
                return flush(piece);
        }
        buffer.append(piece);
        return true;
    });
    if (ok && produced && !buffer.empty())
        flush(buffer);
    if (buffer.capacity() > 4 * kBuffer)
        std::string().swap(buffer); // one huge piece does not stay with the thread
    return ok && produced;
}

// Root's links are as trusted as the program's own; anybody else's could point a write of
// root's at any file.
bool trustedLinkOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

std::optional<std::string> readLinkAt(int dir, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(dir, name, target.data(), target.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::deque<std::string> namesOf(const fs::path& path) {
    std::deque<std::string> names;
    for (const auto& part : path.relative_path())
        names.push_back(part.string());
    return names;
}

// The directory of the file to write, held open, and the file's name in it. Everything after
// the walk works relative to the directory, so what was checked is what gets written.
struct Location {
    Fd dir; // O_PATH
    std::string name;
    fs::path shown; // the file's path with the links followed, for messages
};

// Walks `path` one name at a time without letting the kernel follow links: a link is followed
// only when its owner is trusted. Without `followLast`, a link at the last name is the file
// itself. `action` ("write", "read") is for messages.
std::variant<Location, Result> locate(const fs::path& path, const char* action = "write",
                                      bool followLast = true) {
    std::deque<std::string> names = namesOf(path);
    fs::path shown = path.is_absolute() ? fs::path("/") : fs::path();
    Fd dir{::open(path.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (!dir)
        return Result::fromErrno(errno, action, path);
    int hops = 0;
    while (!names.empty()) {
        std::string name = std::move(names.front());
        names.pop_front();
        const bool last = names.empty();
        if (name.empty() || name == ".") {
            if (last) // "dir/" or "dir/.": no file name
                return Result::fromErrno(EISDIR, action, shown);
            continue;
        }
        struct stat st {};
        if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last)
                return Location{std::move(dir), name, shown / name};
            return Result::fromErrno(errno, action, shown / name);
        }
        if (S_ISLNK(st.st_mode) && !(last && !followLast)) {
            if (!trustedLinkOwner(st.st_uid))
                return Result::refused((shown / name).string() +
                                       " is a symbolic link owned by another user");
            const auto target = readLinkAt(dir.fd, name.c_str());
            if (++hops > 40 || !target)
                return Result::fromErrno(target ? ELOOP : errno, action, shown / name);
            const fs::path to(*target);
            auto more = namesOf(to);
            if (to.is_absolute()) {
                dir = Fd{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
                shown = "/";
                if (!dir)
                    return Result::fromErrno(errno, action, path);
            }
            if (more.empty())
                more.push_back("."); // a link to "/" names a directory
            names.insert(names.begin(), more.begin(), more.end());
            continue;
        }
        if (last)
            return Location{std::move(dir), name, shown / name};
        // A link put here since the check above makes this fail instead of being followed.
        Fd next{::openat(dir.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!next && (errno == ENOTDIR || errno == ELOOP) && S_ISDIR(st.st_mode))
            return Result::refused((shown / name).string() + " was replaced meanwhile");
        if (!next)
            return Result::fromErrno(errno, action, shown / name);
        dir = std::move(next);
        shown = name == ".." && shown.has_filename() ? shown.parent_path() : shown / name;
    }
    return Result::fromErrno(EISDIR, action, path);
}

fs::path directoryShown(const Location& where) {
    return where.shown.has_parent_path() ? where.shown.parent_path() : fs::path(".");
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool othersMayWrite(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whoever may change the directory could swap the file between the writer's steps: it must
// belong to root or the writer, and nobody else may write to it unless the sticky bit keeps
// them off files that are not theirs. `dir` receives what it is.
Result checkDirectory(const Location& where, struct stat& dir, const char* action) {
    if (::fstat(where.dir.fd, &dir) != 0)
        return Result::fromErrno(errno, action, where.shown);
    if (!trustedLinkOwner(dir.st_uid))
        return Result::refused("the directory " + directoryShown(where).string() +
                               " belongs to another user");
    if (othersMayWrite(dir) && (dir.st_mode & S_ISVTX) == 0)
        return Result::refused("other users may write to the directory " +
                               directoryShown(where).string());
    return Result::success();
}

// The file at `where` as it is now, its name not followed: `file` an O_PATH descriptor of it
// (none when nothing is there) and `st` what it is. Only a regular file passes, and in a
// directory that others may write to (sticky) only one of root's or the writer's. A link here
// was put in the place of the file that locate() found.
Result checkFile(const Location& where, const struct stat& dir, Fd& file, struct stat& st,
                 const char* action) {
    file = Fd{::openat(where.dir.fd, where.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    if (!file)
        return errno == ENOENT ? Result::success() : Result::fromErrno(errno, action, where.shown);
    if (::fstat(file.fd, &st) != 0)
        return Result::fromErrno(errno, action, where.shown);
    if (S_ISLNK(st.st_mode))
        return Result::refused(where.shown.string() + " was replaced by a symbolic link meanwhile");
    if (S_ISDIR(st.st_mode))
        return Result::fromErrno(EISDIR, action, where.shown);
    if (!S_ISREG(st.st_mode))
        return Result::failure("cannot " + std::string(action) + " " + where.shown.string() +
                               ": not a regular file");
    if (othersMayWrite(dir) && !trustedLinkOwner(st.st_uid))
        return Result::refused(where.shown.string() +
                               " belongs to another user, and others may write to its directory");
    return Result::success();
}

// Opens the file that checkFile checked (`checked`) with `flags`, never following a link, and
// makes sure that it is still that file.
Result openChecked(const Location& where, const struct stat& checked, int flags, Fd& out,
                   const char* action) {
    out = Fd{::openat(where.dir.fd, where.name.c_str(),
                      flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat st {};
    if (!out || ::fstat(out.fd, &st) != 0) {
        const int why = errno;
        out.reset();
        return why == ELOOP ? Result::refused(where.shown.string() +
                                              " was replaced by a symbolic link meanwhile")
                            : Result::fromErrno(why, action, where.shown);
    }
    if (!sameFile(st, checked)) {
        out.reset();
        return Result::refused(where.shown.string() + " was replaced by another file meanwhile");
    }
    // Non-blocking only for the open: a pipe put in the file's place could not stall it.
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl(out.fd, F_SETFL, ::fcntl(out.fd, F_GETFL) & ~O_NONBLOCK);
    return Result::success();
}

// Why a file of the program's own must not be used, by what its directory and (when there is
// one) the file itself are.
std::optional<std::string> ownFileProblem(const struct stat& dir, const struct stat* file) {
    if (!trustedLinkOwner(dir.st_uid))
        return "its directory belongs to another user";
    if (othersMayWrite(dir))
        return "other users may write to its directory";
    if (!file)
        return std::nullopt;
    if (S_ISLNK(file->st_mode))
        return "it is a symbolic link";
    if (file->st_uid != ::geteuid())
        return "it belongs to another user";
    if (!S_ISREG(file->st_mode))
        return "it is not a regular file";
    // The program's own group is the user's (private) group.
    if ((file->st_mode & S_IWOTH) != 0 ||
        ((file->st_mode & S_IWGRP) != 0 && file->st_gid != ::getegid()))
        return "other users may write to it";
    return std::nullopt;
}

// The file size limit of this process (ulimit -f), when it has one.
std::optional<std::size_t> fileSizeLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return "." + target + ".hk" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// The directory takes no new files at all, so the file can only be written where it is. Any
// other failure (disk full, too many open files) would only be made worse by that.
bool cannotCreateHere(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

enum class Atomic { Done, Impossible, Failed, NoNamelessFiles };

// The attributes the new version of the file gets; `mustKeep` when they are the old file's,
// which a replacement has to keep.
struct Wanted {
    mode_t mode = 0666;
    bool setMode = false;
    std::optional<std::pair<uid_t, gid_t>> owner;
    bool mustKeep = false;
};

Wanted wantedAttributes(const struct stat* old, const ReplaceOptions& options) {
    Wanted wanted;
    if (old && !(options.replaceAttributes && options.newFile)) {
        wanted.mode = old->st_mode & 07777;
        wanted.setMode = true;
        wanted.owner = std::pair{old->st_uid, old->st_gid};
        wanted.mustKeep = true;
    } else if (options.newFile) {
        wanted.mode = options.newFile->mode & 0777;
        wanted.setMode = true;
        wanted.owner = std::pair{options.newFile->uid, options.newFile->gid};
    }
    return wanted;
}

// Gives a file just created its owner and permission bits. Errno when one that had to be kept
// could not be; a new file's owner is given only where the writer may.
int applyAttributes(int fd, const Wanted& wanted) {
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return errno;
    if (wanted.owner &&
        (mine.st_uid != wanted.owner->first || mine.st_gid != wanted.owner->second) &&
        ::fchown(fd, wanted.owner->first, wanted.owner->second) != 0 && wanted.mustKeep)
        return errno;
    // After the owner: a change of owner clears the set-user-ID bits.
    if (wanted.setMode && ::fchmod(fd, wanted.mode) != 0 && wanted.mustKeep)
        return errno;
    return 0;
}

// What the write replaces: the file that checkFile checked (an O_PATH descriptor and what it
// was), or nothing when there was none.
struct Checked {
    int fd = -1;
    const struct stat* st = nullptr;
};

// Puts the file named `temp` in the place of where.name, provided that place still holds the
// file that was checked (or still nothing): 0, or errno; ESTALE when the place changed. The
// files are swapped in one step and what came out is compared, so that nothing that took the
// name in between is ever replaced; where the file system cannot swap, the check comes just
// before the rename.
int putInPlace(const Location& where, const std::string& temp, const Checked& checked) {
    const int dir = where.dir.fd;
    const char* name = where.name.c_str();
    if (!checked.st) {
        if (::renameat2(dir, temp.c_str(), dir, name, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno == EEXIST ? ESTALE : errno;
        struct stat now {};
        if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0)
            return ESTALE;
    } else {
        if (::renameat2(dir, temp.c_str(), dir, name, RENAME_EXCHANGE) == 0) {
            struct stat out {};
            if (::fstatat(dir, temp.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(out, *checked.st)) {
                ::unlinkat(dir, temp.c_str(), 0);
                return 0;
            }
            // Whatever took the name goes back there; the new file is left under `temp`.
            ::renameat2(dir, temp.c_str(), dir, name, RENAME_EXCHANGE);
            return ESTALE;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        struct stat now {};
        if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, *checked.st))
            return ESTALE;
    }
    return ::renameat(dir, temp.c_str(), dir, name) == 0 ? 0 : errno;
}

// Writes `data` to a new file in the target's directory and renames it over the target. A
// nameless file (O_TMPFILE) gets a name only once it is complete, just before the rename, so
// that a write cut short leaves nothing behind; without `nameless` it has a name throughout.
// `failure` says why when the result is not Done.
Atomic writeAtomically(const Location& where, const Checked& checked, const FileText& text,
                       const ReplaceOptions& options, bool nameless, Result& failure) {
    if (checked.st) {
        struct stat dir {};
        // A file mounted over (a container's /etc/hosts) cannot be renamed over; a bind mount
        // from the same file system shows only as the root of a mount.
        struct statx mount {};
        if (::fstat(where.dir.fd, &dir) != 0 || dir.st_dev != checked.st->st_dev ||
            (::statx(checked.fd, "", AT_EMPTY_PATH, 0, &mount) == 0 &&
             (mount.stx_attributes_mask & mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0))
            return Atomic::Impossible;
    }
    // The attributes of the file that was checked, never of what a name shows later.
    const Wanted wanted = wantedAttributes(checked.st, options);

    std::string temp;
    Fd out;
    if (nameless) {
        out = Fd{::openat(where.dir.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, wanted.mode & 0777)};
        if (!out && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
            return Atomic::NoNamelessFiles;
    } else {
        for (int attempt = 0; attempt < 100 && !out; ++attempt) {
            temp = temporaryName(where.name);
            out = Fd{::openat(where.dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              wanted.mode & 0777)};
            if (!out && errno != EEXIST)
                break;
        }
    }
    if (!out) {
        const int why = errno;
        failure = Result::fromErrno(why, "create a file in", directoryShown(where));
        return cannotCreateHere(why) ? Atomic::Impossible : Atomic::Failed;
    }
    auto fail = [&](int why, Atomic result) {
        failure = Result::fromErrno(why, "write", where.shown);
        if (!temp.empty())
            ::unlinkat(where.dir.fd, temp.c_str(), 0);
        return result;
    };
    if (const int why = applyAttributes(out.fd, wanted))
        return fail(why, why == EPERM ? Atomic::Impossible : Atomic::Failed);
    std::size_t written = 0;
    errno = 0;
    if (!writeText(out.fd, text, std::nullopt, written) || ::fsync(out.fd) != 0)
        return fail(errno ? errno : EIO, Atomic::Failed);

    if (nameless) {
        // A link cannot replace a name, so the complete file gets a fresh name first.
        const std::string self = "/proc/self/fd/" + std::to_string(out.fd);
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            const std::string name = temporaryName(where.name);
            // Without /proc, root can link the descriptor itself.
            linked = ::linkat(AT_FDCWD, self.c_str(), where.dir.fd, name.c_str(),
                              AT_SYMLINK_FOLLOW) == 0 ||
                     (errno != EEXIST &&
                      ::linkat(out.fd, "", where.dir.fd, name.c_str(), AT_EMPTY_PATH) == 0);
            if (linked)
                temp = name;
            else if (errno != EEXIST)
                break;
        }
        if (!linked)
            return Atomic::NoNamelessFiles;
    }
    // The last word before the rename, with the new text complete and on disk: whatever the
    // hook compares can then change only in the moment that the rename itself takes.
    if (options.beforeReplace) {
        if (auto ready = options.beforeReplace(out.fd); !ready.ok) {
            failure = std::move(ready);
            ::unlinkat(where.dir.fd, temp.c_str(), 0);
            return Atomic::Failed;
        }
    }
    // Straight after the link, so that the name of the temporary file is there for as short a
    // time as can be.
    if (const int why = putInPlace(where, temp, checked)) {
        if (why == ESTALE) {
            ::unlinkat(where.dir.fd, temp.c_str(), 0);
            failure = Result::refused(where.shown.string() +
                                      " was replaced by another file while it was being written");
            return Atomic::Failed;
        }
        return fail(why, why == EBUSY || why == EXDEV ? Atomic::Impossible : Atomic::Failed);
    }
    // Make the rename itself durable.
    Fd dir{::openat(where.dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir)
        ::fsync(dir.fd);
    return Atomic::Done;
}

// Rewrites the file where it is, without cutting it first: the new text goes over the old one
// from the start and only then is the rest cut off, so a write stopped midway leaves at least
// as much as the shorter of the two.
Result writeInPlace(const Location& where, const Checked& checked, const FileText& text,
                    const ReplaceOptions& options) {
    const bool exists = checked.st != nullptr;
    const Wanted wanted = wantedAttributes(checked.st, options);
    auto fail = [&](int why) { return Result::fromErrno(why, "write", where.shown); };
    Fd out;
    if (exists) {
        if (auto opened = openChecked(where, *checked.st, O_WRONLY, out, "write"); !opened.ok)
            return opened;
    } else {
        out =
            Fd{::openat(where.dir.fd, where.name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, wanted.mode & 0777)};
        if (!out)
            return fail(errno);
    }
    if (!exists || (options.replaceAttributes && options.newFile))
        applyAttributes(out.fd, wanted);
    // Room for the new text first: a full disk then fails before anything is overwritten.
    if (const std::size_t size = text.size ? text.size() : 0;
        size > 0 && ::fallocate(out.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return fail(errno);
    if (options.beforeReplace) {
        if (auto ready = options.beforeReplace(out.fd); !ready.ok)
            return ready;
    }
    std::size_t written = 0;
    errno = 0;
    if (!writeText(out.fd, text, off_t(0), written) ||
        ::ftruncate(out.fd, static_cast<off_t>(written)) != 0 || ::fsync(out.fd) != 0)
        return fail(errno ? errno : EIO);
    return Result::success();
}

// Whether the file that was checked, still at its name, holds exactly `text`. The text is
// produced only as far as it agrees with the file, so a change near its start costs little.
bool holdsText(const Location& where, const Checked& checked, const FileText& text) {
    Fd in;
    if (!checked.st || !openChecked(where, *checked.st, O_RDONLY, in, "read").ok)
        return false;
    constexpr std::size_t kBuffer = std::size_t(256) << 10;
    const auto buffer = std::make_unique<char[]>(kBuffer);
    std::size_t have = 0, used = 0;
    off_t offset = 0;
    // Reads on from `offset`; false at the end of the file or on an error.
    auto refill = [&] {
        for (;;) {
            const ssize_t n = ::pread(in.fd, buffer.get(), kBuffer, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            have = static_cast<std::size_t>(n);
            used = 0;
            offset += n;
            return true;
        }
    };
    const bool agrees = text.produce([&](std::string_view piece) {
        while (!piece.empty()) {
            if (used == have && !refill())
                return false; // the file is shorter
            const std::size_t n = std::min(piece.size(), have - used);
            if (std::memcmp(piece.data(), buffer.get() + used, n) != 0)
                return false;
            piece.remove_prefix(n);
            used += n;
        }
        return true;
    });
    // ... and the file has nothing more.
    return agrees && used == have && !refill();
}

// Digits only, at least one.
bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in a name that temporaryName(target) made, or nothing.
std::optional<pid_t> writerOf(std::string_view name, std::string_view target) {
    const std::string head = "." + std::string(target) + ".hk";
    if (!name.starts_with(head))
        return std::nullopt;
    name.remove_prefix(head.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || !allDigits(name.substr(0, dash)) ||
        !allDigits(name.substr(dash + 1)) || dash > 9)
        return std::nullopt;
    return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

bool stillRunning(pid_t pid) {
    return pid == ::getpid() || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

Result replaceFile(const fs::path& path, const FileText& data, const ReplaceOptions& options) {
    auto located = locate(path, "write", !options.ownFile);
    if (auto* failure = std::get_if<Result>(&located))
        return *failure;
    const Location& where = std::get<Location>(located);
    struct stat dir {};
    struct stat st {};
    Fd target;
    if (options.ownFile) {
        if (::fstat(where.dir.fd, &dir) != 0)
            return Result::fromErrno(errno, "write", where.shown);
        target = Fd{::openat(where.dir.fd, where.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
        if (!target && errno != ENOENT)
            return Result::fromErrno(errno, "write", where.shown);
        if (target && ::fstat(target.fd, &st) != 0)
            return Result::fromErrno(errno, "write", where.shown);
        if (const auto problem = ownFileProblem(dir, target ? &st : nullptr))
            return Result::refused(where.shown.string() + " is not written: " + *problem);
    } else {
        if (auto checked = checkDirectory(where, dir, "write"); !checked.ok)
            return checked;
        if (auto checked = checkFile(where, dir, target, st, "write"); !checked.ok)
            return checked;
    }
    const Checked checked{target.fd, target ? &st : nullptr};
    // A write that the file size limit would stop partway (with SIGXFSZ, or EFBIG where that
    // is ignored) is not begun.
    if (const auto limit = fileSizeLimit(); limit && data.size && data.size() > *limit)
        return Result::fromErrno(EFBIG, "write", where.shown);

    if (options.keepSameText && holdsText(where, checked, data))
        return Result::success();

    Result failure;
    Atomic atomic = writeAtomically(where, checked, data, options, true, failure);
    if (atomic == Atomic::NoNamelessFiles)
        atomic = writeAtomically(where, checked, data, options, false, failure);
    switch (atomic) {
    case Atomic::Done:
        return Result::success();
    case Atomic::Failed:
    case Atomic::NoNamelessFiles:
        return failure;
    case Atomic::Impossible:
        break;
    }
    if (options.beforeInPlace) {
        if (auto ready = options.beforeInPlace(); !ready.ok)
            return ready;
    }
    return writeInPlace(where, checked, data, options);
}

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Asks for 2 MiB pages for the whole 2 MiB stretches of [start, start + size).
void adviseHugePages(char* start, std::size_t size) {
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (from + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (from + size) / kHugePage * kHugePage;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace

Result openWriteTarget(const fs::path& path, int flags, WriteTarget& target) {
    target = {};
    auto located = locate(path);
    if (auto* failure = std::get_if<Result>(&located))
        return *failure;
    const Location& where = std::get<Location>(located);
    target.shown = where.shown;
    struct stat dir {};
    struct stat st {};
    Fd file;
    if (auto checked = checkDirectory(where, dir, "write"); !checked.ok)
        return checked;
    if (auto checked = checkFile(where, dir, file, st, "write"); !checked.ok)
        return checked;
    if (!file) {
        target.missing = true;
        return Result::success();
    }
    if ((flags & O_PATH) == 0) {
        Fd opened;
        if (auto checked = openChecked(where, st, flags, opened, "write"); !checked.ok)
            return checked;
        file = std::move(opened);
    }
    target.fd = std::exchange(file.fd, -1);
    return Result::success();
}

std::optional<std::string> readTargetFile(const fs::path& path, Result* failure,
                                          FileAttributes* attributes, bool* missing) {
    if (missing)
        *missing = false;
    auto fail = [&](const Result& why) -> std::optional<std::string> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    auto located = locate(path, "read");
    if (auto* failure = std::get_if<Result>(&located))
        return fail(*failure);
    const Location& where = std::get<Location>(located);
    struct stat dir {};
    struct stat st {};
    Fd file;
    if (auto checked = checkDirectory(where, dir, "read"); !checked.ok)
        return fail(checked);
    if (auto checked = checkFile(where, dir, file, st, "read"); !checked.ok)
        return fail(checked);
    if (!file) {
        if (missing)
            *missing = true;
        return fail(Result::fromErrno(ENOENT, "read", where.shown));
    }
    Fd in;
    if (auto opened = openChecked(where, st, O_RDONLY, in, "read"); !opened.ok)
        return fail(opened);
    if (attributes)
        *attributes = {st.st_mode & 0777, st.st_uid, st.st_gid};
    std::string data;
    if (const auto size = static_cast<std::size_t>(st.st_size); size > 0) {
        data.reserve(size >= kHugePage ? size + kHugePage : size);
        adviseHugePages(data.data(), data.capacity());
    }
    if (!readToEnd(in.fd, [&data](std::string_view chunk) { data.append(chunk); }))
        return fail(Result::fromErrno(errno, "read", where.shown));
    return data;
}

std::optional<std::string> readWholeFile(const fs::path& path, Result* failure,
                                         FileAttributes* attributes) {
    Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (!in || ::fstat(in.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (failure)
            *failure = Result::fromErrno(!in ? errno : EISDIR, "read", path);
        return std::nullopt;
    }
    if (attributes)
        *attributes = {st.st_mode & 0777, st.st_uid, st.st_gid};
    std::string data;
    if (st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        data.reserve(size >= kHugePage ? size + kHugePage : size);
        adviseHugePages(data.data(), data.capacity());
    }
    if (!readToEnd(in.fd, [&data](std::string_view chunk) { data.append(chunk); })) {
        if (failure)
            *failure = Result::fromErrno(errno, "read", path);
        return std::nullopt;
    }
    return data;
}

bool readToEnd(int fd, const std::function<void(std::string_view)>& take) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        take(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

Result copyFileTo(const fs::path& from, const fs::path& to) {
    Result failure;
    FileAttributes attributes;
    const auto data = readTargetFile(from, &failure, &attributes);
    if (!data)
        return failure;
    std::error_code ec;
    const fs::path target = fs::is_directory(to, ec) ? to / from.filename() : to;
    ReplaceOptions options;
    options.newFile = attributes;
    return replaceFile(target, *data, options);
}

OwnFilePlace::OwnFilePlace(const fs::path& file) {
    auto located = locate(file, "read", false);
    if (auto* failure = std::get_if<Result>(&located)) {
        // A link of another user's on the way; anything else (no such directory) leaves
        // nothing to use and nothing that must not be.
        if (failure->kind == Result::Kind::Refused)
            m_usable = Result::failure(std::string(failure->reason()), Result::Kind::Refused);
        return;
    }
    Location& where = std::get<Location>(located);
    struct stat dir {};
    struct stat st {};
    if (::fstat(where.dir.fd, &dir) != 0)
        return;
    Fd checked{::openat(where.dir.fd, where.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    if (checked && ::fstat(checked.fd, &st) != 0)
        checked.reset();
    if (const auto problem = ownFileProblem(dir, checked ? &st : nullptr)) {
        m_usable = Result::failure(*problem, Result::Kind::Refused);
        return;
    }
    if (checked) {
        Fd in;
        if (auto opened = openChecked(where, st, O_RDONLY, in, "read"); !opened.ok) {
            if (opened.kind == Result::Kind::Refused) {
                m_usable =
                    Result::failure("it was replaced while it was checked", Result::Kind::Refused);
                return;
            }
            m_opened = opened;
        }
        m_file = std::exchange(in.fd, -1);
        m_exists = true;
    }
    m_dir = std::exchange(where.dir.fd, -1);
    m_name = where.name;
}

OwnFilePlace::~OwnFilePlace() {
    if (m_file >= 0)
        ::close(m_file);
    if (m_dir >= 0)
        ::close(m_dir);
}

fs::path OwnFilePlace::pinnedPath() const {
    if (m_dir < 0)
        return {};
    return fs::path("/proc/self/fd") / std::to_string(m_dir) / m_name;
}

Result checkOwnFile(const fs::path& file) {
    return OwnFilePlace(file).usable();
}

Result readOwnFile(const fs::path& file, std::optional<std::string>& text) {
    text.reset();
    const OwnFilePlace place(file);
    if (!place.usable().ok)
        return place.usable();
    if (!place.exists())
        return Result::success();
    if (place.fd() < 0)
        return place.opened();
    std::string data;
    if (!readToEnd(place.fd(), [&data](std::string_view chunk) { data.append(chunk); }))
        return Result::fromErrno(errno, "read", file);
    text = std::move(data);
    return Result::success();
}

std::size_t removeLeftoverTemporaries(const std::vector<fs::path>& files, std::time_t startedAt) {
    std::map<fs::path, std::vector<std::string>> byDirectory;
    for (const auto& file : files) {
        if (file.has_filename())
            byDirectory[file.has_parent_path() ? file.parent_path() : fs::path(".")].push_back(
                file.filename().string());
    }
    std::size_t removed = 0;
    for (const auto& [directory, targets] : byDirectory) {
        // Through links of root's and the user's only, as the files themselves are written.
        auto located = locate(directory / targets.front(), "read", false);
        const Location* where = std::get_if<Location>(&located);
        Fd dir{where ? ::openat(where->dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1};
        DIR* listing = dir ? ::fdopendir(::dup(dir.fd)) : nullptr;
        if (!listing)
            continue;
        std::vector<std::string> leftovers;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            for (const auto& target : targets) {
                const auto writer = writerOf(name, target);
                if (writer && !stillRunning(*writer))
                    leftovers.emplace_back(name);
            }
        }
        ::closedir(listing);
        for (const auto& name : leftovers) {
            struct stat st {};
            if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime < startedAt &&
                ::unlinkat(dir.fd, name.c_str(), 0) == 0)
                ++removed;
        }
    }
    return removed;
}
