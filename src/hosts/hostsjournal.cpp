/*
 * Keeps a side copy of a file's coming text so that an interrupted overwrite can be finished.
 * writeJournal streams the text through a hasher and closes it with a trailer of fixed size;
 * readJournal checks type, owner and mode on the open descriptor, reads to the end and accepts the
 * text only if a trailer rebuilt from it matches byte for byte. removeJournal deletes the journal
 * or, failing that, empties it, and readJournal reports an empty one as it does a missing one.
 */
#include "hosts/hostsjournal.h"

#include "hosts/contenthash.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLengthTag = "\n#hkjournal length=";
constexpr std::string_view kHashTag = " xxh3=";
constexpr std::size_t kLengthDigits = 20;
constexpr std::size_t kHashDigits = 16;
// 19 + 20 + 6 + 16 + 1 = 62 bytes whatever the text, so the trailer's start is found by counting
// back from the end.
constexpr std::size_t kTrailerSize =
    kLengthTag.size() + kLengthDigits + kHashTag.size() + kHashDigits + 1;

std::string trailer(std::size_t length, const ContentHash& hash) {
    // 20 digits, a space, 16 hex digits and the terminating null make 38 bytes; the largest 64-bit
    // length has exactly 20 decimal digits, so neither field can outgrow its place.
    char digits[kLengthDigits + kHashDigits + 2];
    std::snprintf(digits, sizeof digits, "%020" PRIu64 " %016" PRIx64,
                  static_cast<std::uint64_t>(length), hash.value);
    std::string line(kLengthTag);
    line.append(digits, kLengthDigits);
    line.append(kHashTag);
    line.append(digits + kLengthDigits + 1, kHashDigits);
    line.push_back('\n');
    return line;
}

// Whether `data` is a text followed by its own trailer.
bool complete(std::string_view data) {
    // Shorter data would make the subtraction below wrap. With 100 bytes, the text is the first 38
    // and the trailer made for them must equal the last 62; nothing in it is parsed.
    if (data.size() < kTrailerSize)
        return false;
    const std::size_t length = data.size() - kTrailerSize;
    const std::string_view text = data.substr(0, length);
    return data.substr(length) == trailer(length, ContentHash::of(text));
}

bool syncDirectoryOf(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

FileAttributes journalAttributes(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        return {st.st_mode & 0777, st.st_uid, st.st_gid};
    return {0644, ::geteuid(), ::getegid()};
}

Result writeJournal(const fs::path& journal, const FileText& text,
                    const FileAttributes& attributes) {
    TextHasher hasher;
    const FileText withTrailer{[&](const std::function<bool(std::string_view)>& piece) {
                                   // Every run of the producer starts hash and length afresh, so a
                                   // repeated run ends in the same trailer.
                                   hasher.reset();
                                   std::size_t length = 0;
                                   const bool produced = text.produce([&](std::string_view part) {
                                       hasher.add(part);
                                       length += part.size();
                                       return piece(part);
                                   });
                                   return produced && piece(trailer(length, hasher.result()));
                               },
                               [&] { return (text.size ? text.size() : 0) + kTrailerSize; }};
    ReplaceOptions options;
    options.newFile = attributes;
    options.replaceAttributes = true;
    return replaceFile(journal, withTrailer, options);
}

JournalRead readJournal(const fs::path& journal, const FileAttributes& fileAttributes) {
    JournalRead read;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps a pipe of that name
    // from stalling the open.
    const int fd =
        ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return read;
        read.state = JournalRead::State::Refused;
        read.error = errno == ELOOP ? journal.string() + " is a symbolic link"
                                    : describeError(errno, "read", journal);
        return read;
    }
    // Callers build `why` from errno before the close in here can change it.
    auto refuse = [&](std::string why) {
        ::close(fd);
        read.state = JournalRead::State::Refused;
        read.error = journal.string() + " is not used: " + std::move(why);
        return read;
    };
    struct stat st {};
    // The checks ask the descriptor, not the path, so they hold for the very file that is read
    // below.
    if (::fstat(fd, &st) != 0)
        return refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return refuse("it is not a regular file");
    // Whoever may write the journal decides what the file becomes: only who may write the file.
    if (st.st_uid != 0 && st.st_uid != ::geteuid() && st.st_uid != fileAttributes.uid)
        return refuse("it belongs to another user");
    // Only write bits that the file itself lacks count: a journal of mode 0664 is refused beside a
    // 0644 file (020 is left over) but accepted beside a 0664 one.
    if ((st.st_mode & (S_IWGRP | S_IWOTH) & ~fileAttributes.mode) != 0)
        return refuse("others may write to it");
    if (st.st_size == 0) {
        ::close(fd);
        return read;
    }
    std::string data;
    // The size is only a hint for the allocation; the loop reads until end of file.
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refuse(std::strerror(errno));
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!complete(data)) {
        read.state = JournalRead::State::Torn;
        return read;
    }
    data.resize(data.size() - kTrailerSize);
    read.state = JournalRead::State::Complete;
    read.text = std::move(data);
    return read;
}

Result removeJournal(const fs::path& journal) {
    if (::unlink(journal.c_str()) == 0) {
        // Until the directory is synced, a crash could bring the name back, and a later start
        // would then write this old text again.
        if (!syncDirectoryOf(journal))
            return Result::fromErrno(errno, "remove", journal);
        return Result::success();
    }
    if (errno == ENOENT)
        return Result::success();
    if (errno != EACCES && errno != EPERM && errno != EROFS)
        return Result::fromErrno(errno, "remove", journal);
    // When the journal opens but is not a regular file, no call has failed; errno is then still 0
    // and EINVAL is reported.
    errno = 0;
    const int fd = ::open(journal.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    // The order matters: the type is checked before anything is cut, and the fsync puts the empty
    // state on disk before success is reported.
    const bool emptied = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0;
    const int why = errno != 0 ? errno : EINVAL;
    if (fd >= 0)
        ::close(fd);
    if (!emptied)
        return Result::fromErrno(why, "remove", journal);
    return Result::success();
}
