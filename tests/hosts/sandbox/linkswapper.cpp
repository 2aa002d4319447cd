// The other user of the attack tests (link-swap.sh): swaps names in a loop while a run of
// root's reads and writes them, until SIGTERM, then prints how many swaps it made.
//
//   hosts_link_swapper exchange A B      A and B trade places, again and again, in one step
//                                        each (renameat2 RENAME_EXCHANGE): the name A is
//                                        always there, now one file, now the other
//   hosts_link_swapper plant NAME TARGET NAME is a symbolic link to TARGET, then nothing,
//                                        again and again: for a name that only its first
//                                        taker may use (a sticky directory)
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::atomic<bool> stop{false};

void onTerm(int) {
    stop = true;
}

int usage() {
    std::fputs("usage: hosts_link_swapper exchange A B | plant NAME TARGET\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return usage();
    struct sigaction action {};
    action.sa_handler = onTerm;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    const std::string mode = argv[1];
    unsigned long long swaps = 0;
    if (mode == "exchange") {
        while (!stop) {
            if (::renameat2(AT_FDCWD, argv[2], AT_FDCWD, argv[3], RENAME_EXCHANGE) != 0) {
                std::fprintf(stderr, "hosts_link_swapper: cannot swap %s and %s: %s\n", argv[2],
                             argv[3], std::strerror(errno));
                return 1;
            }
            ++swaps;
        }
    } else if (mode == "plant") {
        while (!stop) {
            // Taken by root meanwhile (a sticky directory keeps it theirs): try again.
            if (::symlink(argv[3], argv[2]) == 0) {
                ++swaps;
                ::unlink(argv[2]);
            }
        }
    } else {
        return usage();
    }
    std::printf("%llu\n", swaps);
    return 0;
}
