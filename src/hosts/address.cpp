/*
 * Reads address texts in two ways: the loose BSD numeric forms, giving a number, and the strict
 * form of the system's resolver, giving bytes. The strict reading goes through one internal
 * function that tries dotted IPv4 first and then IPv6; the check for a readable address, the
 * comparison of two spellings and the refusal messages all build on it. The loose reading serves
 * there to tell a short or octal number from a host name. No state is kept between calls.
 */
#include "hosts/address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <string>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Letters count as hexadecimal digits first and are then held against the base, so 'a' gives 10 in
// base 16 and -1 in base 8 or 10.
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
        // Each part must start with a digit, so "1." and "1..2" end here, as does a leading blank.
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return std::nullopt;
        int base = 10;
        // The zero is consumed as the octal prefix; a lone "0" then has no further digits and
        // keeps the value 0.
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
            // Checked after every digit, so the 64-bit value cannot overflow however long the text
            // is.
            if (value > 0xffffffffu)
                return std::nullopt;
        }
        if (base == 16 && i == digitsStart)
            return std::nullopt; // "0x" without a digit
        parts[count++] = value;
        if (i < text.size() && text[i] == '.') {
            // A part before a dot fills exactly one byte. Refusing a dot after the fourth part
            // also keeps the index into parts below 4.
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
        // A percent sign needs a zone name after it; the name itself is not checked.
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

namespace {

// The address in the resolver's binary form: 4 bytes for IPv4, 16 for IPv6, none when it is
// not read.
struct BinaryAddress {
    int family = 0;
    // IPv4 uses the first four bytes and the rest stay zero, so two addresses can be compared over
    // the whole array.
    std::array<unsigned char, 16> bytes{};
};
// inet_pton's IPv4 form, read in place (every line of a large file has an address): four
// decimal parts of at most 255, no leading zero, nothing else.
bool dottedQuad(std::string_view text, unsigned char* out) {
    int parts = 0;
    unsigned value = 0;
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (digit && value == 0)
                return false; // a leading zero
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > 255)
                return false;
            // A part is counted at its first digit, so a fifth one is refused before anything is
            // written past out[3].
            if (!digit && ++parts > 4)
                return false;
            digit = true;
        } else if (c == '.' && digit && parts < 4) {
            // Bytes are stored as parts end, so a text refused later leaves some of them in out.
            out[parts - 1] = static_cast<unsigned char>(value);
            value = 0;
            digit = false;
        } else {
            return false;
        }
    }
    if (parts != 4 || !digit)
        return false;
    out[3] = static_cast<unsigned char>(value);
    return true;
}

std::optional<BinaryAddress> binaryOf(std::string_view text) {
    BinaryAddress out;
    if (dottedQuad(text, out.bytes.data())) {
        out.family = AF_INET;
        return out;
    }
    // inet_pton wants a terminated string; the longest IPv6 text is 45 characters.
    char copy[64];
    // The size limit leaves room for the terminator, and a text without a colon cannot be IPv6.
    if (text.empty() || text.size() >= sizeof copy || text.find(':') == std::string_view::npos)
        return std::nullopt;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    // On success all 16 bytes are overwritten, including any that the IPv4 attempt left.
    if (::inet_pton(AF_INET6, copy, out.bytes.data()) != 1)
        return std::nullopt;
    out.family = AF_INET6;
    return out;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool resolverReads(std::string_view text) {
    return binaryOf(text).has_value();
}

// "localhost" is a name, while "0x7f.1" has letters too but parses as a number and is none.
bool addressIsAName(std::string_view text) {
    return !text.empty() && !resolverReads(text) && !parseDottedAddress(text) &&
           !text.starts_with(kByteOrderMark) &&
           text.find_first_of(":[]%") == std::string_view::npos &&
           std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// The first matching reason wins, so the specific causes stand before the general ones.
std::string whyResolverRefuses(std::string_view text) {
    if (text.empty())
        return "there is no address";
    if (resolverReads(text))
        return {};
    if (text.starts_with(kByteOrderMark))
        return "an invisible byte-order mark (bytes EF BB BF, left by some editors) stands "
               "before the address";
    if (text.starts_with('['))
        return "brackets are not written around an address in the Hosts file";
    if (const auto percent = text.find('%'); percent != std::string_view::npos) {
        if (resolverReads(text.substr(0, percent)))
            return "the resolver reads no zone index (" + std::string(text.substr(percent)) +
                   ") after an IPv6 address";
    }
    if (const auto classic = parseDottedAddress(text)) {
        const std::string full = dottedText(*classic);
        // Four decimal parts, one with a leading zero: an octal number to some programs.
        const bool fourDecimal =
            std::count(text.begin(), text.end(), '.') == 3 &&
            std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; });
        if (fourDecimal)
            return "a part of it has a leading zero, which the resolver does not read (some "
                   "programs read it as octal)";
        return "the resolver reads only four decimal numbers; write it as " + full;
    }
    if (addressIsAName(text))
        return "a host name stands where the address belongs";
    if (std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; }))
        return "it is not four numbers from 0 to 255 separated by dots";
    return "it is not an IPv4 or IPv6 address";
}

bool sameAddress(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    const auto a2 = binaryOf(a);
    const auto b2 = binaryOf(b);
    return a2 && b2 && a2->family == b2->family && a2->bytes == b2->bytes;
}
