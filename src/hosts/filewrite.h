#pragma once

#include "hosts/result.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Permission bits and owner of a file.
struct FileAttributes {
    mode_t mode = 0644;
    uid_t uid = 0;
    gid_t gid = 0;
};

struct ReplaceOptions {
    // The permission bits (& 0777) and owner that the file gets when it is created, so that a
    // copy is no more readable than what it copies; without them 0666 less the umask, and the
    // writer's own. The owner is given where the writer may (as root).
    std::optional<FileAttributes> newFile;
    // Give an existing file `newFile`'s attributes too instead of keeping its own.
    bool replaceAttributes = false;
    // The program's own file (hostkite.dat): written only where checkOwnFile finds nothing
    // wrong, and never through a symbolic link.
    bool ownFile = false;
    // Called before the file is rewritten in place; a failure stops the write there and is
    // what replaceFile returns.
    std::function<Result()> beforeInPlace;
    // Called once the new text is complete and on disk, at the last moment before it takes the
    // file's place: just before the rename, or before the first byte is overwritten in place.
    // `newFile` is a descriptor of the file that the path names afterwards (the temporary file,
    // or the file itself in place), valid during the call. A failure stops the write there,
    // removes the temporary file and is what replaceFile returns.
    std::function<Result(int newFile)> beforeReplace;
    // A file that already holds the text is left alone: no temporary file, no rename, its
    // modification time stays. The text is then produced once to compare it, and once more
    // to write it where it differs (from the first difference on, the first production stops).
    bool keepSameText = false;
};

// Text handed to the writer piece by piece, so that a large file never has to be one string of
// its size first: `produce` calls `piece` with each part in order, and stops with false as
// soon as `piece` returns false. `size` tells the total before the first piece; it is asked
// only where room must be reserved first (the in-place write), as it may cost a pass.
struct FileText {
    std::function<bool(const std::function<bool(std::string_view)>& piece)> produce;
    std::function<std::size_t()> size;

    static FileText of(std::string_view data) {
        return {[data](const auto& piece) { return piece(data); },
                [size = data.size()] { return size; }};
    }
};

// Replaces the content of `path` with `data` so that a crash never leaves it empty or cut:
// a temporary file in the same directory is written, flushed to disk and renamed over the old
// one, keeping its permission bits and owner. A symbolic link is followed (and kept) only when
// its owner is the writer or root; another user's link is refused. Only where the replacement
// cannot work at all (the directory takes no new files, the file is a mount point, its owner
// cannot be kept) is the file rewritten in place, after `beforeInPlace`; every other failure
// leaves the file as it was.
//
// No other user can steer the write: the file's directory must belong to root or the writer
// and no other user may write to it, unless it has the sticky bit (and then a file there must
// belong to root or the writer too); the file must be a regular file. Its mode and owner are
// those of the file that was checked, and a file that took its name since is refused, not
// replaced.
Result replaceFile(const std::filesystem::path& path, const FileText& text,
                   const ReplaceOptions& options = {});
inline Result replaceFile(const std::filesystem::path& path, std::string_view data,
                          const ReplaceOptions& options = {}) {
    return replaceFile(path, FileText::of(data), options);
}

// The file that replaceFile(path, ...) replaces, opened with `flags` (O_NOFOLLOW, O_NOCTTY and
// O_CLOEXEC added): a symbolic link is followed only where replaceFile follows it (its owner is
// root or the writer), and the file and its directory are refused where replaceFile refuses
// them; the descriptor is of the regular file that was checked. `fd` is the caller's to close;
// `missing` when no file is there (the directory is). `shown` is the file's path with the links
// followed, for messages.
struct WriteTarget {
    int fd = -1;
    bool missing = false;
    std::filesystem::path shown;
};
Result openWriteTarget(const std::filesystem::path& path, int flags, WriteTarget& target);

// Reads `fd` to its end a chunk at a time, handing each chunk to `take`; false (with errno
// set) when a read fails.
bool readToEnd(int fd, const std::function<void(std::string_view)>& take);

// Reads a whole file; nothing (with `failure` set) when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         Result* failure = nullptr,
                                         FileAttributes* attributes = nullptr);

// Reads a file that the program writes on its user's behalf (the HOSTS file, before its backup
// is made of it) by replaceFile's rules: links only where replaceFile follows them, refused
// where replaceFile would refuse to write it, and a regular file only. Text and attributes
// come from the one descriptor that was checked. `missing` (when given) tells a file that is
// not there (in a directory that is) from one that could not be read.
std::optional<std::string> readTargetFile(const std::filesystem::path& path,
                                          Result* failure = nullptr,
                                          FileAttributes* attributes = nullptr,
                                          bool* missing = nullptr);

// The meaning of the system's copy command: when `to` is an existing directory the copy is
// a file named like `from` inside it. `from` is read as readTargetFile reads; the copy
// replaces its target as replaceFile does; a new copy gets the permission bits and owner of
// `from`.
Result copyFileTo(const std::filesystem::path& from, const std::filesystem::path& to);

// A data or settings file of the program's own (hostkite.dat, hostkite.ini) in the directory
// that holds it, checked once through descriptors and kept open: the directory belongs to root
// or the program's user and no other user may write to it, sticky bit or not; the file, when
// it is there, is no symbolic link, is a regular file of the program's user, and no other user
// may write to it. Every link on the way to the directory belongs to root or the program's
// user. `usable` says why the file must not be used (Kind::Refused), as "it is a symbolic link".
class OwnFilePlace {
public:
    explicit OwnFilePlace(const std::filesystem::path& file);
    ~OwnFilePlace();
    OwnFilePlace(const OwnFilePlace&) = delete;
    OwnFilePlace& operator=(const OwnFilePlace&) = delete;

    const Result& usable() const { return m_usable; }
    // The file is there (and, unless opened() says why not, open as `fd`).
    bool exists() const { return m_exists; }
    // The checked file, open for reading; -1 when it is not there, cannot be read or must not
    // be used.
    int fd() const { return m_file; }
    // Why a file that is there and may be used could not be opened.
    const Result& opened() const { return m_opened; }
    // The file's path through the checked directory's descriptor ("/proc/self/fd/N/NAME"),
    // for a library that opens files by name: whatever the path names by now, this names the
    // directory that was checked. Empty when the file must not be used.
    std::filesystem::path pinnedPath() const;

private:
    int m_dir = -1;
    int m_file = -1;
    bool m_exists = false;
    std::string m_name;
    Result m_usable;
    Result m_opened;
};

// Whether `file` (a data or settings file the program reads and writes) may be used: see
// OwnFilePlace. Kind::Refused and why not ("it is a symbolic link") when it must not be; ok
// when it is fine to use, also when it does not exist yet.
Result checkOwnFile(const std::filesystem::path& file);

// Reads a file of the program's own from the descriptor that OwnFilePlace checked into `text`,
// which stays empty when it is not there. A failure when it must not be used (as checkOwnFile
// says) or could not be read.
Result readOwnFile(const std::filesystem::path& file, std::optional<std::string>& text);

// Removes the temporary files that replaceFile left beside `files` when a write was cut short:
// only its own name pattern, only regular files of this user modified before `startedAt`, and
// none of a writer that is still running. Returns how many were removed.
std::size_t removeLeftoverTemporaries(const std::vector<std::filesystem::path>& files,
                                      std::time_t startedAt);
