#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The outcome of an operation that may fail. The files are the user's data, so a failure always
// carries a reason a person can read; its kind is for the callers that act on it, which compare
// kinds, never sentences.
struct Result {
    enum class Kind {
        None,   // no failure
        Failed, // a failure that no caller tells apart from others
        // The file is no longer the text the change was based on, and was not written: the
        // window asks whether to read it again, the command line and batch read it again and
        // make the change once more. The helper's status 5.
        ChangedOnDisk,
        // Another Hostkite process held the file's lock too long: trying again may work.
        Locked,
        // Another user controls the file or its place: it is not used. The helper's status 4.
        Refused,
        // No room on the file system or in the user's quota (ENOSPC, EDQUOT), where the writer
        // sees errno.
        NoSpace,
        // The user may not (EACCES, EPERM where the writer sees errno); polkit said no: a
        // refused password, or an account that may not act as administrator (pkexec's status
        // 127, "Not authorized").
        NotAllowed,
        // The user dismissed the password dialog (pkexec's status 126): they know why nothing
        // was written, so the window shows no message box.
        PasswordCancelled,
        // No polkit authentication agent runs in the user's session, so nobody could ask for
        // the password (pkexec's status 127, with its words for that): the window says how to
        // get one, rather than to try again.
        NoAuthenticationAgent,
        // Text that the helper does not take: NUL bytes, too large, not readable. Its status 3.
        BadInput,
        // An argument that the helper does not know. Its status 2.
        BadUsage,
    };

    bool ok = true;      // no failure: kind is None
    std::string message; // why, when !ok ("no permission to write /etc/hosts"); a success may
                         // say what it did
    Kind kind = Kind::None;

    static Result success(std::string said = {}) { return {true, std::move(said), Kind::None}; }
    static Result failure(std::string why, Kind kind = Kind::Failed) {
        return {false, std::move(why), kind == Kind::None ? Kind::Failed : kind};
    }

    // The standard wordings of the kinds, in one place.
    // "refused: WHY" (another user's file or place, or input that is not taken).
    static Result refused(std::string why, Kind kind = Kind::Refused);
    // "no permission to ACTION PATH" and the like, of the kind that `error` (errno) is.
    static Result fromErrno(int error, std::string_view action, const std::filesystem::path& path);
    // "PATH was changed by another program since Hostkite read it".
    static Result changedOnDisk(const std::filesystem::path& file);
    // "PATH is locked by another program; try again".
    static Result locked(const std::filesystem::path& file);

    // This failure with `lead` before its reason ("not writing PATH: "); of the same kind.
    Result within(std::string_view lead) const {
        return failure(std::string(lead) + message, kind);
    }
    // What a refusal says without its leading "refused: ", as a reason in another sentence.
    std::string_view reason() const;
};

// The kind of failure an errno value is.
Result::Kind kindOfError(int error);

// "no permission to write PATH" and the like, from an errno value.
std::string describeError(int error, std::string_view action, const std::filesystem::path& path);
