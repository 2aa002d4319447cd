#include "hosts/setaside.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool onDisk(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

std::string fileTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

SetAsideRecovery recoverSetAsideCopy(const fs::path& directory, const std::string& stamp) {
    SetAsideRecovery result;
    const fs::path hosts = directory / "hosts";
    const fs::path aside = directory / "hosts.HKB";
    if (!onDisk(aside))
        return result;
    if (!onDisk(hosts)) {
        // The machine has been without its HOSTS file since the crash: one rename brings it
        // back, and nothing is deleted on the way.
        if (std::rename(aside.c_str(), hosts.c_str()) == 0) {
            result.outcome = SetAsideRecovery::Outcome::MovedBack;
            result.message = "Restored " + hosts.string() + " from " + aside.string() +
                             ", left behind by an interrupted verification";
            return result;
        }
    } else {
        // Somebody wrote a new HOSTS file since; the old copy may hold entries that are only
        // there, so it is kept under a name of its own. renameat2 with RENAME_NOREPLACE never
        // overwrites a copy kept earlier the same second.
        for (int n = 0; n < 100; ++n) {
            const fs::path kept =
                directory / ("hosts.HKB." + stamp + (n == 0 ? "" : "-" + std::to_string(n)));
            if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) ==
                0) {
                result.outcome = SetAsideRecovery::Outcome::KeptAside;
                result.keptAs = kept;
                result.message = "An older copy of the Hosts file, " + aside.string() +
                                 ", was kept as " + kept.string();
                return result;
            }
            if (errno != EEXIST)
                break;
        }
    }
    result.outcome = SetAsideRecovery::Outcome::Failed;
    result.message = "Could not tidy up " + aside.string() + ": " + std::strerror(errno);
    return result;
}
