// The HOSTS file's side of the journal: finishing a write in place that was cut short.

#include "hosts/hostsfile.h"
#include "hosts/hostsjournal.h"

namespace fs = std::filesystem;

fs::path HostsFile::journalPath() const {
    return m_etcDir.value_or(fs::path()) / "hosts.hkjournal";
}

bool HostsFile::interruptedWritePending() const {
    if (!m_etcDir)
        return false;
    return readJournal(journalPath(), journalAttributes(*path())).state ==
           JournalRead::State::Complete;
}

HostsFile::InterruptedWrite HostsFile::finishInterruptedWrite() {
    InterruptedWrite outcome;
    if (!m_etcDir)
        return outcome;
    const fs::path current = *path();
    auto read = [&] { return readJournal(journalPath(), journalAttributes(current)); };
    // Most starts find none: no lock for them.
    if (read().state == JournalRead::State::None)
        return outcome;
    if (m_replacer) {
        outcome.found = interruptedWritePending();
        if (!outcome.found)
            return outcome;
        outcome.result = m_finisher
                             ? m_finisher()
                             : Result::failure("it needs the rights to write " + current.string());
        if (outcome.result.ok)
            keepBackupOnDisk();
        return outcome;
    }
    const LockHold held = holdLock();
    // Again under the lock: another Hostkite process may have finished it meanwhile.
    JournalRead journal = read();
    switch (journal.state) {
    case JournalRead::State::None:
        return outcome;
    case JournalRead::State::Refused:
        outcome.result = Result::failure(journal.error, Result::Kind::Refused);
        return outcome;
    case JournalRead::State::Torn:
        // The file was not touched: nothing to finish. Without the lock, the journal may be
        // another writer's, still being written.
        if (held.ok())
            removeJournal(journalPath());
        return outcome;
    case JournalRead::State::Complete:
        break;
    }
    outcome.found = true;
    if (!held.ok()) {
        outcome.result = held.result();
        return outcome;
    }
    // Written as every write is, in place again where it has to be: a kill now leaves the journal
    // as it is, for the next start. No backup: the file may be cut short.
    ReplaceOptions options;
    options.keepSameText = true;
    options.beforeReplace = [&](int newFile) {
        return m_lockHeld ? m_lock.prepareMove(newFile) : Result::success();
    };
    Result written = replaceFile(current, FileText::of(journal.text), options);
    m_lock.finishMove(written.ok);
    if (!written.ok) {
        outcome.result = written.within("cannot finish the write of " + current.string() +
                                        " that was cut short: ");
        return outcome;
    }
    outcome.result = removeJournal(journalPath());
    keepBackupOnDisk();
    return outcome;
}

void HostsFile::keepBackupOnDisk() {
    finishBackup();
    adoptBackupOnDisk();
    // The replacer keeps the backup at this program's first write: there is one already.
    m_replacerWrote = true;
}

Result HostsFile::settleJournal(Result written, bool touched) {
    if (!written.ok && touched) {
        written.message += "; " + journalPath().string() +
                           " keeps the new text, and the next start of Hostkite finishes the write";
        return written;
    }
    if (auto removed = removeJournal(journalPath()); !removed.ok && written.ok)
        return removed.within("written, but ");
    return written;
}
