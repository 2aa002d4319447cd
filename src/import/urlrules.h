#pragma once

#include <optional>
#include <string>
#include <string_view>

// The host name of a bookmark URL, by the rule its scheme word chooses: http, ftp or gopher,
// compared in any case. Anything else (file, mail, news, "#top", relative links) is not
// recognised. A recognised URL can still give an empty host.
std::optional<std::string> hostOfUrl(std::string_view url);

// The scheme rules on their own. Each removes its own "scheme://" prefix when present (in
// any case) and keeps the host's letters as written. A user name and password before an "@"
// in the server part are dropped; an IPv6 literal is given without its brackets.
std::string hostOfHttpUrl(std::string_view url);
std::string hostOfFtpUrl(std::string_view url);
// Empty when the URL names no host.
std::string hostOfGopherUrl(std::string_view url);

// True when `text` begins with `prefix`, ASCII letters compared without regard to case.
bool startsWithAnyCase(std::string_view text, std::string_view prefix);
