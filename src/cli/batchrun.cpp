#include "cli/batchrun.h"

#include "cli/hostssession.h"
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
            m_notices.finished(m_writeError);
    }
    void playSound() override { m_notices.playSound(); }
    void postSaveHosts() override {
        const HostsWriteResult result = m_session.writeHosts();
        if (!result.hosts.ok)
            m_writeError = result.hosts.error;
    }
    // A fresh session's runLock is free, so there is never a beep; the run's end is the
    // return of verifyRun, so no close request either.

    const std::string& writeError() const { return m_writeError; }

private:
    HostsSession& m_session;
    BatchNotices& m_notices;
    std::string m_writeError;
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
        // Every entry has its address before the run looks at it.
        session.lookUpNamedAddresses(read);
        BatchRunUi ui(session, notices);
        RunContext context{session.table, session.lookup, ui, true, options.soundEnabled};
        verifyRun(VerifyMode::All, context);
        status = ui.writeError().empty() ? 0 : 1;
    }
    session.close();
    return status;
}
