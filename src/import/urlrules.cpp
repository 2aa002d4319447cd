#include "import/urlrules.h"

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

std::string_view dropPrefixAnyCase(std::string_view url, std::string_view prefix) {
    if (startsWithAnyCase(url, prefix))
        url.remove_prefix(prefix.size());
    return url;
}

// The part of a URL's rest that names the server: up to its first "/", "?" or "#".
std::string_view authorityOf(std::string_view rest) {
    return rest.substr(0, rest.find_first_of("/?#"));
}

// A user name and password before the host ("user:pw@host") are no part of the host: they go
// up to the first "@" of the server part. An "@" in the path or query leaves the host alone.
std::string_view dropUserInfo(std::string_view rest) {
    if (const auto at = authorityOf(rest).find('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    return rest;
}

// An IPv6 literal ("[2001:db8::1]:8080"): the address without its brackets. Its colons would
// otherwise end the host at the first one.
std::optional<std::string> bracketedHost(std::string_view rest) {
    if (!rest.starts_with('['))
        return std::nullopt;
    const auto close = authorityOf(rest).find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(rest.substr(1, close - 1));
}

// Steps 2 to 4 of the http rule, on the URL without its prefix.
std::string httpHostOfRest(std::string_view rest) {
    rest = dropUserInfo(rest);
    if (auto literal = bracketedHost(rest))
        return std::move(*literal);
    std::string_view host;
    std::string_view scan = rest;
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        scan = rest.substr(colon + 1);
    }
    if (host.empty())
        host = scan.substr(0, scan.find('/'));
    return std::string(host);
}

// Steps 2 to 4 of the ftp rule.
std::string ftpHostOfRest(std::string_view rest) {
    rest = dropUserInfo(rest);
    if (auto literal = bracketedHost(rest))
        return std::move(*literal);
    if (const auto colon = rest.find(':'); colon != std::string_view::npos)
        return std::string(rest.substr(0, colon));
    return std::string(rest.substr(0, rest.find('/')));
}

// For a scheme that only begins with the rule's word ("https", "ftps"): the URL after its
// "scheme://", so that such a URL gives the host a user expects rather than the scheme word.
std::optional<std::string_view> afterLongerScheme(std::string_view url, std::string_view word) {
    std::size_t end = 0;
    while (end < url.size() && isSchemeChar(url[end]))
        ++end;
    if (end <= word.size() || url.substr(end, 3) != "://")
        return std::nullopt;
    return url.substr(end + 3);
}

} // namespace

bool startsWithAnyCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerAscii(text[i]) != lowerAscii(prefix[i]))
            return false;
    }
    return true;
}

std::string hostOfHttpUrl(std::string_view url) {
    return httpHostOfRest(dropPrefixAnyCase(url, "http://"));
}

std::string hostOfFtpUrl(std::string_view url) {
    return ftpHostOfRest(dropPrefixAnyCase(url, "ftp://"));
}

std::string hostOfGopherUrl(std::string_view url) {
    return hostOfHttpUrl(dropPrefixAnyCase(url, "gopher://"));
}

std::optional<std::string> hostOfUrl(std::string_view url) {
    if (startsWithAnyCase(url, "http")) {
        if (const auto rest = afterLongerScheme(url, "http"))
            return httpHostOfRest(*rest);
        return hostOfHttpUrl(url);
    }
    if (startsWithAnyCase(url, "ftp")) {
        if (const auto rest = afterLongerScheme(url, "ftp"))
            return ftpHostOfRest(*rest);
        return hostOfFtpUrl(url);
    }
    if (startsWithAnyCase(url, "gopher")) {
        if (const auto rest = afterLongerScheme(url, "gopher"))
            return hostOfHttpUrl(*rest);
        return hostOfGopherUrl(url);
    }
    return std::nullopt;
}
