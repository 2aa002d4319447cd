// The main window's side of verification runs: their progress, their summary and the review
// of what they found.

#include "hosts/hosttable.h"
#include "mainwin/hosttablemodel.h"
#include "mainwin/mainwindow.h"
#include "mainwin/runsummary.h"
#include "resources/strings.h"
#include "services/app.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <utility>

void MainWindow::runStarted(RunScope scope, std::size_t entries) {
    m_runScope = scope;
    m_runFindings = {};
    m_runChanges.clear();
    m_runTotal = entries;
    m_quickAddButton->setEnabled(false);
    if (scope == RunScope::All)
        hideStatusLine();
    else if (scope == RunScope::Selected)
        setStatusLine(text(Text::verifyingSelected));
    setRunActionsEnabled(false);
}

void MainWindow::runEntryResults(const EntryResults& results) {
    std::vector<HostEntry*> changed;
    changed.reserve(static_cast<std::size_t>(results.size()));
    for (const EntryResult& result : results) {
        m_runFindings.add(result);
        if (!result.changed())
            continue;
        HostEntry* entry = result.entry;
        const bool off = entry->disabled();
        m_runChanges.push_back({entry, EntryState{result.before, result.stateBefore, false, off},
                                EntryState{result.texts, result.state, false, off}});
        changed.push_back(entry);
    }
    m_model->entriesChanged(changed);
}

void MainWindow::runProgress(std::size_t done, std::size_t entries) {
    m_progressBar->setValue(static_cast<int>(std::min(done, entries)));
}

void MainWindow::runFinished(const RunCounts& counts) {
    if (m_runScope == RunScope::All)
        showStatusLine();
    m_quickAddButton->setEnabled(true);
    setRunActionsEnabled(true);
    if (ChangeSet changes = std::exchange(m_runChanges, {}); !changes.empty()) {
        // The run made its changes on its own threads. As a step of its own, the change is
        // made by the step: the entries go back to where the run found them and the push
        // makes the run's results again, both in this one turn of the event loop.
        m_app.apply(changes, false);
        pushChange(tr("Verify"), std::move(changes));
    }
    m_lastRun = counts;
    setStatusLine(runSummary(counts));
    ReviewFindings findings = std::exchange(m_runFindings, {});
    // The run after a quick add or an import shows its failures in the list only: the user
    // did not ask for it.
    const bool wanted = !findings.newAddresses.empty() ||
                        (counts.scope != RunScope::UnresolvedOnly && !findings.empty());
    if (!wanted)
        return;
    auto* review = new VerifyReviewDialog(std::move(findings), m_statusLine->text(), this);
    review->setAttribute(Qt::WA_DeleteOnClose);
    m_review = review;
    connect(review, &QDialog::finished, this, [this, review](int result) {
        if (result == QDialog::Accepted) {
            applyReview(*review);
            return;
        }
        // Closed: nothing is changed, nothing goes on the ignore list.
        setStatusLine(runSummary(m_lastRun, 0, review->findings().newAddresses.size()));
    });
    // Window-modal: the list stays in view, and nothing changes it but the file itself.
    review->open();
}

void MainWindow::applyReview(const VerifyReviewDialog& review) {
    // The change goes to the file as it is now: one that another program made meanwhile is
    // read first, as the window would read it anyway.
    checkDiskChange();
    const TryLockGuard running(m_app.table.runLock);
    const std::vector<ReviewFindings::NewAddress>& found = review.findings().newAddresses;
    if (!running.ownsLock()) {
        m_app.beep();
        setStatusLine(tr("Not applied: another verification holds the table"));
        return;
    }
    ChangeSet changes;
    // Lines the window has read again since the run (another program changed the file): they
    // are found again as a replay finds them, and changed only where still as the run saw them.
    ChangeSet elsewhere;
    for (const std::size_t row : review.newAddressModel()->ticked()) {
        const ReviewFindings::NewAddress& one = found[row];
        HostEntry* entry = one.entry;
        const EntryState seen{one.texts, entry->state(), false, false};
        EntryState before = EntryState::of(*entry);
        const bool here = !entry->removed() && before.sameInFile(seen);
        if (!here)
            before = seen;
        EntryState after = before;
        after.texts.address = one.found;
        after.texts.statusText = StatusText::ok;
        after.state = HostState::Ok;
        (here ? changes : elsewhere).push_back({entry, std::move(before), std::move(after)});
    }
    std::size_t passedOver = 0;
    if (!elsewhere.empty()) {
        ReplayOutcome replayed = m_app.replay(elsewhere);
        // Made by the replay; the step below makes them again, as every step makes its change.
        m_app.apply(replayed.applied, false);
        passedOver = replayed.passedOver.size();
        changes.insert(changes.end(), std::make_move_iterator(replayed.applied.begin()),
                       std::make_move_iterator(replayed.applied.end()));
    }
    IgnoreAdditions ignores{&m_app.ignores, {}};
    const std::vector<IgnorePattern> listed = m_app.ignores.patterns();
    for (IgnorePattern& pattern : review.newAddressModel()->keptPatterns()) {
        const bool there = std::any_of(listed.begin(), listed.end(), [&](const IgnorePattern& p) {
            return p.text == pattern.text;
        });
        if (!there)
            ignores.patterns.push_back(std::move(pattern));
    }
    const std::size_t taken = changes.size();
    if (!changes.empty() || !ignores.empty())
        pushChange(text(Text::reviewStep), std::move(changes), std::move(ignores));
    QString line = runSummary(m_lastRun, taken, found.size() - taken);
    if (passedOver > 0)
        line += tr(" \u2014 %1 not changed: another program changed their lines meanwhile")
                    .arg(passedOver);
    setStatusLine(line);
}
