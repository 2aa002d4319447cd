#pragma once

#include "hosts/contenthash.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// What hostkite-apply does, apart from the process around it: it replaces one HOSTS file with
// the text it reads, through the program's own writer (the same backup, the same atomic
// replacement). Its caller has no rights of its own on the file, so everything it hands over
// is checked first.

// How a run ended: its exit status and the one line it says about it.
enum class ApplyStatus {
    Written = 0,
    WriteFailed = 1,    // the file system refused or failed; the writer says why
    BadUsage = 2,       // an argument that the helper does not know
    ContentRefused = 3, // NUL bytes, too large, or input that could not be read
    TargetRefused = 4,  // the HOSTS file is no regular file, or others control its place
    ChangedOnDisk = 5,  // the file is no longer what the caller based its change on
};

struct ApplyResult {
    ApplyStatus status = ApplyStatus::Written;
    std::string message;
};

// The largest HOSTS text accepted: far above any real file, well below what could exhaust the
// machine's memory.
inline constexpr std::size_t kMaxHostsText = std::size_t(64) << 20;

// Reads all of `fd` into `text`: refused when it holds a NUL byte (no text file does) or more
// than `limit` bytes. Reading stops at the first of either, so a caller cannot make the helper
// read without end.
ApplyResult readHostsText(int fd, std::string& text, std::size_t limit = kMaxHostsText);

// Why `hostsFile` may not be written on another user's behalf, or nothing: it must be a
// regular file (or not exist yet), reached through no link that a user other than root owns,
// in a directory that no other user may change.
std::optional<std::string> targetProblem(const std::filesystem::path& hostsFile);

// Replaces `etcDir`/hosts with `text`, under the lock that every Hostkite writer takes;
// `takeBackup` on the caller's first write since its start, which keeps the file as it was in
// hosts.hkbak beside it. With `basedOn` (what the caller last read or wrote), a file that holds
// anything else just before the replacement is left alone: another program changed it since.
// A write of the file in place that was cut short is finished first, from its journal (and
// the caller's change is then refused as one based on another text).
ApplyResult applyHostsText(const std::filesystem::path& etcDir, const std::string& text,
                           bool takeBackup,
                           const std::optional<ContentHash>& basedOn = std::nullopt);

// Only finishes a write of `etcDir`/hosts in place that a crash or a kill cut short, from its
// journal, under the same lock: for a caller that may not write the file and found one.
// Written also when there was none to finish (the message says which).
ApplyResult finishInterruptedHostsWrite(const std::filesystem::path& etcDir);
