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
// only when its owner is trusted.
std::variant<Location, FileResult> locate(const fs::path& path) {
    std::deque<std::string> names = namesOf(path);
    fs::path shown = path.is_absolute() ? fs::path("/") : fs::path();
    Fd dir{::open(path.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (!dir)
        return FileResult::failure(describeError(errno, "write", path));
    int hops = 0;
    while (!names.empty()) {
        std::string name = std::move(names.front());
        names.pop_front();
        const bool last = names.empty();
        if (name.empty() || name == ".") {
            if (last) // "dir/" or "dir/.": no file name
                return FileResult::failure(describeError(EISDIR, "write", shown));
            continue;
        }
        struct stat st {};
        if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last)
                return Location{std::move(dir), name, shown / name};
            return FileResult::failure(describeError(errno, "write", shown / name));
        }
        if (S_ISLNK(st.st_mode)) {
            if (!trustedLinkOwner(st.st_uid))
                return FileResult::failure("refused: " + (shown / name).string() +
                                           " is a symbolic link owned by another user");
            const auto target = readLinkAt(dir.fd, name.c_str());
            if (++hops > 40 || !target)
                return FileResult::failure(
                    describeError(target ? ELOOP : errno, "write", shown / name));
            const fs::path to(*target);
            auto more = namesOf(to);
            if (to.is_absolute()) {
                dir = Fd{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
                shown = "/";
                if (!dir)
                    return FileResult::failure(describeError(errno, "write", path));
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
        if (!next)
            return FileResult::failure(describeError(errno, "write", shown / name));
        dir = std::move(next);
        shown = name == ".." && shown.has_filename() ? shown.parent_path() : shown / name;
    }
    return FileResult::failure(describeError(EISDIR, "write", path));
}

fs::path directoryShown(const Location& where) {
    return where.shown.has_parent_path() ? where.shown.parent_path() : fs::path(".");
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

// Writes `data` to a new file in the target's directory and renames it over the target. A
// nameless file (O_TMPFILE) gets a name only once it is complete, just before the rename, so
// that a write cut short leaves nothing behind; without `nameless` it has a name throughout.
// `failure` says why when the result is not Done.
Atomic writeAtomically(const Location& where, const FileText& text, const ReplaceOptions& options,
                       bool nameless, FileResult& failure) {
    struct stat old {};
    const bool exists = ::fstatat(where.dir.fd, where.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        struct stat dir {};
        // A file mounted over (a container's /etc/hosts) cannot be renamed over; a bind mount
        // from the same file system shows only as the root of a mount.
        struct statx mount {};
        if (::fstat(where.dir.fd, &dir) != 0 || dir.st_dev != old.st_dev ||
            (::statx(where.dir.fd, where.name.c_str(), AT_SYMLINK_NOFOLLOW, 0, &mount) == 0 &&
             (mount.stx_attributes_mask & mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0))
            return Atomic::Impossible;
    }
    const Wanted wanted = wantedAttributes(exists ? &old : nullptr, options);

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
        failure =
            FileResult::failure(describeError(why, "create a file in", directoryShown(where)));
        return cannotCreateHere(why) ? Atomic::Impossible : Atomic::Failed;
    }
    auto fail = [&](int why, Atomic result) {
        failure = FileResult::failure(describeError(why, "write", where.shown));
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
    if (::renameat(where.dir.fd, temp.c_str(), where.dir.fd, where.name.c_str()) != 0) {
        const int why = errno;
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
FileResult writeInPlace(const Location& where, const FileText& text,
                        const ReplaceOptions& options) {
    struct stat old {};
    const bool exists = ::fstatat(where.dir.fd, where.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const Wanted wanted = wantedAttributes(exists ? &old : nullptr, options);
    // Non-blocking so that a pipe put in the file's place cannot stall the writer.
    Fd out{
        ::openat(where.dir.fd, where.name.c_str(),
                 O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (exists ? 0 : O_CREAT | O_EXCL),
                 wanted.mode & 0777)};
    auto fail = [&](int why) {
        return FileResult::failure(describeError(why, "write", where.shown));
    };
    if (!out)
        return fail(errno);
    struct stat st {};
    if (::fstat(out.fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return FileResult::failure("cannot write " + where.shown.string() + ": not a regular file");
    ::fcntl(out.fd, F_SETFL, ::fcntl(out.fd, F_GETFL) & ~O_NONBLOCK);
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
    return FileResult::success();
}

// Whether the file `where` names holds exactly `text`. The text is produced only as far as it
// agrees with the file, so a change near its start costs little.
bool holdsText(const Location& where, const FileText& text) {
    Fd in{::openat(where.dir.fd, where.name.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat st {};
    if (!in || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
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

std::string describeError(int error, const std::string& action, const fs::path& path) {
    if (error == EACCES || error == EPERM)
        return "no permission to " + action + " " + path.string();
    if (error == EROFS)
        return "cannot " + action + " " + path.string() + ": the file system is read-only";
    return "cannot " + action + " " + path.string() + ": " + std::strerror(error);
}

FileResult replaceFile(const fs::path& path, const FileText& data, const ReplaceOptions& options) {
    auto located = locate(path);
    if (auto* failure = std::get_if<FileResult>(&located))
        return *failure;
    const Location& where = std::get<Location>(located);
    struct stat st {};
    if (options.refuseSharedDirectory && ::fstat(where.dir.fd, &st) == 0 &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return FileResult::failure("refused: other users may write to the directory " +
                                   directoryShown(where).string());
    if (::fstatat(where.dir.fd, where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        return FileResult::failure(describeError(EISDIR, "write", where.shown));

    if (options.keepSameText && holdsText(where, data))
        return FileResult::success();

    FileResult failure;
    Atomic atomic = writeAtomically(where, data, options, true, failure);
    if (atomic == Atomic::NoNamelessFiles)
        atomic = writeAtomically(where, data, options, false, failure);
    switch (atomic) {
    case Atomic::Done:
        return FileResult::success();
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
    return writeInPlace(where, data, options);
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

FileResult openWriteTarget(const fs::path& path, int flags, WriteTarget& target) {
    target = {};
    auto located = locate(path);
    if (auto* failure = std::get_if<FileResult>(&located))
        return *failure;
    const Location& where = std::get<Location>(located);
    target.shown = where.shown;
    target.fd =
        ::openat(where.dir.fd, where.name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (target.fd >= 0)
        return FileResult::success();
    if (errno == ENOENT) {
        target.missing = true;
        return FileResult::success();
    }
    return FileResult::failure(describeError(errno, "write", where.shown));
}

std::optional<std::string> readWholeFile(const fs::path& path, std::string* error,
                                         FileAttributes* attributes) {
    Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (!in || ::fstat(in.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (error)
            *error = describeError(!in ? errno : EISDIR, "read", path);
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
        if (error)
            *error = describeError(errno, "read", path);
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

FileResult copyFileTo(const fs::path& from, const fs::path& to) {
    std::string error;
    FileAttributes attributes;
    const auto data = readWholeFile(from, &error, &attributes);
    if (!data)
        return FileResult::failure(error);
    std::error_code ec;
    const fs::path target = fs::is_directory(to, ec) ? to / from.filename() : to;
    ReplaceOptions options;
    options.newFile = attributes;
    return replaceFile(target, *data, options);
}

std::optional<std::string> unsafeToUse(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "other users may write to its directory";
    if (::lstat(file.c_str(), &st) != 0)
        return std::nullopt; // nothing there yet (or nothing that could be read)
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    return std::nullopt;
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
        Fd dir{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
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
