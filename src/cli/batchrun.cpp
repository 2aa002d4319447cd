#include "cli/batchrun.h"

#include "session/hostssession.h"
#include "verify/runui.h"
#include "verify/verifyrun.h"

namespace {

// The run's side of a batch run: there is no window, so what a run would show is dropped, and
// the write it asks for happens at once on its own thread, before the notice that reports it.
class BatchRunUi final : public SilentRunUi {
public:
    BatchRunUi(HostsSession& session, BatchNotices& notices)
        : m_session(session)
        , m_notices(notices) {}

    void showMessage(RunMessage message) override {
        if (message == RunMessage::HostsUpdated)
            m_notices.finished(m_writeError, m_mirrorsNotUpdated);
    }
    void playSound() override { m_notices.playSound(); }
    // What the run changed is written to the file as it is now: when another program changed
    // it during the run, the run's results are made on that program's text, and an entry it
    // changed or removed keeps its change.
    void postSaveHosts() override {
        ChangeSet changes;
        if (m_states) {
            m_states->compare();
            changes = m_states->takeChanges();
            std::erase_if(changes,
                          [](const EntryChange& c) { return c.before.sameInFile(c.after); });
        }
        const auto outcome = m_session.writeChanges(changes);
        if (!outcome.write.hosts.ok)
            m_writeError = outcome.write.hosts.error;
        for (const auto& error : outcome.write.mirrorErrors)
            m_notices.mirrorNotUpdated(error);
        m_mirrorsNotUpdated += outcome.write.mirrorErrors.size();
        m_passedOver = outcome.passedOver.size();
    }
    void watch(EntryStates* states) { m_states = states; }
    // A fresh session's runLock is free, so there is never a beep; the run's end is the
    // return of verifyRun, so no close request either.

    // The run failed: the HOSTS file or a mirror of it was not written.
    bool failed() const { return !m_writeError.empty() || m_mirrorsNotUpdated > 0; }
    std::size_t passedOver() const { return m_passedOver; }

private:
    HostsSession& m_session;
    BatchNotices& m_notices;
    EntryStates* m_states = nullptr;
    std::string m_writeError;
    std::size_t m_mirrorsNotUpdated = 0;
    std::size_t m_passedOver = 0;
};

} // namespace

int runBatch(HostsSession& session, const BatchOptions& options, BatchNotices& notices) {
    // Without USE_HOSTS_FIRST=1 the program only reads the file and ends: the user is told,
    // the file is not rewritten.
    const bool resolverReady = session.paths.useHostsFirst == "1";
    if (!resolverReady)
        notices.resolverNotSet();
    const std::vector<HostEntry*> read = session.readHosts();
    if (!session.startupNotice.empty())
        notices.startupFindings(session.startupNotice);
    int status = 0;
    if (resolverReady) {
        // The entries as the file has them, before the names in the address field are looked up.
        EntryStates states(read);
        states.take();
        // Every entry has its address before the run looks at it.
        session.lookUpNamedAddresses(read);
        BatchRunUi ui(session, notices);
        ui.watch(&states);
        RunContext context{session.table, session.lookup, ui, true, options.soundEnabled};
        verifyRun(VerifyMode::All, context);
        if (ui.passedOver() > 0)
            notices.startupFindings(std::to_string(ui.passedOver()) +
                                    " entries that another program changed during the run kept "
                                    "that program's change");
        status = ui.failed() ? 1 : 0;
    }
    session.close();
    return status;
}
