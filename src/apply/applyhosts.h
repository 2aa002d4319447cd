#pragma once

#include "hosts/applystatus.h"
#include "hosts/contenthash.h"
#include "hosts/result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// What hostkite-apply does, apart from the process around it: it replaces one HOSTS file with
// the text it reads, through the program's own writer (the same backup, the same atomic
// replacement). Its caller has no rights of its own on the file, so everything it hands over
// is checked first.

// Each step returns a Result; the process ends with the status applyStatusOf gives its kind
// (applystatus.h) and its message as the one line it says.

// The largest HOSTS text accepted: far above any real file, well below what could exhaust the
// machine's memory.
inline constexpr std::size_t kMaxHostsText = std::size_t(64) << 20;

// Reads all of `fd` into `text`: refused when it holds a NUL byte (no text file does) or more
// than `limit` bytes (Kind::BadInput). Reading stops at the first of either, so a caller cannot
// make the helper read without end.
Result readHostsText(int fd, std::string& text, std::size_t limit = kMaxHostsText);

// Whether `hostsFile` may be written on another user's behalf (Kind::Refused, and why, when
// not): it must be a regular file (or not exist yet), reached through no link that a user other
// than root owns, in a directory that no other user may change.
Result checkTarget(const std::filesystem::path& hostsFile);

// Replaces `etcDir`/hosts with `text`, under the lock that every Hostkite writer takes;
// `takeBackup` on the caller's first write since its start, which keeps the file as it was in
// hosts.hkbak beside it. With `basedOn` (what the caller last read or wrote), a file that holds
// anything else just before the replacement is left alone: another program changed it since.
// A write of the file in place that was cut short is finished first, from its journal (and
// the caller's change is then refused as one based on another text). A success says what was
// done.
Result applyHostsText(const std::filesystem::path& etcDir, const std::string& text, bool takeBackup,
                      const std::optional<ContentHash>& basedOn = std::nullopt);

// Only finishes a write of `etcDir`/hosts in place that a crash or a kill cut short, from its
// journal, under the same lock: for a caller that may not write the file and found one.
// A success also when there was none to finish (the message says which).
Result finishInterruptedHostsWrite(const std::filesystem::path& etcDir);
