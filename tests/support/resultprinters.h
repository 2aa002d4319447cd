/*
 * Turns a result kind into the spelling of its enumerator, so that a failed comparison shows
 * "Locked" and not a bare value. GoogleTest finds PrintTo by argument-dependent lookup, and
 * PrintTo prints what kindName returns. kAllKinds is a list of its own, so a new kind has to be
 * added to both the switch and the array.
 */
#pragma once

// Readable result kinds in GoogleTest's failure messages, and in what a child process reports.
#include "hosts/result.h"

#include <ostream>

inline const char* kindName(Result::Kind kind) {
    // There is no default label, so that a compiler's switch warning can point out a kind without
    // a case.
    switch (kind) {
    case Result::Kind::None:
        return "None";
    case Result::Kind::Failed:
        return "Failed";
    case Result::Kind::ChangedOnDisk:
        return "ChangedOnDisk";
    case Result::Kind::Locked:
        return "Locked";
    case Result::Kind::Refused:
        return "Refused";
    case Result::Kind::NoSpace:
        return "NoSpace";
    case Result::Kind::NotAllowed:
        return "NotAllowed";
    case Result::Kind::PasswordCancelled:
        return "PasswordCancelled";
    case Result::Kind::NoAuthenticationAgent:
        return "NoAuthenticationAgent";
    case Result::Kind::BadInput:
        return "BadInput";
    case Result::Kind::BadUsage:
        return "BadUsage";
    }
    // Reached for a value that matches no case, such as a number cast to the enum.
    return "?";
}

inline void PrintTo(Result::Kind kind, std::ostream* os) {
    *os << kindName(kind);
}

// Every kind, for tables that must cover them all.
inline constexpr Result::Kind kAllKinds[] = {
    Result::Kind::None,
    Result::Kind::Failed,
    Result::Kind::ChangedOnDisk,
    Result::Kind::Locked,
    Result::Kind::Refused,
    Result::Kind::NoSpace,
    Result::Kind::NotAllowed,
    Result::Kind::PasswordCancelled,
    Result::Kind::BadInput,
    Result::Kind::BadUsage,
    Result::Kind::NoAuthenticationAgent,
};
