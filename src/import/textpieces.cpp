/*
 * Delivers a file's text in pieces through one buffer over plain POSIX reads, and parses the
 * counts found in it. Unread bytes lie between m_pos and m_end; next() uses them up and calls
 * fill() when they run out or when it must see what follows a carriage return. The end of the file
 * and a read error both set m_eof, after which fill() reads no more. If the constructor gives up,
 * m_fd stays -1 and next() delivers nothing.
 */
#include "import/textpieces.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
} // namespace

// A piece size of 0 is raised to 1, as next() could otherwise never collect a character and would
// report the end at once.
TextPieceReader::TextPieceReader(const std::filesystem::path& path, std::size_t pieceSize)
    : m_pieceSize(pieceSize == 0 ? 1 : pieceSize) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // O_NONBLOCK keeps a file swapped for a pipe after the check from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    // Checked again on the descriptor, because the path may have come to name another file since
    // the first check.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_buffer.resize(kBufferSize);
}

TextPieceReader::~TextPieceReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Returns true just when new bytes arrived. Callers leave at most one unread byte, so there is
// room to read into; a read of zero bytes would look like the end of the file.
bool TextPieceReader::fill() {
    if (m_eof || m_fd < 0)
        return false;
    // Keep an unread carriage return: it may be the first half of a CR LF pair.
    const std::size_t keep = m_end - m_pos;
    if (keep > 0 && m_pos > 0)
        m_buffer.replace(0, keep, m_buffer, m_pos, keep);
    m_pos = 0;
    m_end = keep;
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got > 0) {
            m_end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        m_eof = true;
        return false;
    }
}

// For example, "ab", CR, LF, "cd" gives "ab" with a line feed and then "cd": a last line without a
// line feed is still delivered.
bool TextPieceReader::next(std::string& piece) {
    piece.clear();
    if (m_fd < 0)
        return false;
    while (piece.size() < m_pieceSize) {
        if (m_pos == m_end && !fill())
            break;
        const char* data = m_buffer.data() + m_pos;
        const std::size_t avail = std::min(m_end - m_pos, m_pieceSize - piece.size());
        std::size_t k = 0;
        while (k < avail && data[k] != '\n' && data[k] != '\r')
            ++k;
        piece.append(data, k);
        m_pos += k;
        // No line end in this stretch: the loop condition decides whether the piece is full or
        // more text is needed.
        if (k == avail)
            continue;
        if (data[k] == '\n') {
            ++m_pos;
            piece.push_back('\n');
            break;
        }
        // A carriage return: text mode reads CR LF as one line feed.
        if (m_pos + 1 == m_end)
            fill();
        // fill() may have moved the carriage return to the front of the buffer, so this looks
        // through m_pos and not through data. A carriage return without a line feed stays in the
        // piece as a character.
        if (m_pos + 1 < m_end && m_buffer[m_pos + 1] == '\n') {
            m_pos += 2;
            piece.push_back('\n');
            break;
        }
        ++m_pos;
        piece.push_back('\r');
    }
    return !piece.empty();
}

bool TextPieceReader::atEnd() {
    return m_pos == m_end && !fill();
}

std::string_view withoutLineFeed(std::string_view piece) {
    return piece.substr(0, piece.find('\n'));
}

long leadingCount(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    constexpr long kMax = std::numeric_limits<long>::max();
    long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        const int digit = line[i] - '0';
        // Tested before multiplying, so nothing overflows. If kMax were 127, a value of 12 would
        // accept the digit 7, as (127 - 7) / 10 is 12, but saturate on 8, where the limit is 11.
        if (value > (kMax - digit) / 10) {
            value = kMax;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9')
                ++i;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}
