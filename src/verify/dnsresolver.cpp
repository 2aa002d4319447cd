/*
 * Answers lookups by sending DNS queries through glibc's resolver and reading the raw response.
 * addressOf() and nameOf() turn their input into a query name and type; query() sets up a resolver
 * state, swaps its servers when only the local stub is configured, sends the question and gives
 * the bytes to parseReply(). Failures come in two kinds: NotFound for a definite no, NoAnswer when
 * no usable reply was had.
 */
#include "verify/dnsresolver.h"

#include "hosts/filewrite.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

namespace {

// DNS numbers are big-endian: the bytes 0x01 0x02 give 258. The caller must have checked that two
// bytes are there.
unsigned readShort(const unsigned char* p) {
    return unsigned(p[0]) << 8 | p[1];
}

// What a response holds for the question asked.
enum class Reply { Record, NoRecord, Malformed };

// Walks the response from front to back: header, questions, then answer records until one of the
// asked type and class IN turns up. Sizes are checked before the bytes are read, since the counts
// and lengths come from the network. Records of another type, such as a CNAME ahead of the
// address, are passed over. `out` is set only together with Reply::Record.
Reply parseReply(std::span<const unsigned char> response, DnsType type, std::string& out) {
    constexpr std::size_t headerSize = 12;
    if (response.size() < headerSize)
        return Reply::Malformed;
    // The low four bits of byte 3 are the response code; 0 means no error.
    if ((response[3] & 0x0f) != 0)
        return Reply::NoRecord; // an error code: there is no answer in it
    const unsigned char* const start = response.data();
    const unsigned char* const end = start + response.size();
    const unsigned questions = readShort(start + 4);
    const unsigned answers = readShort(start + 6);
    const unsigned char* p = start + headerSize;
    for (unsigned i = 0; i < questions; ++i) {
        const int nameLength = dn_skipname(p, end);
        // Behind its name a question has two bytes of type and two of class, hence the 4.
        if (nameLength < 0 || end - p < nameLength + 4)
            return Reply::Malformed;
        p += nameLength + 4;
    }
    for (unsigned i = 0; i < answers; ++i) {
        const int nameLength = dn_skipname(p, end);
        // The fixed part behind a record's name takes 10 bytes: type 2, class 2, time to live 4,
        // data length 2.
        if (nameLength < 0 || end - p < nameLength + 10)
            return Reply::Malformed;
        p += nameLength;
        const unsigned recordType = readShort(p);
        const unsigned recordClass = readShort(p + 2);
        const unsigned dataLength = readShort(p + 8);
        const unsigned char* data = p + 10;
        if (std::size_t(end - data) < dataLength)
            return Reply::Malformed;
        // Moved on before the type check, so that `continue` lands on the next record; `data`
        // still points into this one.
        p = data + dataLength;
        if (recordClass != ns_c_in || recordType != unsigned(type))
            continue;
        switch (type) {
        case DnsType::A:
        case DnsType::Aaaa: {
            const int family = type == DnsType::A ? AF_INET : AF_INET6;
            // inet_ntop reads 4 or 16 bytes whatever dataLength says, so any other length must be
            // turned away first.
            if (dataLength != (type == DnsType::A ? 4u : 16u))
                return Reply::Malformed;
            char text[INET6_ADDRSTRLEN];
            if (inet_ntop(family, data, text, sizeof text) == nullptr)
                return Reply::Malformed;
            out = text;
            return Reply::Record;
        }
        case DnsType::Ptr: {
            char name[NS_MAXDNAME];
            // A name in a response may be compressed, with pointers to earlier parts of the
            // message, so dn_expand needs the whole response and not just this record's data.
            if (dn_expand(start, end, data, name, sizeof name) < 0)
                return Reply::Malformed;
            out = name;
            return Reply::Record;
        }
        }
    }
    return Reply::NoRecord;
}

void setFailure(LookupFailure* failure, LookupFailure value) {
    if (failure)
        *failure = value;
}

// Only systemd-resolved's stub listeners among the servers that res_ninit found.
bool onlyResolvedStub(const struct __res_state& state) {
    // Without this an empty list would pass the loop and count as "only the stub".
    if (state.nscount <= 0)
        return false;
    for (int i = 0; i < state.nscount; ++i) {
        const sockaddr_in& server = state.nsaddr_list[i];
        if (server.sin_family != AF_INET) // an IPv6 server lives elsewhere in the state
            return false;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &server.sin_addr, text, sizeof text) == nullptr ||
            !isResolvedStubAddress(text))
            return false;
    }
    return true;
}

