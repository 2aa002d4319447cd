#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Reads a file as the classic line reader of the bookmark formats does: as text (a CR LF pair
// counts as one line feed) and in pieces of at most `pieceSize` characters, each a line with
// its line feed or the next part of a longer line. The file is read through a fixed buffer,
// so a huge file or a huge line costs no more memory than a short one.
class TextPieceReader {
public:
    static constexpr std::size_t kLinePiece = 2046;

    explicit TextPieceReader(const std::filesystem::path& path, std::size_t pieceSize = kLinePiece);
    ~TextPieceReader();
    TextPieceReader(const TextPieceReader&) = delete;
    TextPieceReader& operator=(const TextPieceReader&) = delete;

    // False when the file could not be opened; only regular files are read, so that a
    // directory, a pipe or a device can never block or run on without end.
    bool isOpen() const { return m_fd >= 0; }

    // The next piece into `piece`; false at the end of the file (or on a read error).
    bool next(std::string& piece);
    // True when no text is left to read.
    bool atEnd();

private:
    bool fill();

    int m_fd = -1;
    std::size_t m_pieceSize;
    std::string m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
};

// The text of a line with its line feed removed: cut at its first line feed.
std::string_view withoutLineFeed(std::string_view piece);

// A count as a bookmark file writes it: a decimal number from the start of the line, leading
// blanks and a sign allowed, anything after the digits ignored; no number counts as zero.
// Values beyond the range of a long saturate rather than overflow.
long leadingCount(std::string_view line);
