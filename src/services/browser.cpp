#include "services/browser.h"

#include "resources/strings.h"
#include "services/prompter.h"
#include "services/settings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

const QString kHelpInSourceTree = QStringLiteral("src/resources/help/hostkite.html");
const QString kInstalledHelp = QStringLiteral("../share/hostkite/hostkite.html");
const QString kInstalledReadme = QStringLiteral("../share/doc/hostkite/README.md");

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

QString installedFile(const QString& programDir, const QString& relative) {
    // The ".." is resolved in the text alone: "/usr/bin" with "../share/x" gives "/usr/share/x",
    // whether or not that file exists.
    return QDir::cleanPath(programDir + QLatin1Char('/') + relative);
}

// The source tree a build directory sits in: the nearest of the program directory and its
// ancestors that holds the help page's source.
QString sourceTree(const QString& programDir) {
    QDir dir(programDir);
    // Looks in the program directory and at most four ancestors: for /w/tree/build/bin that is
    // bin, build, tree, /w and then the root.
    for (int level = 0; level < 5; ++level) {
        if (QFileInfo(dir.filePath(kHelpInSourceTree)).isFile())
            return dir.absolutePath();
        if (!dir.cdUp())
            break;
    }
    return QString();
}

QString existingFile(const QString& path) {
    // A directory of that name does not count as the page.
    return QFileInfo(path).isFile() ? QFileInfo(path).absoluteFilePath() : QString();
}

QString helpArgumentFor(const QString& anchor) {
    const QString programDir = QCoreApplication::applicationDirPath();
    QString page = findHelpPage(programDir);
    // Without a copy anywhere the browser still shows where the page belongs.
    if (page.isEmpty())
        page = installedFile(programDir, kInstalledHelp);
    return QLatin1Char(' ') + fileAddress(page, anchor);
}

} // namespace

ProgramCommand splitProgramCommand(const QString& commandLine) {
    // Only a space cuts here; a tab stays part of the program. For "prog -n  x" the program is
    // "prog" and the parameters are "-n  x".
    const qsizetype blank = commandLine.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return ProgramCommand{commandLine, QStringLiteral(" ")};
    return ProgramCommand{commandLine.left(blank), commandLine.mid(blank + 1)};
}

QStringList splitArguments(const QString& parameters) {
    enum class Quote { None, Single, Double };
    QStringList arguments;
    QString word;
    // Kept apart from `word` because a quoted word may be empty: a '' b gives three arguments, the
    // second of them empty.
    bool inWord = false;
    Quote quote = Quote::None;
    const qsizetype n = parameters.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = parameters[i];
        if (quote == Quote::Single) {
            if (c == u'\'')
                quote = Quote::None;
            else
                word += c;
        } else if (quote == Quote::Double) {
            // A backslash before any other character stays in the text: "a\b" keeps it, while
            // "a\"b" becomes a"b.
            if (c == u'"')
                quote = Quote::None;
            else if (c == u'\\' && i + 1 < n && QStringView(u"$`\"\\").contains(parameters[i + 1]))
                word += parameters[++i];
            else
                word += c;
        } else if (isBlank(c)) {
            // Blanks in a row, or at the start, end no word and so add no empty arguments.
            if (inWord)
                arguments << word;
            word.clear();
            inWord = false;
        } else {
            // Quotes open and close inside a word without ending it: a'b c'd is the single
            // argument ab cd. A backslash as the very last character has nothing to escape and is
            // kept.
            inWord = true;
            if (c == u'\'')
                quote = Quote::Single;
            else if (c == u'"')
                quote = Quote::Double;
            else if (c == u'\\' && i + 1 < n)
                word += parameters[++i];
            else
                word += c;
        }
    }
    // The last word has no blank behind it to end it; text after a quote that was never closed
    // also ends up here.
    if (inWord)
        arguments << word;
    return arguments;
}

bool startProgram(const QString& commandLine) {
    const ProgramCommand command = splitProgramCommand(commandLine);
    // True for an empty command line and for one that begins with a space.
    if (command.program.isEmpty())
        return false;
    return QProcess::startDetached(command.program, splitArguments(command.parameters));
}

bool openWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

void launchBrowser(const QString& argument, Settings& settings, Prompter& prompter, QWidget* owner,
                   const UrlOpener& openUrl, const ProgramStarter& start) {
    // With a browser set, this whole block is skipped and the desktop is not asked. Refusing the
    // question or cancelling the choice leaves without starting anything.
    if (settings.webBrowser.isEmpty()) {
        // The argument is an encoded address behind its blank (fileAddress).
        if (openUrl(QUrl::fromEncoded(argument.trimmed().toUtf8())))
            return;
        if (!prompter.askYesNo(owner, text(Text::askChooseBrowser)))
            return;
        if (!chooseBrowser(settings, prompter, owner))
            return;
    }
    start(settings.webBrowser + argument);
}

bool chooseBrowser(Settings& settings, Prompter& prompter, QWidget* owner) {
    // Programs here carry no ".exe" to filter on; most of them live in /usr/bin.
    const QString chosen = prompter.chooseFileToOpen(owner, text(Text::chooseBrowserTitle),
                                                     QStringLiteral("/usr/bin"), QString());
    // A cancelled choice leaves the browser set before as it was.
    if (chosen.isEmpty())
        return false;
    settings.webBrowser = QFileInfo(chosen).absoluteFilePath();
    return true;
}

QString findHelpPage(const QString& programDir) {
    const QString installed = existingFile(installedFile(programDir, kInstalledHelp));
    if (!installed.isEmpty())
        return installed;
    // The installed copy wins; the tree is searched only without one.
    const QString tree = sourceTree(programDir);
    return tree.isEmpty() ? QString() : existingFile(tree + QLatin1Char('/') + kHelpInSourceTree);
}

QString findHomePage(const QString& programDir) {
    const QString installed = existingFile(installedFile(programDir, kInstalledReadme));
    if (!installed.isEmpty())
        return installed;
    // The tree is recognised by its help page, so a README beside no such page is not found.
    const QString tree = sourceTree(programDir);
    return tree.isEmpty() ? QString() : existingFile(tree + QStringLiteral("/README.md"));
}

QString fileAddress(const QString& path, const QString& anchor) {
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    // Encoded form keeps blanks, double quotes and backslashes out; the single quote is a
    // legal URL character that splitArguments would take for a quote.
    QString address = QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
    address.replace(QLatin1Char('\''), QStringLiteral("%27"));
    return address;
}

QString helpArgument() {
    return helpArgumentFor(QString());
}

QString importHelpArgument() {
    return helpArgumentFor(QStringLiteral("import"));
}

QString homePageArgument() {
    const QString programDir = QCoreApplication::applicationDirPath();
    QString page = findHomePage(programDir);
    // As for the help page, a missing README still yields the address where it would be installed.
    if (page.isEmpty())
        page = installedFile(programDir, kInstalledReadme);
    return QLatin1Char(' ') + fileAddress(page);
}
