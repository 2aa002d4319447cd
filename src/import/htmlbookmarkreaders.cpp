#include "hosts/splitfields.h"
#include "import/bookmarkreaders.h"
#include "import/htmlscanner.h"
#include "import/urlrules.h"

namespace {

// A tag is kept up to this length; only an anchor whose URL ends beyond it is lost, and a
// file that never closes a tag can't make the reader hold all of it.
constexpr std::size_t kTokenLimit = 1024 * 1024;

// The URL of an anchor tag written `<a href="URL"...`: from the tenth character up to the
// next double quote; nothing without that quote.
std::optional<std::string_view> anchorUrl(std::string_view token) {
    constexpr std::size_t kUrlStart = 9; // after `<a href="`
    if (!startsWithAnyCase(token, "<a href") || startsWithAnyCase(token, "<a href=\"file"))
        return std::nullopt;
    if (token.size() <= kUrlStart)
        return std::nullopt;
    const std::size_t quote = token.find('"', kUrlStart);
    if (quote == std::string_view::npos)
        return std::nullopt;
    return token.substr(kUrlStart, quote - kUrlStart);
}

// Connexion's rule: the second space-separated word of the tag, between its first two quotes.
std::optional<std::string_view> connexionUrl(std::string_view token) {
    if (token.empty())
        return std::nullopt;
    const std::string_view tag = token.substr(1);
    if (!startsWithAnyCase(tag, "a href") || startsWithAnyCase(tag, "a href=\"#"))
        return std::nullopt;
    std::optional<std::string_view> word;
    int index = 0;
    forEachField(tag, ' ', false, [&](std::optional<std::string_view> field) {
        if (index++ == 1)
            word = field;
    });
    if (!word || !startsWithAnyCase(*word, "href"))
        return std::nullopt;
    const std::size_t first = word->find('"');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = word->find('"', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    return word->substr(first + 1, second - first - 1);
}

} // namespace

bool readAnchorHtml(const std::filesystem::path& path, std::vector<ImportedSite>& list) {
    return forEachHtmlToken(
        path,
        [&](std::string_view token) {
            if (const auto url = anchorUrl(token))
                appendUrlSite(*url, list);
        },
        kTokenLimit);
}

bool readConnexionHtml(const std::filesystem::path& path, std::vector<ImportedSite>& list) {
    return forEachHtmlToken(
        path,
        [&](std::string_view token) {
            if (const auto url = connexionUrl(token))
                appendUrlSite(*url, list);
        },
        kTokenLimit);
}
