#pragma once

// A directory that stands in for / to the cache flush of hostkite-apply (systemCacheTools with
// this root, or $HOSTKITE_APPLY_TEST_CACHE_ROOT for its test build): fake tools at the
// system's paths below it, and the daemons' sockets as plain files while they "run". No test
// reaches this machine's own caches.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class FakeCacheRoot {
public:
    explicit FakeCacheRoot(std::filesystem::path root)
        : root(std::move(root)) {
        std::filesystem::create_directories(this->root);
    }

    // A tool at `path` (as on the system: "/usr/sbin/nscd") that notes its name and arguments
    // in the log, runs `body` (shell) and exits. Its environment is the helper's, so the log's
    // place is written into it.
    void install(const std::string& path, const std::string& body = "exit 0") const {
        const auto file = below(path);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\necho \"" << file.filename().string() << " $*\" >> '"
                            << log().string() << "'\n"
                            << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    // The daemon whose socket is `path` ("/run/nscd/socket") runs.
    void daemonRuns(const std::string& path) const {
        const auto file = below(path);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "";
    }
    void bothDaemonsRun() const {
        daemonRuns("/run/systemd/resolve/io.systemd.Resolve");
        daemonRuns("/run/nscd/socket");
    }
    void bothToolsInstalled() const {
        install("/usr/bin/resolvectl");
        install("/usr/sbin/nscd");
    }

    std::filesystem::path below(const std::string& path) const { return root.string() + path; }
    std::filesystem::path log() const { return root / "calls.log"; }
    std::string calls() const {
        std::ifstream in(log());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    const std::filesystem::path root;
};
