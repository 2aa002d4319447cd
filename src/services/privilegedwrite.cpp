#include "services/privilegedwrite.h"

#include "hosts/applystatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// pkexec's own exit statuses: the dialog was dismissed, or no authorisation came about (its
// standard error says why). Any other is the helper's (hosts/applystatus.h).
constexpr int kDismissed = 126;
constexpr int kNotAuthorized = 127;

// What the user did with the password dialog, when that is why nothing was written.
const std::string kPasswordCancelled = "the administrator's password was not given";

// pkexec's lines start with this; its own words follow.
constexpr QByteArrayView kPkexecLead = "Error executing command as another user: ";

// pkexec's last line that says something, without its lead. Its refusal ends with a line
// of its own ("This incident has been reported.") that is about its log, not about the write.
std::string pkexecReason(const QByteArray& said) {
    const QList<QByteArray> lines = said.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QByteArray text = line->trimmed();
        if (text.isEmpty() || text.toLower().contains("incident has been reported"))
            continue;
        if (text.startsWith(kPkexecLead))
            text = text.mid(kPkexecLead.size());
        return text.toStdString();
    }
    return {};
}

// Why pkexec did not start the helper, from its exit status and standard error. Its words
// are not translated; they are matched without regard to case all the same, and anywhere in
// its output.
Result pkexecFailure(int status, const QByteArray& said, const std::filesystem::path& hostsFile) {
    const QByteArray lower = said.toLower();
    if (status == kDismissed)
        return Result::failure(kPasswordCancelled +
                                   " (the password dialog was closed); save again to be asked "
                                   "once more",
                               Result::Kind::PasswordCancelled);
    // "No authentication agent found." with --disable-internal-agent; older versions without
    // it tried a "textual authentication agent" in a terminal the window does not have.
    if (lower.contains("authentication agent") || lower.contains("no authentication was found"))
        return Result::failure(
            "no polkit authentication agent is running in this session, so nobody could ask for "
            "the administrator's password: start your desktop session's agent (GNOME, KDE "
            "Plasma, Xfce, MATE, LXQt and most other desktops start one themselves; with a bare "
            "window manager install and start one, such as Debian's lxpolkit, mate-polkit or "
            "polkit-kde-agent-1), then save again",
            Result::Kind::NoAuthenticationAgent);
    if (lower.contains("not authorized"))
        return Result::failure("not allowed to write " + hostsFile.string() +
                                   ": the password was refused, or this account may not act as "
                                   "an administrator; save again and give an administrator's "
                                   "password",
                               Result::Kind::NotAllowed);
    const std::string why = pkexecReason(said);
    return Result::failure(
        "pkexec could not start the helper that writes " + hostsFile.string() +
        (why.empty() ? " (exit status " + std::to_string(status) + ")" : ": " + why));
}

// The last line a process wrote, without the program's name in front.
std::string lastLine(const QByteArray& output, const QByteArray& prefix) {
    QByteArray line = output.trimmed();
    if (const auto feed = line.lastIndexOf('\n'); feed >= 0)
        line = line.mid(feed + 1);
    if (line.startsWith(prefix))
        line = line.mid(prefix.size());
    return line.toStdString();
}

} // namespace

PrivilegedWrite PrivilegedWrite::installed() {
    PrivilegedWrite write;
    write.helper = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                   QStringLiteral("/../libexec/hostkite/hostkite-apply"));
    return write;
}

HostsFile::Replaced PrivilegedWrite::run(const FileText& text, bool firstWrite,
                                         const std::optional<ContentHash>& basedOn) const {
    QStringList arguments;
    if (firstWrite)
        arguments << QStringLiteral("--backup");
    if (basedOn)
        arguments << QStringLiteral("--based-on=") + QString::fromStdString(basedOn->toArgument());
    QByteArray said;
    Result written = runHelper(arguments, &text, &said);
    if (!written.ok)
        return written;
    // Saying nothing, the helper found no cache to flush.
    return {std::move(written), parseCacheFlushLines(said.toStdString())};
}

Result PrivilegedWrite::finish() const {
    return runHelper({QStringLiteral("--finish")}, nullptr);
}

Result PrivilegedWrite::runHelper(const QStringList& helperArguments, const FileText* text,
                                  QByteArray* said) const {
    QProcess process;
    // Without an agent of the desktop's, pkexec would otherwise ask for the password on the
    // terminal the program was started from, if any, where nobody looks: the write would hang.
    const QStringList arguments =
        QStringList{QStringLiteral("--disable-internal-agent"), helper} + helperArguments;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!said)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(pkexec, arguments);
    if (!process.waitForStarted(-1))
        return Result::failure("cannot start " + pkexec.toStdString() + ": " +
                               process.errorString().toStdString());
    // The helper reads everything before it writes; a refusal of the text ends it early, and
    // what is left to send then goes nowhere.
    if (text) {
        text->produce([&](std::string_view piece) {
            process.write(piece.data(), static_cast<qint64>(piece.size()));
            return process.state() == QProcess::Running;
        });
    }
    process.closeWriteChannel();
    process.waitForFinished(-1); // as long as the password dialog is open
    const QByteArray errors = process.readAllStandardError();
    if (said)
        *said = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit)
        return Result::failure("the helper that writes " + hostsFile.string() +
                               " ended abnormally");
    switch (process.exitCode()) {
    case 0:
        return Result::success();
    case kDismissed:
    case kNotAuthorized:
        return pkexecFailure(process.exitCode(), errors, hostsFile);
    default:
        return Result::failure(lastLine(errors, "hostkite-apply: "),
                               kindOfApplyStatus(process.exitCode()));
    }
}

bool helperNeeded(const HostsFile& file, const PrivilegedWrite& write) {
    const auto path = file.path();
    std::error_code ec;
    const bool helpersFile =
        path && (path->lexically_normal() == write.hostsFile.lexically_normal() ||
                 std::filesystem::equivalent(*path, write.hostsFile, ec));
    return helpersFile && !file.hasReplacer() && !file.mayWrite().ok &&
           QFileInfo(write.helper).isExecutable() &&
           !QStandardPaths::findExecutable(write.pkexec).isEmpty();
}

void writeThroughHelper(HostsFile& file, PrivilegedWrite write) {
    file.setReplacer(
        [write](const FileText& text, bool firstWrite, const std::optional<ContentHash>& basedOn) {
            return write.run(text, firstWrite, basedOn);
        },
        [write] { return write.finish(); });
}