// Points `state` at `servers` instead of the ones of resolv.conf. IPv4 servers go into the
// classic list; IPv6 ones into the extension that res_ninit itself fills for them, from which
// res_nclose frees them.
bool useServers(struct __res_state& state, const std::vector<std::string>& servers) {
    int count = 0;
    for (const std::string& server : servers) {
        if (count == MAXNS)
            break;
        // inet_pton takes no zone index: "fe80::1%eth0" is parsed as "fe80::1", and the interface
        // goes into sin6_scope_id below.
        const std::string bare = server.substr(0, server.find('%'));
        in_addr v4{};
        in6_addr v6{};
        if (inet_pton(AF_INET, bare.c_str(), &v4) == 1) {
            sockaddr_in& slot = state.nsaddr_list[count];
            std::memset(&slot, 0, sizeof slot);
            slot.sin_family = AF_INET;
            slot.sin_port = htons(NS_DEFAULTPORT);
            slot.sin_addr = v4;
        } else if (inet_pton(AF_INET6, bare.c_str(), &v6) == 1) {
            // Allocated with calloc because the state releases it with free(); the fields not set
            // here start as zero.
            auto* slot = static_cast<sockaddr_in6*>(std::calloc(1, sizeof(sockaddr_in6)));
            if (slot == nullptr)
                continue;
            slot->sin6_family = AF_INET6;
            slot->sin6_port = htons(NS_DEFAULTPORT);
            slot->sin6_addr = v6;
            if (const auto percent = server.find('%'); percent != std::string::npos)
                slot->sin6_scope_id = if_nametoindex(server.c_str() + percent + 1);
            std::free(state._u._ext.nsaddrs[count]);
            state._u._ext.nsaddrs[count] = slot;
            // A zero family in the classic list sends glibc to the IPv6 entry at the same index.
            state.nsaddr_list[count].sin_family = 0;
        } else {
            continue;
        }
        ++count;
    }
    // Zero makes the next query take the list up afresh.
    state._u._ext.nscount = 0;
    state.nscount = count;
    return count > 0;
}

} // namespace

// parseReply() without the reason: a missing record and a malformed response both come back as
// nothing.
std::optional<std::string> firstAnswer(std::span<const unsigned char> response, DnsType type) {
    std::string out;
    if (parseReply(response, type, out) != Reply::Record)
        return std::nullopt;
    return out;
}

bool isResolvedStubAddress(const std::string& address) {
    return address == "127.0.0.53" || address == "127.0.0.54";
}

std::vector<std::string> nameServersOf(std::string_view text) {
    std::vector<std::string> servers;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // The last line may lack a newline; the text is then emptied, which ends the loop.
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        constexpr std::string_view keyword = "nameserver";
        if (!line.starts_with(keyword) || line.size() == keyword.size() ||
            !blank(line[keyword.size()]))
            continue;
        line.remove_prefix(keyword.size());
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        std::size_t end = 0;
        while (end < line.size() && !blank(line[end]) && line[end] != '#' && line[end] != ';')
            ++end;
        if (end > 0)
            servers.emplace_back(line.substr(0, end));
    }
    return servers;
}

DnsResolver::DnsResolver(std::filesystem::path stubUpstreamFile)
    : m_stubUpstreamFile(std::move(stubUpstreamFile)) {}

