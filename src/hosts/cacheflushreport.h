#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a flush of the local resolver caches did, after a write of the system's HOSTS file.
struct CacheFlushReport {
    std::vector<std::string> flushed;
    // "nscd: Only root is allowed to use this option!" for each that was there but refused.
    std::vector<std::string> failed;

    bool empty() const { return flushed.empty() && failed.empty(); }
    bool operator==(const CacheFlushReport&) const = default;
};

// How hostkite-apply tells the window which caches it flushed as root after its write, on its
// standard output: "flushed: systemd-resolved, nscd" when it flushed any, then a line
// "not flushed: NAME: WHY" for each that failed. Nothing when no cache was there. A protocol
// between the two programs, like the helper's exit status; the manual page documents it.
std::string cacheFlushLines(const CacheFlushReport& report);
// And back. Lines of another form are passed over.
CacheFlushReport parseCacheFlushLines(std::string_view text);
