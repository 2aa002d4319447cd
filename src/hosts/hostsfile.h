#pragma once

#include "hosts/cacheflushreport.h"
#include "hosts/contenthash.h"
#include "hosts/filewrite.h"
#include "hosts/hostentry.h"
#include "hosts/hostslock.h"
#include "hosts/lists.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class HostTable;

// One HOSTS line taken apart. The views point into the text that was parsed.
struct HostsLine {
    std::string_view address;
    std::string_view hostName;
    std::vector<std::string_view> aliases;
    std::string_view comments;
};

// The text of a HOSTS line as the system's resolver reads it: `line` without its line feed
// (`hasFeed` tells whether it had one), cut at its first NUL byte, without the blanks before
// the address. A view into `line`, or into `scratch` for the one line whose bytes the resolver
// reads differently (see the definition).
std::string_view resolverLineText(std::string_view line, bool hasFeed, std::string& scratch);

// The reading rule of a HOSTS line, as the resolver has it: fields separated by runs of blanks
// (space, tab, \v, \f, \r), "#" ending them, the address first, then the host name and the
// aliases. `text` is what resolverLineText gives (a line feed at its end is allowed). Nothing
// when it names nothing: a comment, a blank line, an address without a host name. The address
// is not checked: a line whose address the resolver refuses is still taken apart, to be shown
// as not read by it.
std::optional<HostsLine> parseHostsLine(std::string_view text);
// The same for a line as a line reader hands it over, its '\n' included when it had one.
inline std::optional<HostsLine> parseHostsLine(std::string_view line, std::string& scratch) {
    const bool hasFeed = line.ends_with('\n');
    return parseHostsLine(
        resolverLineText(hasFeed ? line.substr(0, line.size() - 1) : line, hasFeed, scratch));
}

// The reading rule of a line that comments an entry out: "#", at most one blank, then what
// parseHostsLine takes as an entry whose address the resolver reads ("#127.0.0.1 a",
// "# ::1 b c # note"). Any other comment (prose, "# 2 things", "## 10.0.0.1 x", an example
// indented after its comment sign) is nothing.
std::optional<HostsLine> parseDisabledHostsLine(std::string_view line);

// The line a new or changed entry is written as: the address, a tab, the host name, each alias
// after one space, " # " and the comment when it has more than blanks (without blanks at its
// end, and with no second space when it starts with a blank), then `lineEnd`.
void appendHostsLine(std::string& out, std::string_view address, std::string_view hostName,
                     std::string_view aliasesText, std::string_view comments,
                     std::string_view lineEnd = "\n");

// What one write of the HOSTS file writes: the table's order and its head and tail lines, taken
// on the thread that changes the table, so that the write itself may run on another thread.
// Entries are never deleted (a removed one keeps its place), so the pointers stay valid; their
// texts are read, each under its own guard, as the write goes.
struct HostsSnapshot {
    std::string headLines;
    std::string tailLines;
    std::vector<const HostEntry*> entries;
    bool crLfLineEnds = false;

    static HostsSnapshot of(const HostTable& table);
    // The file's text, produced in pieces of a few dozen kilobytes.
    FileText text() const;
};

// What a write did: the HOSTS file itself (Kind::ChangedOnDisk when it was not written because
// another program changed it after this one last read or wrote it), and any mirror that could
// not be updated, each with its failure.
struct HostsWriteResult {
    Result hosts;
    std::vector<Result> mirrorErrors;
    // The resolver caches that whoever replaced the file flushed after it (see
    // HostsFile::Replaced); nothing when that is left to this program.
    std::optional<CacheFlushReport> cacheFlush;
};

// The HOSTS file in $ETC: reading it into the table, writing the table back and copying it to
// the mirrors. Without ETC it touches no file.
class HostsFile {
public:
    explicit HostsFile(std::optional<std::filesystem::path> etcDir);
    ~HostsFile();
    HostsFile(const HostsFile&) = delete;
    HostsFile& operator=(const HostsFile&) = delete;

    // Appends the file's entries to `table` and returns them, in file order, so that a view
    // can insert them in one go. Lines that are no entry are kept with the entries (or as the
    // table's head and tail) and written back byte for byte, their line ends included; so is
    // the line of an entry while it is as read. A last line without a line feed gets one only
    // when something is written after it. A line whose first field is a host
    // name has the entry's host name looked up through `lookup` (when given). The first read also
    // starts the backup of the file, byte for byte as it was read, in the background. Without
    // `backUp` no backup is started: a read that may not lead to a write (a command that finds
    // nothing to do) changes no file; the first write then takes the backup from the file as it is
    // before it is replaced. `failure`, when given, tells why a file that is there could not be
    // read (nothing is read then).
    std::vector<HostEntry*> readHostsFile(HostTable& table, const AddressLookup& lookup,
                                          bool backUp = true, Result* failure = nullptr);
    // Parses HOSTS text into `table`; the reading half of readHostsFile.
    static std::vector<HostEntry*> parseInto(HostTable& table, std::string text,
                                             const AddressLookup& lookup);
    static std::vector<HostEntry*> parseInto(HostTable& table,
                                             std::shared_ptr<const std::string> text,
                                             const AddressLookup& lookup);

