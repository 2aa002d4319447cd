// Fuzzes the HTML token scanner and the two HTML bookmark readers.
#include "fuzztempfile.h"
#include "import/bookmarkreaders.h"
#include "import/htmlscanner.h"

#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Every token is a tag ("<" up to its only ">"), a comment ("<" ... "-->") or text without
// "<" that holds more than blanks.
void checkToken(std::string_view token) {
    check(!token.empty());
    if (token.front() != '<') {
        check(token.find('<') == std::string_view::npos);
        check(token.find_first_not_of("\n\t \r") != std::string_view::npos);
    } else if (token.size() >= 4 && token.ends_with("-->") && token.starts_with("<!-")) {
        // a comment; it may also be a tag whose marker a piece boundary cut
    } else {
        check(token.back() == '>');
        check(token.find('>') == token.size() - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& path = fuzzInputFile(data, size);
    const auto tokens = scanHtmlTokens(path);
    check(tokens.has_value());
    for (const auto& token : *tokens)
        checkToken(token);

    // The same text fed by hand in uneven pieces, with a small limit on carried-over text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HtmlTokenScanner limited([](std::string_view token) { check(!token.empty()); }, 16);
    for (std::size_t pos = 0, step = 1; pos < text.size(); pos += step, step = step % 7 + 1)
        limited.scanPiece(text.substr(pos, step));
    limited.finish();

    std::vector<ImportedSite> list(1);
    check(readAnchorHtml(path, list));
    check(readConnexionHtml(path, list));
    check(list.front().hostName.empty());
    return 0;
}
