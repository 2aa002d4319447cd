/*
 * Splits HTML text into tokens (text runs, tags and comments) and hands each to a sink as it
 * completes. Input arrives in pieces, so the state and the unfinished token are carried from one
 * scanPiece call to the next, with the carried part held to a limit. finish must follow the last
 * piece; it drops whatever is still incomplete.
 */
#include "import/htmlscanner.h"

#include "import/textpieces.h"

namespace {

// Empty text counts as blank, so adjacent tags have no empty token between them.
bool isBlankOnly(std::string_view text) {
    return text.find_first_not_of("\n\t \r") == std::string_view::npos;
}

} // namespace

void HtmlTokenScanner::appendPending(std::string_view text) {
    // Looks at the whole text before it is cut, so ink beyond the limit still makes the run count.
    if (m_state == State::Outside && !m_pendingHasInk)
        m_pendingHasInk = !isBlankOnly(text);
    // With a limit of 10 and 8 characters held, 5 more add 2 and set the cut flag. The subtraction
    // can't wrap, as the held text never passes the limit between calls.
    const std::size_t room = m_pendingLimit - m_pending.size();
    if (text.size() > room)
        m_pendingCut = true;
    m_pending.append(text.substr(0, room));
}

void HtmlTokenScanner::scanPiece(std::string_view piece) {
    if (!m_started) {
        // Pieces before the first one holding a "<" are not scanned at all.
        if (piece.find('<') == std::string_view::npos)
            return;
        m_started = true;
    }
    std::size_t pos = 0;
    for (;;) {
        switch (m_state) {
        case State::Outside: {
            const std::size_t lt = piece.find('<', pos);
            if (lt == std::string_view::npos) {
                appendPending(piece.substr(pos));
                return;
            }
            std::string_view text = piece.substr(pos, lt - pos);
            const bool hasInk = m_pendingHasInk || !isBlankOnly(text);
            if (m_pendingCut) {
                text = m_pending;
            } else if (!m_pending.empty()) {
                m_pending.append(text);
                text = m_pending;
            }
            // The view may point into m_pending, so the sink has to run before clearPending.
            if (hasInk)
                m_sink(text);
            clearPending();
            m_state = piece.substr(lt, 4) == "<!--" ? State::InComment : State::InTag;
            pos = lt + 1;
            break;
        }
        case State::InTag: {
            const std::size_t gt = piece.find('>', pos);
            if (gt == std::string_view::npos) {
                appendPending(piece.substr(pos));
                return;
            }
            // The "<" was skipped when the state changed and is not in m_pending, so it is put
            // back here.
            m_token.assign(1, '<');
            m_token.append(m_pending);
            // A cut token goes out as its kept beginning, without the rest or the closing ">".
            if (!m_pendingCut)
                m_token.append(piece.substr(pos, gt - pos)).push_back('>');
            m_sink(m_token);
            clearPending();
            m_state = State::Outside;
            pos = gt + 1;
            break;
        }
        case State::InComment: {
            const std::size_t end = piece.find("-->", pos);
            if (end == std::string_view::npos) {
                appendPending(piece.substr(pos));
                return;
            }
            m_token.assign(1, '<');
            m_token.append(m_pending);
            if (!m_pendingCut)
                m_token.append(piece.substr(pos, end + 3 - pos));
            m_sink(m_token);
            clearPending();
            m_state = State::Outside;
            pos = end + 3;
            break;
        }
        }
    }
}

void HtmlTokenScanner::clearPending() {
    m_pending.clear();
    m_pendingHasInk = false;
    m_pendingCut = false;
}

void HtmlTokenScanner::finish() {
    clearPending();
    m_pending.shrink_to_fit();
    // Resetting the state and the started flag lets the scanner begin on another input.
    m_state = State::Outside;
    m_started = false;
}

bool forEachHtmlToken(const std::filesystem::path& path, const HtmlTokenScanner::Sink& onToken,
                      std::size_t pendingLimit) {
    TextPieceReader reader(path);
    if (!reader.isOpen())
        return false;
    HtmlTokenScanner scanner(onToken, pendingLimit);
    std::string piece;
    while (reader.next(piece))
        scanner.scanPiece(piece);
    scanner.finish();
    return true;
}

std::optional<std::vector<std::string>> scanHtmlTokens(const std::filesystem::path& path) {
    // Tokens are copied because the views passed to the sink don't outlast the call.
    std::vector<std::string> tokens;
    if (!forEachHtmlToken(path, [&](std::string_view token) { tokens.emplace_back(token); }))
        return std::nullopt;
    return tokens;
}
