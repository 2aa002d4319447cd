#pragma once

#include "verify/verifyrun.h"

class MainWindow;

// Starts a verification run on a thread of its own over the window's table, reporting to the
// window's RunReporter; returns at once.
void startRun(MainWindow& window, VerifyMode mode);
// The same over the rows selected now.
void startSelectedRun(MainWindow& window);