    // Rewrites the file from `table` (safely: see replaceFile) and copies it to every mirror,
    // in their order. Not over a change that another program made since this one last read or
    // wrote the file: the file on disk is compared with that once the new text is on disk, at
    // the last moment before it replaces the file, and a write over a change is refused with
    // Kind::ChangedOnDisk; the file keeps the other program's text until it is read again or
    // acceptDiskContent() is called. A file (or mirror) that already holds the text is not
    // written at all. The write holds the file's lock (holdLock) unless the caller does.
    // Before the first write of this start, "hosts.hkbak" holds the file as this start found
    // it, no more readable than the file; where the file can only be rewritten in place, it is
    // not written without that backup on disk, nor before its new text is on disk in the
    // journal (see finishInterruptedWrite). A new mirror gets the file's permission bits and
    // owner; a mirror that another user controls is refused.
    HostsWriteResult writeHostsFile(const HostTable& table, const MirrorList& mirrors);
    HostsWriteResult writeHostsFile(const HostsSnapshot& snapshot, const MirrorList& mirrors);
    // The HOSTS text `table` is written as.
    static std::string formatTable(const HostTable& table);

    // Copies the HOSTS file as it is on disk to `target` (a directory receives "hosts");
    // without ETC, "hosts" of the current directory.
    Result copyHostsFileTo(const std::filesystem::path& target);

    // Whether the file could be written now: a failure says why ("no permission to write
    // /etc/hosts"); a success when it can be (or when there is no ETC, and so nothing to write,
    // or a replacer writes it with rights of its own).
    Result mayWrite() const;

    // The lock that Hostkite processes take to write the file (see HostsLock), held until the
    // guard returned goes: a caller that reads, changes and writes the file holds it across all
    // three, so that no other Hostkite process writes in between. It waits at most
    // lockWait() for another holder; `ok()` false says why it failed (Kind::Locked: held too
    // long by another). Without ETC, with a replacer (whoever writes for this program locks),
    // or while this object holds the lock already, the guard holds nothing and is ok. The
    // guard belongs to the thread that writes the file and must not outlive this object.
    class LockHold {
    public:
        LockHold() = default;
        LockHold(LockHold&& other) noexcept;
        LockHold& operator=(LockHold&& other) noexcept;
        ~LockHold() { release(); }
        LockHold(const LockHold&) = delete;
        LockHold& operator=(const LockHold&) = delete;

        bool ok() const { return m_result.ok; }
        const Result& result() const { return m_result; }
        void release();

