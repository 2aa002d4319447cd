#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Cuts HTML into tag tokens ("<...>"), comment tokens ("<!--...-->") and text tokens (the
// text between two tags, when it holds more than blanks), every token exactly as in the file.
// The text is worked through piece by piece, as the line reader hands it over; the state and
// the pending text carry over from one piece to the next, and a marker that a piece boundary
// cuts in two is not recognised.
class HtmlTokenScanner {
public:
    using Sink = std::function<void(std::string_view token)>;

    static constexpr std::size_t kNoLimit = std::string::npos;

    // With a `pendingLimit`, the text carried over between pieces keeps at most that many
    // characters: a longer token is handed over as its start only (the states are still
    // followed exactly), so memory stays bounded whatever the file holds.
    explicit HtmlTokenScanner(Sink sink, std::size_t pendingLimit = kNoLimit)
        : m_sink(std::move(sink))
        , m_pendingLimit(pendingLimit) {}

    void scanPiece(std::string_view piece);
    // Whatever is still pending at the end of the text is dropped.
    void finish();

private:
    enum class State { Outside, InTag, InComment };

    void appendPending(std::string_view text);
    void clearPending();

    Sink m_sink;
    std::size_t m_pendingLimit;
    bool m_pendingHasInk = false; // pending text holds more than blanks, also in a dropped part
    bool m_pendingCut = false;    // part of the pending text was dropped
    bool m_started = false;
    State m_state = State::Outside;
    std::string m_pending;
    std::string m_token;
};

// Every token of the file at `path`, in file order, handed to `onToken` as it is found; the
// view is valid only during the call. False when the file can't be opened.
bool forEachHtmlToken(const std::filesystem::path& path, const HtmlTokenScanner::Sink& onToken,
                      std::size_t pendingLimit = HtmlTokenScanner::kNoLimit);

// The token list of the file at `path`; nothing when the file can't be opened.
std::optional<std::vector<std::string>> scanHtmlTokens(const std::filesystem::path& path);
