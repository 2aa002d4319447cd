#include "hosts/address.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

} // namespace

std::optional<std::uint32_t> parseDottedAddress(std::string_view text) {
    if (text.empty())
        return 0u;

    std::array<std::uint64_t, 4> parts{};
    int count = 0;
    std::size_t i = 0;
    for (;;) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return std::nullopt;
        int base = 10;
        if (text[i] == '0') {
            ++i;
            base = 8;
            if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
                base = 16;
                ++i;
            }
        }
        std::uint64_t value = 0;
        const std::size_t digitsStart = i;
        for (; i < text.size(); ++i) {
            const int d = digitValue(text[i], base);
            if (d < 0) {
                // 8 and 9 in an octal part make the whole text invalid, as in BSD.
                if (base == 8 && (text[i] == '8' || text[i] == '9'))
                    return std::nullopt;
                break;
            }
            value = value * base + d;
            if (value > 0xffffffffu)
                return std::nullopt;
        }
        if (base == 16 && i == digitsStart)
            return std::nullopt; // "0x" without a digit
        parts[count++] = value;
        if (i < text.size() && text[i] == '.') {
            if (count == 4 || value > 0xff)
                return std::nullopt;
            ++i;
            continue;
        }
        break;
    }
    if (i < text.size() && !isBlank(text[i]))
        return std::nullopt;

    std::uint64_t result = 0;
    switch (count) {
    case 1:
        result = parts[0];
        break;
    case 2:
        if (parts[1] > 0xffffff)
            return std::nullopt;
        result = parts[0] << 24 | parts[1];
        break;
    case 3:
        if (parts[2] > 0xffff)
            return std::nullopt;
        result = parts[0] << 24 | parts[1] << 16 | parts[2];
        break;
    default:
        if (parts[3] > 0xff)
            return std::nullopt;
        result = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
        break;
    }
    if (result == 0xffffffffu)
        return std::nullopt;
    return static_cast<std::uint32_t>(result);
}

bool isIPv6Address(std::string_view text) {
    if (text.empty() || text.size() > 100 || text.find(':') == std::string_view::npos)
        return false;
    std::string copy(text);
    // A zone index ("fe80::1%eth0") is valid in a HOSTS file; the address is what precedes it.
    if (const auto percent = copy.find('%'); percent != std::string::npos) {
        if (percent + 1 == copy.size())
            return false;
        copy.resize(percent);
    }
    in6_addr out{};
    return inet_pton(AF_INET6, copy.c_str(), &out) == 1;
}

std::string dottedText(std::uint32_t a) {
    return std::to_string(a >> 24) + '.' + std::to_string((a >> 16) & 0xff) + '.' +
           std::to_string((a >> 8) & 0xff) + '.' + std::to_string(a & 0xff);
}

bool sameAddress(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    const auto a4 = parseDottedAddress(a);
    const auto b4 = parseDottedAddress(b);
    if (a4 || b4)
        return a4 && b4 && *a4 == *b4;
    in6_addr a6{}, b6{};
    return ::inet_pton(AF_INET6, std::string(a).c_str(), &a6) == 1 &&
           ::inet_pton(AF_INET6, std::string(b).c_str(), &b6) == 1 &&
           std::memcmp(&a6, &b6, sizeof a6) == 0;
}
