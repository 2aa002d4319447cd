#pragma once

// Fake resolvectl and nscd in a directory of their own, and a flush setup that uses only them
// and a HOSTS file of the test's: no test ever reaches this machine's own resolver caches.

#include "verify/resolvercaches.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class FakeCacheTools {
public:
    // `root`: a directory of the test's own; `systemHosts`: the file that counts as the
    // system's HOSTS file.
    FakeCacheTools(const std::filesystem::path& root, const std::filesystem::path& systemHosts)
        : m_root(root) {
        std::filesystem::create_directories(bin());
        std::filesystem::create_directories(root / "run");
        setup.systemHostsFile = systemHosts;
        setup.searchPath = {QString::fromStdString(bin().string())};
        setup.caches = CacheFlushSetup::defaultCaches();
        for (ResolverCache& cache : setup.caches)
            cache.daemonMark = root / "run" / cache.name;
    }

    std::filesystem::path bin() const { return m_root / "bin"; }
    std::filesystem::path log() const { return m_root / "calls.log"; }

    // A tool that notes its name and arguments in the log, runs `body` (shell) and exits.
    void install(const std::string& program, const std::string& body = "exit 0") const {
        const auto path = bin() / program;
        std::ofstream(path) << "#!/bin/sh\necho \"" << program << " $*\" >> '" << log().string()
                            << "'\n"
                            << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // The daemon of `cache` ("systemd-resolved", "nscd") runs.
    void daemonRuns(const std::string& cache) const { std::ofstream(m_root / "run" / cache) << ""; }
    std::string calls() const {
        std::ifstream in(log());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    CacheFlushSetup setup;

private:
    std::filesystem::path m_root;
};