    private:
        friend class HostsFile;
        LockHold(HostsFile* owner, Result result)
            : m_owner(owner)
            , m_result(std::move(result)) {}
        HostsFile* m_owner = nullptr; // set while this guard is the one holding the lock
        Result m_result;
    };
    [[nodiscard]] LockHold holdLock();
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }
    // Runs between the last comparison of the file and its replacement: where a program that
    // takes no lock can still write. For tests.
    void setAfterComparison(std::function<void()> hook) { m_afterComparison = std::move(hook); }
    std::chrono::milliseconds lockWait() const { return m_lockWait; }

    // Who replaces the file at a write: by default this process (replaceFile, after the
    // backup). A program that may not write the file hands the text to one that may, telling
    // it whether this is its first write since start, which keeps the backup, and what the
    // file held when this program last read or wrote it (nothing when it does not know): the
    // replacer refuses a file that holds anything else with Kind::ChangedOnDisk. Set before
    // the file is read, so that this process does not try to take the backup itself.
    // A replacer that runs as root flushes the resolver caches itself after its write, which
    // this program may not, and says what it did in `cacheFlush` (reported with the write).
    struct Replaced {
        Replaced(Result result, std::optional<CacheFlushReport> cacheFlush = std::nullopt)
            : result(std::move(result))
            , cacheFlush(std::move(cacheFlush)) {}
        Result result;
        std::optional<CacheFlushReport> cacheFlush;
    };
    using Replacer = std::function<Replaced(const FileText& text, bool firstWrite,
                                            const std::optional<ContentHash>& basedOn)>;
    // With a replacer, `finisher` finishes a write in place that was cut short (see
    // finishInterruptedWrite), with the rights of whoever writes the file.
    using Finisher = std::function<Result()>;
    void setReplacer(Replacer replacer, Finisher finisher = {});
    bool hasReplacer() const { return static_cast<bool>(m_replacer); }

    // The writing half of writeHostsFile, for a writer that works for another program: the
    // file replaced by `text` under the lock, the backup taken first when `takeBackup` (that
    // program's first write since its start). Otherwise the backup on disk is the one an
    // in-place write relies on; only without one is it taken now. With `basedOn`, a file that
    // holds anything else just before the replacement is left as it is (Kind::ChangedOnDisk);
    // a file that is gone is written again. A file that holds `text` already is not written.
    Result replaceHostsText(const FileText& text, bool takeBackup,
                            const std::optional<ContentHash>& basedOn = std::nullopt);

    // A write in place keeps its new text in a journal beside the backup (see hostsjournal.h)
    // until the file is complete. Whether a write that a crash or a kill cut short is waiting to
    // be finished: a complete journal is there.
    bool interruptedWritePending() const;
    // Finishes such a write under the lock: the file gets the journal's text through the writer
    // (nothing is written where it holds that already), and the journal goes; a journal cut
    // short itself, written before the file was touched, is removed. No backup is ever taken
    // from the file a journal was found with: the backup on disk, which holds the file as it was
    // before the write that was cut short, becomes this start's own. `found` says whether there
    // was a write to finish; when it could not be finished, `result` says why and the journal
    // stays. A journal that is not to be trusted is left alone (not found, `result` says why).
    // Every write finishes a waiting one first, and is refused when that fails. With a
    // replacer, its finisher does the work (blocking, a password dialog included: never on a
    // window's thread).
    struct InterruptedWrite {
        bool found = false;
        Result result;
    };
    InterruptedWrite finishInterruptedWrite();
    // Takes the backup on disk as this start's own, so that no write of this start replaces it:
    // after a replacer finished a write that was cut short, it holds the file as it was before.
    void keepBackupOnDisk();

    // Whether the file on disk is no longer what this program last read or wrote: another
    // program has changed, created or replaced it with other text. False when that cannot be
    // told (never read, not readable now) and when it is gone.
    bool changedOnDisk() const;
    // Takes the file as it is on disk now as the text this program knows, so that the next
    // write replaces it: the user chose to overwrite the other program's change.
    void acceptDiskContent();
    // Whether `text` is what this program last read or wrote: a table that gives that text
    // holds nothing that the file lacked then.
    bool isKnownText(const FileText& text) const;
    // The last write was refused for such a change: the table holds what the file does not.
    bool lastWriteRefused() const { return m_lastWriteRefused; }

    // Where the file is; nothing without ETC.
    std::optional<std::filesystem::path> path() const;
    std::filesystem::path backupPath() const;
    std::filesystem::path journalPath() const;
    // True once the backup of this start is on disk.
    bool backupTaken();
    // The files the writer writes (none without ETC): where its temporary files may be left.
    std::vector<std::filesystem::path> writtenFiles() const;

private:
    Replaced replaceThroughReplacer(const FileText& text);
    Result writeBackup(const std::string& text, std::optional<FileAttributes> attributes);
    Result makeBackup(const std::filesystem::path& current);
    // Whether the file may be rewritten in place: only with the backup of this start on disk
    // as it was written, to put back what a write stopped midway cuts up.
    Result readyForInPlace(const std::filesystem::path& current);
    void finishBackup();
    // After a write in place whose new text went to the journal first: the journal goes, unless
    // the write failed after it `touched` the file, which the next start then finishes.
    Result settleJournal(Result written, bool touched);
    // Takes the backup already on disk as this start's own.
    void adoptBackupOnDisk();

    // The file on disk now; nothing when it cannot be read although it is there.
    std::optional<ContentHash> onDisk() const;
    // A write refused for another program's change of the file.
    Result refusedAsChanged() const;

    std::optional<std::filesystem::path> m_etcDir;
    // What the file held when this program last read or wrote it, or that there was none.
    // Nothing until it was read.
    std::optional<ContentHash> m_known;
    bool m_lastWriteRefused = false;
    bool m_backupTaken = false;
    // What the backup holds: the text it was written from.
    ContentHash m_backupHash;
    // The file's lock while a LockHold holds it.
    HostsLock m_lock;
    std::function<void()> m_afterComparison;
    bool m_lockHeld = false;
    std::chrono::milliseconds m_lockWait = HostsLock::kDefaultWait;
    // The permission bits and owner of the file as read: the backup gets them.
    std::optional<FileAttributes> m_originalAttributes;
    // The backup of the file as it was read is written in the background, so that the first
    // save after start does not pay for two writes. The thread shares the text it writes.
    std::thread m_backupWriter;
    std::atomic<bool> m_backupWritten{false};
    // The text as this start read it, until its backup is on disk.
    std::shared_ptr<const std::string> m_original;
    Replacer m_replacer;
    Finisher m_finisher;
    // The replacer has written once since start, and with that kept the backup.
    bool m_replacerWrote = false;
};
