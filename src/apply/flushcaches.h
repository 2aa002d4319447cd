#pragma once

#include "hosts/cacheflushreport.h"

#include <chrono>
#include <string>
#include <vector>

// The local resolver caches that hostkite-apply flushes as root after it has written the file,
// since the window's user may not: nscd takes `nscd -i hosts` only from root, and
// systemd-resolved may ask polkit. Each tool is run by an absolute path fixed here, without a
// shell, with an environment and descriptors of its own, and only when it is there and its
// daemon runs.
struct CacheTool {
    std::string name;                     // as the window's status line names it
    std::vector<std::string> programs;    // the first of them that is there is run
    std::vector<std::string> arguments;   // after the program's name
    std::vector<std::string> daemonMarks; // one of them exists while the daemon runs (a socket)
};

// systemd-resolved's and nscd's tools as Debian installs them, with `root` before every path
// ("" for the system's own; a test build's directory of fake ones).
std::vector<CacheTool> systemCacheTools(const std::string& root = {});

// Runs the tool of each cache in `tools` that is there, one after the other, and says which
// flushed and why any other did not. A tool that takes longer than `timeout` is killed and
// counts as failed.
CacheFlushReport flushCaches(const std::vector<CacheTool>& tools,
                             std::chrono::milliseconds timeout = std::chrono::seconds(5));
