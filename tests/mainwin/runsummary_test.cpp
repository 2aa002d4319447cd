// The status line's account of a run counts what was done: names asked apart from entries
// passed over, addresses changed apart from those left to review or kept, unknown names apart
// from names without an answer in time.
#include "mainwin/runsummary.h"

#include <gtest/gtest.h>

namespace {

// A table pairs the counts of a run and the outcome of its review with the exact status line they
// must give. Two builders fill the counts, and one test passes each row to runSummary and compares
// the whole text, so a change of wording or punctuation fails too.
struct SummaryCase {
    const char* what;
    RunCounts counts;
    // Proposals accepted in the review count as changes: 0 changed and 3 taken read "3 addresses
    // changed".
    std::size_t taken;
    // Taken and kept both use up proposals: of 4 proposed, 3 taken and 1 kept leave none "to
    // review".
    std::size_t kept;
    const char* line;
};

// The numbers go by position and share one type, so two swapped arguments still compile. The last
// four add up to the entries passed over: 1990 + 5 + 10 + 2 = 2007.
RunCounts counts(std::size_t asked, std::size_t changed, std::size_t proposed, std::size_t unknown,
                 std::size_t noAnswer, std::size_t blockList, std::size_t loopback,
                 std::size_t privateRange, std::size_t ignored, bool stopped = false) {
    RunCounts c;
    c.asked = asked;
    c.changed = changed;
    c.proposed = proposed;
    c.unknown = unknown;
    c.noAnswer = noAnswer;
    c.blockList = blockList;
    c.loopback = loopback;
    c.privateRange = privateRange;
    c.ignored = ignored;
    c.stopped = stopped;
    return c;
}

// Works on its own copy, so it can wrap counts() inside the table. Lines not read join the
// passed-over total: 1 loopback + 3 = 4.
RunCounts withNotRead(RunCounts c, std::size_t notRead) {
    c.notRead = notRead;
    return c;
}

// Zero counts drop out of the line, except names asked and addresses changed, which stay even at
// 0.
const SummaryCase kCases[] = {
    {"a block list with a few hosts of the user's", counts(7, 0, 4, 2, 1, 1990, 5, 10, 2), 0, 0,
     "Done Verifying: 7 names asked, 0 addresses changed, 4 to review, 2 unknown, 1 no answer; "
     "2007 passed over (1990 block list, 5 loopback, 10 private, 2 ignored)"},
    {"after the review", counts(7, 0, 4, 2, 1, 1990, 5, 10, 2), 3, 1,
     "Done Verifying: 7 names asked, 3 addresses changed, 1 kept, 2 unknown, 1 no answer; "
     "2007 passed over (1990 block list, 5 loopback, 10 private, 2 ignored)"},
    {"new hosts take their addresses", counts(2, 2, 0, 0, 0, 0, 0, 0, 0), 0, 0,
     "Done Verifying: 2 names asked, 2 addresses changed"},
    {"one of each", counts(1, 1, 0, 0, 0, 0, 1, 0, 0), 0, 0,
     "Done Verifying: 1 name asked, 1 address changed; 1 passed over (1 loopback)"},
    {"stopped before any answer", counts(0, 0, 0, 0, 0, 3, 0, 0, 0, true), 0, 0,
     "Stopped: 0 names asked, 0 addresses changed; 3 passed over (3 block list)"},
    {"lines the resolver does not read", withNotRead(counts(2, 0, 0, 0, 0, 0, 1, 0, 0), 3), 0, 0,
     "Done Verifying: 2 names asked, 0 addresses changed; 4 passed over (1 loopback, 3 not read "
     "by the resolver)"},
    {"closed review", counts(3, 0, 2, 0, 0, 0, 0, 0, 0), 0, 2,
     "Done Verifying: 3 names asked, 0 addresses changed, 2 kept"},
};

TEST(RunSummary, SaysWhatTheRunDid) {
    for (const SummaryCase& c : kCases) {
        // Names the row in a failure message, since the loop goes on after a mismatch.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runSummary(c.counts, c.taken, c.kept).toStdString(), c.line);
    }
}

} // namespace
