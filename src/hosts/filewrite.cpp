#include "hosts/filewrite.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Closes a descriptor at the end of a scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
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

// Follows a chain of symbolic links to the file they name; the file need not exist.
fs::path resolveLinks(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        fs::path target = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

fs::path temporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const std::string name = "." + target.filename().string() + ".hk" + std::to_string(::getpid()) +
                             "-" + std::to_string(++counter);
    return target.parent_path() / name;
}

FileResult writeInPlace(const fs::path& target, std::string_view data) {
    Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (out.fd < 0)
        return FileResult::failure(describeError(errno, "write", target));
    if (!writeAll(out.fd, data) || ::fsync(out.fd) != 0)
        return FileResult::failure(describeError(errno, "write", target));
    return FileResult::success();
}

// Writes `data` to a new file next to `target` and renames it over `target`. Nothing when
// that worked; otherwise whether the caller should fall back to writing in place.
enum class Atomic { Done, Impossible, Failed };

Atomic writeAtomically(const fs::path& target, std::string_view data, std::string& error) {
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        struct stat dir {};
        const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
        // A file mounted over (a container's /etc/hosts) cannot be renamed over.
        if (::stat(parent.c_str(), &dir) != 0 || dir.st_dev != old.st_dev)
            return Atomic::Impossible;
    }
    const fs::path temp = temporaryName(target);
    Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (out.fd < 0)
        return Atomic::Impossible; // the directory is not writable
    auto fail = [&](Atomic result) {
        error = describeError(errno, "write", target);
        ::unlink(temp.c_str());
        return result;
    };
    if (exists) {
        struct stat mine {};
        if (::fstat(out.fd, &mine) != 0)
            return fail(Atomic::Failed);
        if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(out.fd, old.st_uid, old.st_gid) != 0)
            return fail(Atomic::Impossible);
        if (::fchmod(out.fd, old.st_mode & 07777) != 0)
            return fail(Atomic::Impossible);
    }
    if (!writeAll(out.fd, data) || ::fsync(out.fd) != 0)
        return fail(Atomic::Failed);
    ::close(out.fd);
    out.fd = -1;
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(errno == EBUSY || errno == EXDEV || errno == EPERM ? Atomic::Impossible
                                                                       : Atomic::Failed);
    // Make the rename itself durable.
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    Fd dir{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
    return Atomic::Done;
}

} // namespace

std::string describeError(int error, const std::string& action, const fs::path& path) {
    if (error == EACCES || error == EPERM)
        return "no permission to " + action + " " + path.string();
    if (error == EROFS)
        return "cannot " + action + " " + path.string() + ": the file system is read-only";
    return "cannot " + action + " " + path.string() + ": " + std::strerror(error);
}

FileResult replaceFile(const fs::path& path, std::string_view data,
                       const std::function<void()>& beforeInPlace) {
    const fs::path target = resolveLinks(path);
    std::string error;
    switch (writeAtomically(target, data, error)) {
    case Atomic::Done:
        return FileResult::success();
    case Atomic::Failed:
        return FileResult::failure(error);
    case Atomic::Impossible:
        break;
    }
    if (beforeInPlace)
        beforeInPlace();
    return writeInPlace(target, data);
}

std::optional<std::string> readWholeFile(const fs::path& path, std::string* error) {
    Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (error)
            *error = describeError(in.fd < 0 ? errno : EISDIR, "read", path);
        return std::nullopt;
    }
    std::string data;
    if (st.st_size > 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = describeError(errno, "read", path);
            return std::nullopt;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

FileResult copyFileTo(const fs::path& from, const fs::path& to) {
    std::string error;
    const auto data = readWholeFile(from, &error);
    if (!data)
        return FileResult::failure(error);
    std::error_code ec;
    const fs::path target = fs::is_directory(to, ec) ? to / from.filename() : to;
    return replaceFile(target, *data);
}
