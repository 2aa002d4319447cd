#include "mainwin/runs.h"

#include "mainwin/mainwindow.h"
#include "services/app.h"

namespace {
RunContext contextOf(MainWindow& window) {
    App& app = window.app();
    RunContext context{app.table, app.lookup, window.runUi()};
    context.control = &window.runControl();
    context.reporter = &window.runReporter();
    // New addresses wait for the review at the run's end.
    context.newAddresses = NewAddressUse::Propose;
    // The run records what it changes for the window's undo, on its own thread.
    if (const std::shared_ptr<EntryStates> states = window.runStates()) {
        context.started = [states] { states->take(); };
        context.walked = [states] { states->compare(); };
    }
    return context;
}
} // namespace

void startRun(MainWindow& window, VerifyMode mode) {
    startVerifyRun(mode, contextOf(window));
}

void startSelectedRun(MainWindow& window) {
    startVerifySelectedRun(window.selectedEntries(), contextOf(window));
}
