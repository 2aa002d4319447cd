// Fuzzes the URL host rules.
#include "import/urlrules.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    // Every rule gives a part of the URL itself.
    const auto inUrl = [&](const std::string& host) {
        if (url.find(host) == std::string_view::npos)
            std::abort();
    };
    if (const auto host = hostOfUrl(url))
        inUrl(*host);
    inUrl(hostOfHttpUrl(url));
    inUrl(hostOfFtpUrl(url));
    inUrl(hostOfGopherUrl(url));
    return 0;
}
