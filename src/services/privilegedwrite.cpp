#include "services/privilegedwrite.h"

#include "hosts/applystatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// pkexec's own exit statuses: the dialog was dismissed, or no authorisation came about. Any
// other is the helper's (hosts/applystatus.h).
constexpr int kDismissed = 126;
constexpr int kNotAuthorized = 127;

// What the user did with the password dialog, when that is why nothing was written.
const std::string kPasswordCancelled = "the administrator's password was not given";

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

Result PrivilegedWrite::run(const FileText& text, bool firstWrite,
                            const std::optional<ContentHash>& basedOn) const {
    QStringList arguments;
    if (firstWrite)
        arguments << QStringLiteral("--backup");
    if (basedOn)
        arguments << QStringLiteral("--based-on=") + QString::fromStdString(basedOn->toArgument());
    return runHelper(arguments, &text);
}

Result PrivilegedWrite::finish() const {
    return runHelper({QStringLiteral("--finish")}, nullptr);
}

Result PrivilegedWrite::runHelper(const QStringList& helperArguments, const FileText* text) const {
    QProcess process;
    const QStringList arguments = QStringList{helper} + helperArguments;
    process.setProcessChannelMode(QProcess::SeparateChannels);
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
    const QByteArray said = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit)
        return Result::failure("the helper that writes " + hostsFile.string() +
                               " ended abnormally");
    switch (process.exitCode()) {
    case 0:
        return Result::success();
    case kDismissed:
        return Result::failure(kPasswordCancelled, Result::Kind::PasswordCancelled);
    case kNotAuthorized: {
        const std::string why = lastLine(said, "Error executing command as another user: ");
        return Result::failure("not allowed to write " + hostsFile.string() +
                                   (why.empty() ? std::string() : " (" + why + ")"),
                               Result::Kind::NotAllowed);
    }
    default:
        return Result::failure(lastLine(said, "hostkite-apply: "),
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
