/*
 * Builds failures in fixed wordings and sorts errno values into kinds. fromErrno takes its
 * sentence from describeError and its kind from kindOfError, which judge the number separately:
 * EROFS has its own sentence but is plain Failed.
 */
#include "hosts/result.h"

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRefusedLead = "refused: ";

} // namespace

Result Result::refused(std::string why, Kind kind) {
    return failure(std::string(kRefusedLead) + why, kind);
}

Result Result::fromErrno(int error, std::string_view action, const fs::path& path) {
    return failure(describeError(error, action, path), kindOfError(error));
}

Result Result::changedOnDisk(const fs::path& file) {
    return failure(file.string() + " was changed by another program since Hostkite read it",
                   Kind::ChangedOnDisk);
}

Result Result::locked(const fs::path& file) {
    return failure(file.string() + " is locked by another program; try again", Kind::Locked);
}

std::string_view Result::reason() const {
    std::string_view why = message;
    // Cuts the lead only at the very start: after within("not writing: ") the message comes back
    // whole. The view points into message and must not outlive it.
    if (why.starts_with(kRefusedLead))
        why.remove_prefix(kRefusedLead.size());
    return why;
}

Result::Kind kindOfError(int error) {
    switch (error) {
    // failure() turns None into Failed, so fromErrno with error 0 still gives a failure.
    case 0:
        return Result::Kind::None;
    case ENOSPC:
    case EDQUOT:
        return Result::Kind::NoSpace;
    case EACCES:
    case EPERM:
        return Result::Kind::NotAllowed;
    default:
        return Result::Kind::Failed;
    }
}

std::string describeError(int error, std::string_view action, const fs::path& path) {
    const std::string what = std::string(action) + " " + path.string();
    if (error == EACCES || error == EPERM)
        return "no permission to " + what;
    if (error == EROFS)
        return "cannot " + what + ": the file system is read-only";
    if (error == EFBIG)
        return "cannot " + what + ": it would be larger than this process may write (ulimit -f)";
    return "cannot " + what + ": " + std::strerror(error);
}
