#pragma once

#include "verify/runreport.h"

#include <QString>
#include <cstddef>

// The status line's account of a run: what it asked and what became of it.
//   "Done Verifying: 7 names asked, 4 addresses changed, 2 unknown, 1 no answer; 2007 passed
//    over (1990 block list, 5 loopback, 10 private, 2 ignored)"
// `taken` and `kept`: the run's new addresses that the user has since taken or left in the
// review. New addresses neither taken nor kept yet are "to review". Parts that count nothing
// are left out, but for the names asked and the addresses changed.
QString runSummary(const RunCounts& counts, std::size_t taken = 0, std::size_t kept = 0);
