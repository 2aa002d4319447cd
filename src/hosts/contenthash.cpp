/*
 * Hashes texts, whole or piece by piece, and turns the result into a command-line argument and
 * back. XXH3 gives the same value for the same bytes however they are split, so hashes from a
 * whole text, a TextHasher and a file can be compared with each other. hashFileAt feeds its chunks
 * through a TextHasher.
 */
#include "hosts/contenthash.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace {

void freeState(XXH3_state_s* state) {
    XXH3_freeState(state);
}

} // namespace

ContentHash ContentHash::of(std::string_view text) {
    return {true, XXH3_64bits(text.data(), text.size())};
}

std::string ContentHash::toArgument() const {
    if (!exists)
        return "none";
    // to_chars writes no leading zeros, so its digits are laid over the right end of sixteen
    // zeros: for the value 0x1f two digits replace those from position 14 on.
    std::string digits(16, '0');
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    digits.replace(16 - (end - buffer), end - buffer, buffer, end - buffer);
    return digits;
}

std::optional<ContentHash> ContentHash::fromArgument(std::string_view argument) {
    if (argument == "none")
        return ContentHash{};
    // The fixed length keeps the number within 64 bits, and the digit check leaves from_chars
    // nothing to reject, so its outcome is not looked at. Upper-case digits are refused.
    if (argument.size() != 16 ||
        argument.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    std::from_chars(argument.data(), argument.data() + argument.size(), value, 16);
    return ContentHash{true, value};
}

TextHasher::TextHasher()
    : m_state(XXH3_createState(), &freeState) {
    reset();
}

TextHasher::~TextHasher() = default;

void TextHasher::reset() {
    XXH3_64bits_reset(m_state.get());
}

void TextHasher::add(std::string_view piece) {
    XXH3_64bits_update(m_state.get(), piece.data(), piece.size());
}

ContentHash TextHasher::result() const {
    return {true, XXH3_64bits_digest(m_state.get())};
}

FileText TextHasher::hashing(const FileText& text) {
    // `produce` is copied, so the text passed in need not outlive the one returned. A part is
    // hashed before it is handed on, so one that `piece` refuses is already in the hash.
    return {[this, produce = text.produce](const std::function<bool(std::string_view)>& piece) {
                reset();
                return produce([&](std::string_view part) {
                    add(part);
                    return piece(part);
                });
            },
            text.size};
}

std::optional<ContentHash> hashFileAt(const std::filesystem::path& path, Result* failure) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a pipe; the check
    // for a regular file then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing directory on the way or a link to nothing gives ENOENT too, and counts as no
        // file.
        if (errno == ENOENT)
            return ContentHash{};
        if (failure)
            *failure = Result::fromErrno(errno, "read", path);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (failure)
            *failure =
                S_ISREG(st.st_mode)
                    ? Result::fromErrno(errno, "read", path)
                    : Result::failure("cannot read " + path.string() + ": not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    TextHasher hasher;
    const bool read = readToEnd(fd, [&hasher](std::string_view chunk) { hasher.add(chunk); });
    // Kept before the close, which may set errno itself.
    const int readError = errno;
    ::close(fd);
    if (!read) {
        if (failure)
            *failure = Result::fromErrno(readError, "read", path);
        return std::nullopt;
    }
    return hasher.result();
}
