#pragma once

#include "hosts/filewrite.h"

#include <filesystem>
#include <string>

// The journal of a write in place. A file that cannot be replaced by a rename (a mount point, a
// directory that takes no new files) is overwritten where it is, and a crash or a kill midway
// leaves the new text over part of the old one. So before its first byte is overwritten, the
// complete new text goes to a journal beside it, on disk; the journal goes once the file is
// complete and on disk. A start that finds a journal finishes the write from it.
//
// The journal is the text followed by a trailer line of a fixed size that names the text's
// length and its XXH3 hash: a journal cut short itself (killed while it was written, before the
// file was touched) is told from a complete one, and counts as none.

// What a journal on disk holds.
struct JournalRead {
    enum class State {
        None,     // no journal, or an empty one (where it could not be removed)
        Complete, // `text` is the new text of a write cut short
        Torn,     // cut short itself: the file was not yet touched
        Refused,  // not to be trusted or not readable (`error` says why)
    };
    State state = State::None;
    std::string text;
    std::string error;
};

// The permission bits and owner that the journal of `file` gets and is checked against: the
// file's own (for a file that is not there, 0644 and this process's user).
FileAttributes journalAttributes(const std::filesystem::path& file);

// Writes `text` as the journal `journal`, replaced as replaceFile does (the directory synced
// too), with `attributes`: no more readable than the file it is the journal of.
Result writeJournal(const std::filesystem::path& journal, const FileText& text,
                    const FileAttributes& attributes);

// Reads the journal of a file with `fileAttributes`. A journal that a user who may not write the
// file could have written (another owner than root, this process's user and the file's, or
// write permission for more users than the file gives it) is refused, never taken.
JournalRead readJournal(const std::filesystem::path& journal, const FileAttributes& fileAttributes);

// Removes the journal, on disk (its directory synced). Where its directory takes no removal
// (this user may write the file and its journal but not the directory), the journal is emptied
// instead, which counts as none.
Result removeJournal(const std::filesystem::path& journal);
