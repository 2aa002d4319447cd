#pragma once

#include "hosts/filewrite.h"

#include <chrono>
#include <filesystem>

// The lock that every Hostkite process takes to write a HOSTS file (the window, the command
// line, hostkite-apply): an open-file-description write lock (F_OFD_SETLK) on the file itself,
// opened for reading and writing. So only a process that may write the file can hold it, and
// no other user can keep root from writing; the kernel lets go of it with the holder's last
// descriptor, when the holder ends or crashes, and there is never a lock file to clean up.
//
// The lock belongs to a file, not to its name: a writer replaces the file by renaming another
// over it. After taking it, the holder checks that the path still names the file it locked and
// starts again if not. A holder that replaces the file moves its lock to the new one before the
// rename (prepareMove, finishMove), so the name is never unlocked while the lock is held.
//
// A missing file gives a lock that holds nothing: there is no file to lock, and locking the
// directory would need rights over it that the writer may not have. Two writers that both
// create the file are still kept apart by the comparison before the rename (the second finds
// a file where there was none and refuses), except in the moment the rename itself takes.
class HostsLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    HostsLock() = default;
    HostsLock(HostsLock&& other) noexcept;
    HostsLock& operator=(HostsLock&& other) noexcept;
    ~HostsLock();
    HostsLock(const HostsLock&) = delete;
    HostsLock& operator=(const HostsLock&) = delete;

    // Locks the file that a write of `path` replaces (a symbolic link that replaceFile follows
    // is locked at its target), releasing what this object held before. Waits at most `wait`
    // for another holder, and then fails with Kind::Locked ("PATH is locked by another program;
    // try again"). Succeeds without locking anything when there is no file.
    Result take(const std::filesystem::path& path, std::chrono::milliseconds wait = kDefaultWait);
    void release();
    // Whether a file is locked (false also after take() found no file).
    bool holdsFile() const { return m_fd >= 0; }

    // Before a rename puts `newFile` in the locked file's place (or where there was no file
    // to lock): locks it too; it is new, so nobody else can hold it yet. Nothing to do when it
    // is the locked file itself (a write in place).
    Result prepareMove(int newFile);
    // After the rename (`moved`) the lock is the new file's, and the old file's is let go; a
    // rename that did not happen drops the new file's lock instead.
    void finishMove(bool moved);

private:
    int m_fd = -1;
    int m_next = -1; // the file about to replace the locked one, locked already
};
