// The helper's exit status is all the window learns of a result's kind: each status must come
// back as the kind that it was given for, and the numbers never change (the manual page and an
// installed window rely on them).
#include "hosts/applystatus.h"
#include "support/resultprinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplyStatus, EachStatusComesBackAsTheKindItWasGivenFor) {
    struct {
        int status;
        Result::Kind kind;
    } const protocol[] = {
        {0, Result::Kind::None},     {1, Result::Kind::Failed},  {2, Result::Kind::BadUsage},
        {3, Result::Kind::BadInput}, {4, Result::Kind::Refused}, {5, Result::Kind::ChangedOnDisk},
    };
    for (const auto& p : protocol) {
        SCOPED_TRACE(p.status);
        EXPECT_EQ(kindOfApplyStatus(p.status), p.kind);
        EXPECT_EQ(static_cast<int>(applyStatusOf(p.kind)), p.status);
    }
}

// A kind without a status of its own is a failed write to the window, never a success nor
// another kind it acts on.
TEST(ApplyStatus, EveryKindTravelsAsItselfOrAsAFailure) {
    for (Result::Kind kind : kAllKinds) {
        SCOPED_TRACE(kindName(kind));
        const ApplyStatus status = applyStatusOf(kind);
        const Result::Kind back = kindOfApplyStatus(static_cast<int>(status));
        if (back != kind) {
            EXPECT_EQ(status, ApplyStatus::WriteFailed);
            EXPECT_EQ(back, Result::Kind::Failed);
        }
    }
}

// What a crash or another program ends with says nothing of the helper's.
TEST(ApplyStatus, AStatusTheHelperDoesNotGiveIsAFailure) {
    for (int status : {-1, 6, 99, 126, 127, 255})
        EXPECT_EQ(kindOfApplyStatus(status), Result::Kind::Failed) << status;
}

} // namespace
