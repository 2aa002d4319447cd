#pragma once

#include "hosts/cacheflushreport.h"

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// The local caches of name lookups that may still answer with what the HOSTS file said before
// it was written: systemd-resolved's and nscd's. Each is flushed by its own tool, run without
// a shell, and only when its daemon runs; a cache that is not there is nothing to flush.
struct ResolverCache {
    std::string name; // as the status line names it
    QString program;  // looked for in CacheFlushSetup::searchPath
    QStringList arguments;
    std::filesystem::path daemonMark; // exists while the daemon runs (its socket, its directory)
};

// Everything the flush depends on outside the program, in one place so that tests can point
// it at fake tools and a HOSTS file of their own.
struct CacheFlushSetup {
    // Only a write of this file reaches the resolver; a copy elsewhere is nobody's.
    std::filesystem::path systemHostsFile = "/etc/hosts";
    // Where the tools are looked for; empty: $PATH, then the administrator's directories,
    // where Debian keeps nscd.
    QStringList searchPath;
    std::vector<ResolverCache> caches = defaultCaches();
    // A tool that takes longer is stopped and counts as failed.
    std::chrono::milliseconds timeout{5000};

    static std::vector<ResolverCache> defaultCaches();
};

// Whether `written` is the system's HOSTS file (the same file, by any path to it).
bool isSystemHostsFile(const std::filesystem::path& written, const CacheFlushSetup& setup);

// Flushes every cache of `setup` that exists, one after the other. Blocks until each tool has
// ended or timed out: run it off the window's thread.
CacheFlushReport flushResolverCaches(const CacheFlushSetup& setup);
