// A name server for benchmarks that answers every A query after a fixed delay, as a server
// across a network does (the kernel here has no netem to delay loopback). One thread, no
// blocking: queries are read as they come and each answer is sent when its time has come, so
// it keeps up with many thousands of queries a second.
//
// Usage: dnsdelay PORT DELAY-MS   (listens on 127.0.0.1 only)
// Every name gets one A record in 198.51.100.0/24; other query types get an empty answer.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
    Clock::time_point due;
    sockaddr_in to;
    std::vector<unsigned char> answer;
};

// The answer to `query`, or nothing for a packet that is no query.
std::vector<unsigned char> answerTo(const unsigned char* query, std::size_t length) {
    if (length < 12 || (query[2] & 0x80) != 0 || query[4] != 0 || query[5] != 1)
        return {};
    std::size_t p = 12;
    unsigned hash = 2166136261u;
    while (p < length && query[p] != 0) {
        if ((query[p] & 0xc0) != 0 || p + 1 + query[p] > length)
            return {};
        for (std::size_t i = p + 1; i <= p + query[p]; ++i)
            hash = (hash ^ query[i]) * 16777619u;
        p += 1 + query[p];
    }
    if (p + 5 > length)
        return {};
    const std::size_t questionEnd = p + 5;
    const unsigned type = unsigned(query[p + 1]) << 8 | query[p + 2];

    std::vector<unsigned char> answer(query, query + questionEnd);
    answer[2] = 0x84 | (query[2] & 0x01); // response, authoritative, recursion as asked
    answer[3] = 0x80;                     // recursion available, no error
    answer[6] = 0;
    answer[7] = type == 1 ? 1 : 0;
    answer[8] = answer[9] = answer[10] = answer[11] = 0;
    if (type == 1) {
        const unsigned char record[] = {
            0xc0, 12, 0, 1, 0,   1,  0,   0,
            0,    0,  0, 4, 198, 51, 100, static_cast<unsigned char>(hash % 254 + 1)};
        answer.insert(answer.end(), record, record + sizeof record);
    }
    return answer;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dnsdelay PORT DELAY-MS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const auto delay = std::chrono::milliseconds(std::atoi(argv[2]));

    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int size = 4 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &here.sin_addr);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0) {
        std::perror("dnsdelay: bind");
        return 1;
    }

    std::deque<Pending> pending; // in order of arrival, so in order of due time
    unsigned char buffer[4096];
    for (;;) {
        int timeout = -1;
        if (!pending.empty()) {
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(pending.front().due - Clock::now());
            timeout = wait.count() > 0 ? int(wait.count()) : 0;
        }
        pollfd fd{s, POLLIN, 0};
        poll(&fd, 1, timeout);
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(s, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0)
                break;
            auto answer = answerTo(buffer, std::size_t(n));
            if (!answer.empty())
                pending.push_back({Clock::now() + delay, from, std::move(answer)});
        }
        const auto now = Clock::now();
        while (!pending.empty() && pending.front().due <= now) {
            const Pending& p = pending.front();
            sendto(s, p.answer.data(), p.answer.size(), 0, reinterpret_cast<const sockaddr*>(&p.to),
                   sizeof p.to);
            pending.pop_front();
        }
    }
}
