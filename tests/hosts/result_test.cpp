// The kinds that errno values are and the words they are told in: callers act on the kind (a
// full disk is no missing permission), people read the sentence.
#include "hosts/result.h"
#include "support/resultprinters.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

TEST(ResultFromErrno, KindAndWordsOfEachError) {
    struct {
        int error;
        Result::Kind kind;
        const char* message;
    } const cases[] = {
        {ENOSPC, Result::Kind::NoSpace, "cannot write /etc/hosts: No space left on device"},
        {EDQUOT, Result::Kind::NoSpace, "cannot write /etc/hosts: Disk quota exceeded"},
        {EACCES, Result::Kind::NotAllowed, "no permission to write /etc/hosts"},
        {EPERM, Result::Kind::NotAllowed, "no permission to write /etc/hosts"},
        // Not the user's lack of a right: root could not write there either.
        {EROFS, Result::Kind::Failed, "cannot write /etc/hosts: the file system is read-only"},
        {EFBIG, Result::Kind::Failed,
         "cannot write /etc/hosts: it would be larger than this process may write (ulimit -f)"},
        {EMFILE, Result::Kind::Failed, "cannot write /etc/hosts: Too many open files"},
        {EIO, Result::Kind::Failed, "cannot write /etc/hosts: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result result = Result::fromErrno(c.error, "write", "/etc/hosts");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.message, c.message);
    }
}

// A failure told within a longer sentence stays what it was: a full disk under "its backup
// could not be made" is still a full disk.
TEST(ResultWithin, KeepsTheKind) {
    for (Result::Kind kind : kAllKinds) {
        if (kind == Result::Kind::None)
            continue;
        const Result inner = Result::failure("why", kind);
        const Result outer = inner.within("not writing /etc/hosts: ");
        EXPECT_FALSE(outer.ok);
        EXPECT_EQ(outer.kind, kind);
        EXPECT_EQ(outer.message, "not writing /etc/hosts: why");
    }
}

// Nothing can fail without a kind that says so.
TEST(ResultFailure, IsNeverOfKindNone) {
    const Result result = Result::failure("why", Result::Kind::None);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, Result::Kind::Failed);
}

TEST(ResultRefused, ReasonWithoutItsLead) {
    const Result refused = Result::refused("/etc is another user's");
    EXPECT_EQ(refused.kind, Result::Kind::Refused);
    EXPECT_EQ(refused.message, "refused: /etc is another user's");
    EXPECT_EQ(refused.reason(), "/etc is another user's");
    EXPECT_EQ(Result::failure("cannot read x").reason(), "cannot read x");
}

} // namespace
