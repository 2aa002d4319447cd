/*
 * Runs the flush tool of each configured name cache whose mark exists on disk, and sorts the
 * outcomes into a report. flushResolverCaches takes the caches in the order of the setup, one tool
 * at a time, and waits for each. A cache ends in flushed, in failed together with a reason, or in
 * neither list when its mark or its tool is not found. The setup passed in supplies the paths, the
 * tools and the time limit, so the functions share no state of their own.
 */
#include "verify/resolvercaches.h"

#include <QProcess>
#include <QStandardPaths>

namespace fs = std::filesystem;

std::vector<ResolverCache> CacheFlushSetup::defaultCaches() {
    return {
        // Without a password prompt: a flush is no reason to ask the user for one.
        {"systemd-resolved",
         QStringLiteral("resolvectl"),
         {QStringLiteral("--no-ask-password"), QStringLiteral("flush-caches")},
         "/run/systemd/resolve/io.systemd.Resolve"},
        {"nscd",
         QStringLiteral("nscd"),
         {QStringLiteral("-i"), QStringLiteral("hosts")},
         "/var/run/nscd/socket"},
    };
}

// Compares the files themselves, not their paths, so a symbolic link to the system file matches
// too. An error, such as a file that does not exist, counts as "not the same".
bool isSystemHostsFile(const fs::path& written, const CacheFlushSetup& setup) {
    std::error_code ec;
    const bool same = fs::equivalent(written, setup.systemHostsFile, ec);
    return !ec && same;
}

namespace {

QStringList searchPathOf(const CacheFlushSetup& setup) {
    if (!setup.searchPath.isEmpty())
        return setup.searchPath;
    // The fixed directories go to the end, and only when absent, so that the user's own order
    // wins: a PATH of "/usr/bin:/bin" becomes /usr/bin, /bin, /usr/sbin, /sbin.
    QStringList path = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        if (!path.contains(QLatin1String(dir)))
            path << QLatin1String(dir);
    }
    return path;
}

// The tool's own last words, for the status line: its last line on stderr (or stdout).
QString lastLine(QProcess& process) {
    QString out = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (out.isEmpty())
        out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return out.section(u'\n', -1).trimmed();
}

} // namespace

CacheFlushReport flushResolverCaches(const CacheFlushSetup& setup) {
    CacheFlushReport report;
    const QStringList path = searchPathOf(setup);
    for (const ResolverCache& cache : setup.caches) {
        std::error_code ec;
        if (!fs::exists(cache.daemonMark, ec))
            continue; // the daemon does not run: no cache of it to flush
        const QString program = QStandardPaths::findExecutable(cache.program, path);
        if (program.isEmpty())
            continue;
        QProcess process;
        process.setProgram(program);
        process.setArguments(cache.arguments);
        // A tool that tries to read input gets end of file at once instead of waiting for it.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        // The limit holds for each wait separately: with 5000 ms, a tool may take up to 5 s to
        // start, another 5 s to finish, and after a kill 5 s more to go away.
        const int timeout = static_cast<int>(setup.timeout.count());
        if (!process.waitForStarted(timeout)) {
            report.failed.push_back(cache.name + ": " + process.errorString().toStdString());
            continue;
        }
        if (!process.waitForFinished(timeout)) {
            process.kill();
            // Collects the killed process here, before the QProcess goes out of scope at the end
            // of this pass.
            process.waitForFinished(timeout);
            report.failed.push_back(cache.name + ": " + cache.program.toStdString() +
                                    " did not finish");
            continue;
        }
        // The exit code means something only after a normal exit, so a crashed tool is caught by
        // the first test.
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            report.flushed.push_back(cache.name);
            continue;
        }
        QString why = lastLine(process);
        if (why.isEmpty())
            why = QStringLiteral("%1 failed (exit status %2)")
                      .arg(cache.program)
                      .arg(process.exitCode());
        report.failed.push_back(cache.name + ": " + why.toStdString());
    }
    return report;
}
