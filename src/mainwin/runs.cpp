/*
 * Starts verification runs for the main window. Both entry points build the same context from the
 * window's table, lookup, control and reporter, and differ only in the entries they hand over.
 */
#include "mainwin/runs.h"

#include "mainwin/mainwindow.h"
#include "services/app.h"

namespace {
RunContext contextOf(MainWindow& window) {
    App& app = window.app();
    RunContext context{app.table, app.lookup};
    context.control = &window.runControl();
    context.reporter = &window.runReporter();
    // New addresses wait for the review at the run's end.
    context.newAddresses = NewAddressUse::Propose;
    return context;
}
} // namespace

void startRun(MainWindow& window, VerifyMode mode) {
    startVerifyRun(mode, contextOf(window));
}

void startSelectedRun(MainWindow& window) {
    startVerifySelectedRun(window.selectedEntries(), contextOf(window));
}
