// Fuzzes the address parsers against the C library's: the dotted IPv4 parser must agree with
// inet_aton except where the host entry's rules say otherwise (the empty text, all ones), and
// the IPv6 check with inet_pton.
#include "hosts/address.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char* what, const std::string& text) {
    if (!ok) {
        std::fprintf(stderr, "%s: \"%s\"\n", what, text.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto ours = parseDottedAddress(text);

    if (text.find('\0') == std::string::npos) {
        in_addr theirs{};
        const bool theyParse = inet_aton(text.c_str(), &theirs) != 0;
        if (text.empty()) {
            check(ours == 0u, "the empty text is 0.0.0.0", text);
        } else if (theyParse && ntohl(theirs.s_addr) == 0xffffffffu) {
            check(!ours, "all ones is no address", text);
        } else {
            check(ours.has_value() == theyParse, "inet_aton disagrees on validity", text);
            if (ours)
                check(*ours == ntohl(theirs.s_addr), "inet_aton disagrees on the value", text);
        }

        const bool v6 = isIPv6Address(text);
        const auto percent = text.find('%');
        const std::string bare = text.substr(0, percent);
        in6_addr out{};
        const bool theyParse6 = text.size() <= 100 &&
                                inet_pton(AF_INET6, bare.c_str(), &out) == 1 &&
                                (percent == std::string::npos || percent + 1 < text.size());
        check(v6 == theyParse6, "inet_pton disagrees on an IPv6 address", text);
    } else if (ours) {
        // A NUL is no blank: it can only follow the address after a blank.
        check(text.find_first_of(" \t\n\r\f\v") < text.find('\0'), "a NUL ends no address", text);
    }

    // An address's dotted text reads back as the address.
    if (ours)
        check(parseDottedAddress(dottedText(*ours)) == ours, "dotted text reads back", text);
    return 0;
}
