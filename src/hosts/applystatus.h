#pragma once

#include "hosts/result.h"

// hostkite-apply's exit status: how a run ended, for the window that started it through pkexec
// (with one line on standard error that says why). The numbers are a protocol between the two
// programs, kept here in the core that both build on, and documented in the manual page; they
// never change.
enum class ApplyStatus {
    Written = 0,
    WriteFailed = 1,    // the file system refused or failed; the writer says why
    BadUsage = 2,       // an argument that the helper does not know
    ContentRefused = 3, // NUL bytes, too large, or input that could not be read
    TargetRefused = 4,  // the HOSTS file is no regular file, or others control its place
    ChangedOnDisk = 5,  // the file is no longer what the caller based its change on
};

// The status that a result of the helper's ends it with: the one place where kinds become
// statuses. Kinds that the window does not tell apart from a failed write share its status.
constexpr ApplyStatus applyStatusOf(Result::Kind kind) {
    switch (kind) {
    case Result::Kind::None:
        return ApplyStatus::Written;
    case Result::Kind::BadUsage:
        return ApplyStatus::BadUsage;
    case Result::Kind::BadInput:
        return ApplyStatus::ContentRefused;
    case Result::Kind::Refused:
        return ApplyStatus::TargetRefused;
    case Result::Kind::ChangedOnDisk:
        return ApplyStatus::ChangedOnDisk;
    case Result::Kind::Failed:
    case Result::Kind::Locked:
    case Result::Kind::NoSpace:
    case Result::Kind::NotAllowed:
    case Result::Kind::PasswordCancelled:
    case Result::Kind::NoAuthenticationAgent:
        break;
    }
    return ApplyStatus::WriteFailed;
}

// And back, for the window: the kind of result that the helper's exit status stands for. A
// status the helper does not give (a crash's, another program's) is a failure.
constexpr Result::Kind kindOfApplyStatus(int status) {
    switch (status) {
    case static_cast<int>(ApplyStatus::Written):
        return Result::Kind::None;
    case static_cast<int>(ApplyStatus::BadUsage):
        return Result::Kind::BadUsage;
    case static_cast<int>(ApplyStatus::ContentRefused):
        return Result::Kind::BadInput;
    case static_cast<int>(ApplyStatus::TargetRefused):
        return Result::Kind::Refused;
    case static_cast<int>(ApplyStatus::ChangedOnDisk):
        return Result::Kind::ChangedOnDisk;
    default:
        return Result::Kind::Failed;
    }
}
