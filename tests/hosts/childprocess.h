#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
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

// A private mount namespace, so that mounts of a test stay inside its child process. Empty
// when it worked, else why not.
inline std::string privateMounts() {
    if (::geteuid() != 0)
        return "skip: mounting needs root";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return std::string("skip: no private mount namespace here: ") + std::strerror(errno);
    return {};
}

// Fills the file system of `dir` up: no block left (a filler file) and, with `inodes`, no
// file can be created either.
inline void fillUp(const std::filesystem::path& dir, bool inodes) {
    const int filler = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    for (int i = 0; inodes; ++i)
        inodes = ::mknod((dir / ("empty" + std::to_string(i))).c_str(), S_IFREG | 0600, 0) == 0;
}
