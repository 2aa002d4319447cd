#include "cli/batchrun.h"

#include "session/hostssession.h"
#include "verify/runreport.h"
#include "verify/verifyrun.h"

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
        // The run's reports come on this thread, which runs it. What it changed is written to
        // the file as it is now: when another program changed it during the run, the run's
        // results are made on that program's text, and an entry it changed or removed keeps
        // its change.
        RunReporter reporter;
        std::string writeError;
        std::size_t mirrorsNotUpdated = 0;
        std::size_t passedOver = 0;
        QObject::connect(&reporter, &RunReporter::saveWanted, [&] {
            states.compare();
            ChangeSet changes = states.takeChanges();
            std::erase_if(changes,
                          [](const EntryChange& c) { return c.before.sameInFile(c.after); });
            const auto outcome = session.writeChanges(changes);
            if (!outcome.write.hosts.ok)
                writeError = outcome.write.hosts.message;
            for (const Result& error : outcome.write.mirrorErrors)
                notices.mirrorNotUpdated(error.message);
            mirrorsNotUpdated += outcome.write.mirrorErrors.size();
            passedOver = outcome.passedOver.size();
        });
        RunContext context{session.table, session.lookup};
        context.batchMode = true;
        context.reporter = &reporter;
        verifyRun(VerifyMode::All, context);
        // The end of the run: the sound, or the notice of what was written.
        if (options.soundEnabled)
            notices.playSound();
        else
            notices.finished(writeError, mirrorsNotUpdated);
        if (passedOver > 0)
            notices.startupFindings(std::to_string(passedOver) +
                                    " entries that another program changed during the run kept "
                                    "that program's change");
        status = !writeError.empty() || mirrorsNotUpdated > 0 ? 1 : 0;
    }
    session.close();
    return status;
}
