#pragma once

#include "hosts/hostsfile.h"

#include <QString>
#include <QStringList>
#include <filesystem>

// How the window writes the system's HOSTS file when its user may not: pkexec asks polkit,
// which shows the desktop's own password dialog (once; the action keeps the answer a while),
// and then starts hostkite-apply as root, which replaces that one file with its standard
// input. Only the HOSTS file goes that way; mirrors are written with the user's own rights.
struct PrivilegedWrite {
    QString pkexec = QStringLiteral("pkexec");      // looked up on PATH
    QString helper;                                 // hostkite-apply, an absolute path
    std::filesystem::path hostsFile = "/etc/hosts"; // the only file the helper writes

    // The installed helper, in libexec/hostkite beside the program's bin directory.
    static PrivilegedWrite installed();

    // Hands `text` to the helper; `firstWrite` (the first since this start) makes it keep the
    // file as it is in hosts.hkbak first. With `basedOn`, the helper refuses a file that holds
    // anything else (Kind::ChangedOnDisk): another program changed it, perhaps while the
    // password dialog was open. A failure is of the kind that the helper's exit status stands
    // for; pkexec's own are a dismissed password dialog (Kind::PasswordCancelled), a refused
    // password (Kind::NotAllowed) and a session without a polkit authentication agent
    // (Kind::NoAuthenticationAgent), each with a message that says what to do. After a write
    // the helper flushes the resolver caches as root, and says which (cacheFlush).
    // Blocks until the helper has ended, the password dialog included: never call it on the
    // window's thread.
    HostsFile::Replaced run(const FileText& text, bool firstWrite,
                            const std::optional<ContentHash>& basedOn = std::nullopt) const;
    // Has the helper finish a write in place of the file that a crash or a kill cut short
    // (hostkite-apply --finish). Blocks as run() does.
    Result finish() const;

private:
    // Starts the helper with `arguments` through pkexec, hands it `text` (none: nothing), and
    // says how it ended; `said` gets what the helper wrote on its standard output.
    Result runHelper(const QStringList& arguments, const FileText* text,
                     QByteArray* said = nullptr) const;
};

// Whether `file` has to be written through `write`: it is the file the helper writes, this
// user may not write it, and both pkexec and the helper are there.
bool helperNeeded(const HostsFile& file, const PrivilegedWrite& write);
// From now on `file` is written through `write`, and a write of it that was cut short is
// finished through it.
void writeThroughHelper(HostsFile& file, PrivilegedWrite write);
