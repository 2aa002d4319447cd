#pragma once

#include <filesystem>
#include <mutex>

// Moves the HOSTS file out of the resolver's way while the name service is asked about its
// hosts, and puts it back afterwards. Callers overlap (a whole verification run, a lookup from
// the entry dialog), so a counter makes only the first set-aside and the last restore touch
// the files.
class HostsSetAside {
public:
    // `directory` holds "hosts" and its set-aside name "hosts.HKB".
    explicit HostsSetAside(std::filesystem::path directory);

    void setAsideHosts();
    void restoreHosts();

    // Callers between their setAsideHosts and restoreHosts.
    int depth() const;
    // False while a set-aside is requested but the file could not be moved (no permission to
    // rename in the directory, a file mounted over): the resolver still sees the file.
    bool hostsHidden() const;

    // An earlier run that died while the file was set aside left "hosts.HKB" and no "hosts":
    // move it back. Runs at start and before each first set-aside, never while one is in force.
    void recoverInterrupted();

    // The last step of every exit: puts the file back if it is set aside and stops any later
    // set-aside, so no exit leaves the HOSTS file moved away.
    void shutdown();

    // Runs `fn(path)` with the path of the file that holds the HOSTS content right now (the
    // set-aside copy while the file is set aside), with set-aside and restore held off.
    template <typename Fn> auto withCurrentFile(Fn fn) {
        std::lock_guard lock(m_mutex);
        return fn(m_hidden ? m_asidePath : m_hostsPath);
    }

    const std::filesystem::path& hostsPath() const { return m_hostsPath; }
    const std::filesystem::path& asidePath() const { return m_asidePath; }

private:
    void recoverLocked();

    mutable std::mutex m_mutex;
    std::filesystem::path m_hostsPath;
    std::filesystem::path m_asidePath;
    int m_depth = 0;
    bool m_hidden = false;
    bool m_closed = false;
};
