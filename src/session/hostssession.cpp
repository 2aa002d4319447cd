/*
 * Runs a session from start to end around one shared table: it reads the lists and the HOSTS file,
 * writes the table back, and saves the lists on closing. Opening leaves its findings in members
 * that later steps consult, such as dataFileUse, which decides whether the data file is written at
 * the end. Changes reach the file by way of the table, so they have to be applied there before a
 * write. When the file has changed on disk, the table is read again and the changes are replayed
 * on it under one lock.
 */
#include "session/hostssession.h"

#include "hosts/datafile.h"
#include "hosts/filewrite.h"
#include "hosts/setaside.h"
#include "verify/startlookups.h"

// `paths` is declared before `hostsFile`, so it is already filled when etcDir is read from it; `p`
// has been moved from by then.
HostsSession::HostsSession(AppPaths p, const Resolver& resolver)
    : paths(std::move(p))
    , hostsFile(paths.etcDir)
    , lookup{ignores, resolver} {}

// The order matters: tidy() uses what readLists() stored, and it may assign startupNotice
// outright, so the notice about an interrupted write is appended after it.
void HostsSession::open(std::time_t now) {
    readLists();
    tidy(now);
    if (const std::string said = finishInterruptedWrite(); !said.empty())
        startupNotice += (startupNotice.empty() ? "" : "; ") + said;
}

std::string HostsSession::finishInterruptedWrite() {
    interruptedWrite = hostsFile.finishInterruptedWrite();
    const auto file = hostsFile.path();
    if (!file)
        return {};
    const std::string name = file->string();
    if (!interruptedWrite.found)
        return interruptedWrite.result.ok ? std::string() : interruptedWrite.result.message;
    if (interruptedWrite.result.ok)
        return "a write of " + name + " was cut short; it is finished now, from its journal (" +
               hostsFile.backupPath().string() + " keeps the file as it was before that write)";
    return "a write of " + name + " was cut short and could not be finished (" +
           interruptedWrite.result.message +
           "): the file may be incomplete until Hostkite runs "
           "with the right to write it";
}

void HostsSession::readLists() {
    // A data file that another user could have planted or pointed elsewhere (a start as root
    // from a shared directory) is neither read nor written.
    const DataFileRead read = readDataFile(paths.dataFile(), mirrors, ignores);
    // Only stored here; tidy() turns both into notices, and close() goes by dataFileUse.
    dataFileUse = read.use;
    dataLinesPassedOver = read.passedOver;
}

void HostsSession::tidy(std::time_t now) {
    auto ownFiles = hostsFile.writtenFiles();
    if (dataFileUse.ok)
        ownFiles.push_back(paths.dataFile());
    removeLeftoverTemporaries(ownFiles, now);
    if (paths.etcDir)
        startupNotice = recoverSetAsideCopy(*paths.etcDir, fileTimeStamp()).message;
    if (!dataFileUse.ok)
        noteUnusedFile(paths.dataFile(), dataFileUse.message);
    if (!dataLinesPassedOver.empty())
        startupNotice += (startupNotice.empty() ? "" : "; ") +
                         describePassedOver(paths.dataFile(), dataLinesPassedOver);
}

void HostsSession::noteUnusedFile(const std::filesystem::path& file, const std::string& why) {
    startupNotice += (startupNotice.empty() ? "" : "; ") + file.string() + " is not used: " + why;
}

std::vector<HostEntry*> HostsSession::readHosts() {
    return hostsFile.readHostsFile(table, nullptr);
}

std::vector<HostEntry*> HostsSession::rereadHosts() {
    // readHosts() appends, so the old entries have to leave the table first or each line would be
    // there twice.
    table.retireAll();
    return readHosts();
}

void HostsSession::lookUpNamedAddresses(const std::vector<HostEntry*>& read) {
    std::vector<StartLookup> lookups = startLookupsFor(read);
    if (lookups.empty())
        return;
    runStartLookups(lookups, lookup.resolver);
    for (const auto& answer : lookups)
        applyStartLookup(answer);
}

HostsWriteResult HostsSession::writeHosts() {
    HostsWriteResult result = hostsFile.writeHostsFile(table, mirrors);
    // Cleared first, so that a write that flushes nothing does not show the report of an earlier
    // one.
    lastCacheFlush = {};
    const auto written = hostsFile.path();
    if (result.cacheFlush)
        lastCacheFlush = *result.cacheFlush; // flushed by whoever replaced the file
    else if (result.hosts.ok && written && isSystemHostsFile(*written, resolverCaches))
        lastCacheFlush = flushResolverCaches(resolverCaches);
    return result;
}

HostsSession::ChangesWritten HostsSession::writeChanges(const ChangeSet& changes) {
    ChangesWritten outcome;
    // The comparison, the read again and the write, with no other Hostkite process in between.
    const HostsFile::LockHold hold = hostsFile.holdLock();
    if (!hold.ok()) {
        outcome.write.hosts = hold.result();
        return outcome;
    }
    // A program that takes no lock may write between the comparison and the replacement; each
    // round makes the change again on what it wrote. One that writes every few milliseconds
    // needs several rounds.
    constexpr int kRounds = 10;
    // Round 0 writes the table as it stands, so `changes` must already be applied to it. If that
    // write reports ChangedOnDisk, round 1 reads the file again without asking, replays the whole
    // set and writes once more. Any other result, a failure included, ends the loop; after ten
    // rounds the caller gets the last ChangedOnDisk.
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0 || hostsFile.changedOnDisk()) {
            rereadHosts();
            ReplayOutcome replayed = replay(changes);
            // Replaced, not added to: each round replays the full set on a fresh table, so only
            // the latest list counts.
            outcome.passedOver = std::move(replayed.passedOver);
            outcome.reread = true;
        }
        outcome.write = writeHosts();
        if (outcome.write.hosts.kind != Result::Kind::ChangedOnDisk)
            break;
    }
    return outcome;
}

Result HostsSession::close() {
    if (!dataFileUse.ok)
        return {};
    return writeDataFile(paths.dataFile(), mirrors, ignores);
}

std::optional<HostsSession::BackupComparison> HostsSession::compareWithBackup(std::string& error) {
    // Not while this start's own backup is still being written.
    hostsFile.backupTaken();
    const std::filesystem::path backup = hostsFile.backupPath();
    std::error_code ec;
    // With `ec` the check does not throw; an error while looking counts as no backup.
    if (!hostsFile.path() || !std::filesystem::exists(backup, ec)) {
        error = "there is no backup " + backup.string() + " to put back";
        return std::nullopt;
    }
    Result failure;
    auto text = readWholeFile(backup, &failure);
    if (!text) {
        error = failure.message;
        return std::nullopt;
    }
    BackupComparison comparison{std::make_shared<const std::string>(std::move(*text)),
                                std::make_shared<const std::string>(HostsFile::formatTable(table)),
                                {}};
    // Compared only once the texts are in their shared strings: `lines` holds views into them,
    // which stay valid when the comparison is moved out.
    comparison.lines = changedLines(*comparison.current, *comparison.backup);
    return comparison;
}

// Borrows the session's table for the parse: its content is saved, emptied, filled from `text`,
// taken out and put back. Until the last step the table shows the other text, so nothing else may
// read it meanwhile.
HostTable::Content HostsSession::contentOf(std::shared_ptr<const std::string> text) {
    const HostTable::Content now = table.content();
    table.setContent({});
    HostsFile::parseInto(table, std::move(text), nullptr);
    HostTable::Content made = table.content();
    table.setContent(now);
    return made;
}