// `search` chooses res_nsearch, which tries the configured search domains, over res_nquery, which
// asks for the name as it stands.
std::optional<std::string> DnsResolver::query(const std::string& name, int type, bool search,
                                              LookupFailure* failure) const {
    // This stands for the early returns below, until a definite reply changes it to NotFound.
    setFailure(failure, LookupFailure::NoAnswer);
    // c_str() would end at an embedded null, and a different, shorter name would be asked for.
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return std::nullopt;
    // Closes the state on whichever return is taken; declared only once res_ninit has succeeded.
    struct Closer {
        struct __res_state& state;
        ~Closer() { res_nclose(&state); }
    } closer{state};

    if (onlyResolvedStub(state)) {
        // The stub would answer from the HOSTS file: ask the servers behind it, or nobody.
        const auto upstream = readWholeFile(m_stubUpstreamFile);
        if (!upstream)
            return std::nullopt;
        std::vector<std::string> servers;
        // A stub address in this list would lead straight back to the HOSTS file, so it is
        // dropped.
        for (auto& server : nameServersOf(*upstream))
            if (!isResolvedStubAddress(server))
                servers.push_back(std::move(server));
        if (!useServers(state, servers))
            return std::nullopt;
    }

    std::vector<unsigned char> answer(4096);
    int length = -1;
    // Two tries at most: if the first reports 6000 bytes against the buffer's 4096, the buffer
    // grows to 6000 and the question is sent once more. A failure, -1, ends the loop at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        length = search ? res_nsearch(&state, name.c_str(), ns_c_in, type, answer.data(),
                                      int(answer.size()))
                        : res_nquery(&state, name.c_str(), ns_c_in, type, answer.data(),
                                     int(answer.size()));
        // A longer answer was cut to the buffer: ask again with room for all of it.
        if (length <= int(answer.size()))
            break;
        answer.resize(std::size_t(length));
    }
    if (length < 0) {
        // NXDOMAIN, or the name exists without a record of this type: the name service knows
        // there is no answer. Anything else (time-out, SERVFAIL, refused) is no answer at all.
        if (state.res_h_errno == HOST_NOT_FOUND || state.res_h_errno == NO_DATA)
            setFailure(failure, LookupFailure::NotFound);
        return std::nullopt;
    }
    // parseReply() takes the end of the span for the end of the message, so the unused rest of the
    // buffer must go.
    answer.resize(std::min(answer.size(), std::size_t(length)));
    std::string out;
    switch (parseReply(answer, DnsType(type), out)) {
    case Reply::Record:
        return out;
    case Reply::NoRecord:
        setFailure(failure, LookupFailure::NotFound);
        return std::nullopt;
    // `failure` stays at NoAnswer: an unreadable response does not show that the name is missing.
    case Reply::Malformed:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> reverseLookupName(const std::string& address) {
    static constexpr char hex[] = "0123456789abcdef";
    in_addr v4{};
    // The address is in network order, so b[0] is the first number as written and the parts go out
    // from b[3] down.
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v4);
        return std::to_string(b[3]) + '.' + std::to_string(b[2]) + '.' + std::to_string(b[1]) +
               '.' + std::to_string(b[0]) + ".in-addr.arpa";
    }
    const std::string bare = address.substr(0, address.find('%'));
    in6_addr v6{};
    if (inet_pton(AF_INET6, bare.c_str(), &v6) != 1)
        return std::nullopt;
    std::string name;
    // Last byte first, and in each byte the low nibble before the high one: a final byte of 0x1a
    // gives "a.1.".
    for (int i = 15; i >= 0; --i) {
        name += hex[v6.s6_addr[i] & 0x0f];
        name += '.';
        name += hex[v6.s6_addr[i] >> 4];
        name += '.';
    }
    return name + "ip6.arpa";
}

std::optional<std::string> DnsResolver::addressOf(const std::string& name, AddressFamily family,
                                                  LookupFailure* failure) const {
    // A name that is itself an address is its own answer, as with getaddrinfo.
    if (family == AddressFamily::IPv4) {
        in_addr v4{};
        char text[INET_ADDRSTRLEN];
        if (inet_aton(name.c_str(), &v4) != 0 &&
            inet_ntop(AF_INET, &v4, text, sizeof text) != nullptr)
            return std::string(text);
        return query(name, int(DnsType::A), true, failure);
    }
    in6_addr v6{};
    char text[INET6_ADDRSTRLEN];
    // The round trip gives the address in its usual short form: "0:0:0:0:0:0:0:1" becomes "::1".
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1 &&
        inet_ntop(AF_INET6, &v6, text, sizeof text) != nullptr)
        return std::string(text);
    return query(name, int(DnsType::Aaaa), true, failure);
}

std::optional<std::string> DnsResolver::nameOf(const std::string& address,
                                               LookupFailure* failure) const {
    const auto name = reverseLookupName(address);
    // Text that is no address has no reverse name, so this is a definite NotFound and nobody is
    // asked.
    if (!name) {
        setFailure(failure, LookupFailure::NotFound);
        return std::nullopt;
    }
    // The reverse name is complete already, so no search domain may be added to it.
    return query(*name, int(DnsType::Ptr), false, failure);
}
