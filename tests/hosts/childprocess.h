#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a child process and hands back what it returned, or how the child died: for
// what a test may not do to its own process (give up root, lower its limits, mount in a
// namespace of its own).
inline std::string inChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::string said = body();
        for (std::string_view rest = said; !rest.empty();) {
            const ssize_t n = ::write(pipeFds[1], rest.data(), rest.size());
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string heard;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        heard.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        heard = "child killed by signal " + std::to_string(WTERMSIG(status));
    return heard;
}

// The user tests run as when they must not be root: nobody.
constexpr uid_t kNobody = 65534;

// As root, becomes nobody; as anybody else, stays who it is.
inline bool becomeOrdinaryUser() {
    return ::geteuid() != 0 || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
}
