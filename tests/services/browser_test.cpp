/*
 * Checks how a browser command line is split and started, which way an address is opened, and
 * where the help page and README are found. The lower tests take plain strings apart or start a
 * small shell script that writes down what it was given. The launch tests pass in their own
 * prompter, desktop opener and program starter, and compare what each was handed. The last test
 * joins the parts: the help address goes through the real starter to the script and is read back
 * from its record.
 */
#include "services/browser.h"
#include "services/settings.h"
#include "support/scriptedprompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <ostream>

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, which for QString searches the global namespace and would not look into an unnamed one.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Compared character by character with what the prompter recorded, so the two blanks after "yet."
// count.
const QString kAskForBrowser =
    QStringLiteral("You haven't defined a web browser yet.  Do you want to specify one now?");
const QString kBrowserTitle = QStringLiteral("Web Browser");

// Looks every 20 ms and gives up after ten seconds. The file is checked before the clock, so one
// that is already there returns true at once. It sleeps without running an event loop, so it suits
// files written by another process, not work queued in this one.
bool waitForFile(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        if (timer.elapsed() > 10000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Returns void because ASSERT_TRUE needs that. A failed open leaves just this function, and the
// caller goes on with the file missing. The bytes are on disk for other readers at return, since
// the QFile closes as it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A stand-in browser: records a marker variable of the environment and its arguments one per
// line, then stays running until the test releases it (or ten seconds have passed).
class FakeBrowser {
public:
    FakeBrowser() {
        program = dir.filePath(QStringLiteral("browser"));
        // The script finds its directory from its own path, so each instance keeps its files
        // apart. It writes args.part and renames it to args, so whoever sees args sees all of it.
        // The wait is at most 200 rounds of 0.05 s, ten seconds, and the file done marks the end.
        writeFile(program,
                  "#!/bin/sh\n"
                  "out=$(dirname \"$0\")\n"
                  "{ printf '%s\\n' \"$HOSTKITE_FAKE_BROWSER_MARK\"\n"
                  "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out/args.part\"\n"
                  "mv \"$out/args.part\" \"$out/args\"\n"
                  "i=0\n"
                  "while [ ! -e \"$out/release\" ] && [ $i -lt 200 ]; do\n"
                  "  sleep 0.05; i=$((i+1))\n"
                  "done\n"
                  ": > \"$out/done\"\n");
        // A file made by QFile has no execute permission, and without it the script could not be
        // started as a program.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Lets the script end before the members are destroyed, because QTemporaryDir then deletes the
    // directory the script still works in. Releasing a second time just writes the same empty file
    // again. If the script never ran, done never appears and this waits the full ten seconds.
    ~FakeBrowser() {
        release();
        waitForFile(dir.filePath(QStringLiteral("done")));
    }

    // The marker line followed by the arguments; empty when the program never ran.
    QStringList recorded() const {
        if (!waitForFile(dir.filePath(QStringLiteral("args"))))
            return {};
        QFile file(dir.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Each line ends with a newline, so the split leaves one empty string at the end:
        // "inherited\n--new\n" gives "inherited", "--new" and "". Taking off just that one keeps
        // an empty last argument visible.
        lines.removeLast();
        return lines;
    }
    // Looks once and does not wait, so a test can show that the program is still running.
    bool finished() const { return QFileInfo::exists(dir.filePath(QStringLiteral("done"))); }
    void release() { writeFile(dir.filePath(QStringLiteral("release")), {}); }

    QTemporaryDir dir;
    QString program;
};

struct SplitCase {
    QString commandLine;
    ProgramCommand expected;
};

TEST(Browser, SplitsTheCommandLineAtTheFirstBlank) {
    // Only the first blank divides, and it is dropped. Two blanks therefore leave one at the front
    // of the parameters, and a blank at the end leaves them empty. With no blank at all the
    // parameters are a single blank, not an empty string. A tab does not divide, and a path with a
    // blank in it is cut there.
    const SplitCase cases[] = {
        {QStringLiteral("/usr/bin/browser file:///h.html"),
         {QStringLiteral("/usr/bin/browser"), QStringLiteral("file:///h.html")}},
        {QStringLiteral("/usr/bin/browser"),
         {QStringLiteral("/usr/bin/browser"), QStringLiteral(" ")}},
        {QStringLiteral("/usr/bin/browser "), {QStringLiteral("/usr/bin/browser"), QString()}},
        {QStringLiteral("/usr/bin/browser  two"),
         {QStringLiteral("/usr/bin/browser"), QStringLiteral(" two")}},
        {QStringLiteral(" file:///h.html"), {QString(), QStringLiteral("file:///h.html")}},
        {QStringLiteral("/opt/my browser/run --new 'a b' file:///h.html"),
         {QStringLiteral("/opt/my"), QStringLiteral("browser/run --new 'a b' file:///h.html")}},
        {QStringLiteral("/usr/bin/b\tx"), {QStringLiteral("/usr/bin/b\tx"), QStringLiteral(" ")}},
        {QString(), {QString(), QStringLiteral(" ")}},
    };
    for (const auto& c : cases) {
        const ProgramCommand got = splitProgramCommand(c.commandLine);
        EXPECT_EQ(got.program, c.expected.program) << c.commandLine.toStdString();
        EXPECT_EQ(got.parameters, c.expected.parameters) << c.commandLine.toStdString();
    }
}

TEST(Browser, SplitsParametersLikeAShellWithoutOne) {
    // Blanks, tabs and newlines separate arguments, and quoted pieces that touch join into one.
    // Inside double quotes a backslash escapes a quote or a backslash, but \x keeps both
    // characters; inside single quotes it is plain text. Empty quotes give an empty argument.
    // Variables, backquotes, semicolons, pipes and redirections stay as text. An open quote runs
    // to the end, and a lone backslash at the end is kept.
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral(" "), {}},
        {QStringLiteral("a  b\tc\nd "), {"a", "b", "c", "d"}},
        {QStringLiteral("--flag 'two words' x"), {"--flag", "two words", "x"}},
        {QStringLiteral("\"a \\\"q\\\" \\\\ \\x\""), {"a \"q\" \\ \\x"}},
        {QStringLiteral("a\\ b c\\'d"), {"a b", "c'd"}},
        {QStringLiteral("'' \"\""), {"", ""}},
        {QStringLiteral("'it'\\''s' pre\"mid\"'post'"), {"it's", "premidpost"}},
        {QStringLiteral("'$HOME \\n' \"$HOME\" `id`"), {"$HOME \\n", "$HOME", "`id`"}},
        {QStringLiteral("a;b |c &d >e"), {"a;b", "|c", "&d", ">e"}},
        {QStringLiteral("\"open ended"), {"open ended"}},
        {QStringLiteral("end\\"), {"end\\"}},
    };
    for (const auto& [parameters, expected] : cases)
        EXPECT_EQ(splitArguments(parameters), expected) << parameters.toStdString();
}

TEST(Browser, StartsAnIndependentProgramThatInheritsTheEnvironment) {
    FakeBrowser browser;
    ASSERT_TRUE(browser.dir.isValid());
    // Set before the start, because a child gets its environment at that moment. The script prints
    // the value as its first line, ahead of the arguments.
    qputenv("HOSTKITE_FAKE_BROWSER_MARK", "inherited");

    ASSERT_TRUE(startProgram(browser.program +
                             QStringLiteral(" --new 'two words' \"a \\\"q\\\"\" file:///x%20y")));

    EXPECT_EQ(browser.recorded(),
              (QStringList{"inherited", "--new", "two words", "a \"q\"", "file:///x%20y"}));
    // startProgram has returned while the program still waits for its release.
    EXPECT_FALSE(browser.finished());
    // Ends the script's loop, and the file done then shows that it ran on to its own end after
    // startProgram had returned.
    browser.release();
    EXPECT_TRUE(waitForFile(browser.dir.filePath(QStringLiteral("done"))));
}

TEST(Browser, ReportsAProgramThatCannotStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(startProgram(dir.filePath(QStringLiteral("missing")) + QStringLiteral(" x")));
    // The line begins with the blank that divides it, so the program name is empty and there is
    // nothing to start.
    EXPECT_FALSE(startProgram(QStringLiteral(" file:///h.html")));
}

// The first fields set the scene and script the answers; the fields from opened on are what must
// have happened, in order.
struct LaunchCase {
    const char* name;
    QString browser;
    bool desktopOpens; // what the desktop answers when it is asked to open the address
    std::deque<bool> answers;
    std::deque<QString> files;
    QStringList opened; // addresses handed to the desktop
    // Holds yes/no questions and the titles of file choices in one list, so it also fixes their
    // order.
    QStringList asked;
    QStringList started;
    QString browserAfter;
};

void PrintTo(const LaunchCase& c, std::ostream* os) {
    *os << c.name;
}

class LaunchBrowser : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchBrowser, UsesTheChosenBrowserElseTheDesktopAndAsksOnlyWhenNeitherCan) {
    const LaunchCase& c = GetParam();
    Settings settings;
    settings.webBrowser = c.browser;
    ScriptedPrompter prompter;
    prompter.answers = c.answers;
    prompter.files = c.files;
    QStringList opened;
    QStringList started;

    launchBrowser(
        QStringLiteral(" file:///a%20b/h.html#import"), settings, prompter, nullptr,
        [&](const QUrl& url) {
            // Fully encoded, so that %20 stays as it is and the text can be compared with
            // kAddress.
            opened << url.toString(QUrl::FullyEncoded);
            return c.desktopOpens;
        },
        [&](const QString& commandLine) {
            started << commandLine;
            return true;
        });

    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(prompter.asked, c.asked);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(settings.webBrowser, c.browserAfter);
}

const QString kAddress = QStringLiteral("file:///a%20b/h.html#import");

// With a browser set the desktop is not asked, although it would open the address. With none set
// it is asked first, and a question follows only when it refuses. A yes leads to the file choice;
// a chosen program is started and kept in the settings, while a no or a choice without a file
// starts nothing and leaves the setting empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchBrowser,
    testing::Values(
        LaunchCase{"BrowserSet",
                   QStringLiteral("/usr/bin/browser --new"),
                   true,
                   {},
                   {},
                   {},
                   {},
                   {QStringLiteral("/usr/bin/browser --new ") + kAddress},
                   QStringLiteral("/usr/bin/browser --new")},
        LaunchCase{"NoneSetTheDesktopOpensIt", QString(), true, {}, {}, {kAddress}, {}, {}, {}},
        LaunchCase{"TheDesktopCannotAnsweredNo",
                   QString(),
                   false,
                   {false},
                   {},
                   {kAddress},
                   {kAskForBrowser},
                   {},
                   QString()},
        LaunchCase{"TheDesktopCannotChoseAProgram",
                   QString(),
                   false,
                   {true},
                   {QStringLiteral("/opt/fake/browser")},
                   {kAddress},
                   {kAskForBrowser, kBrowserTitle},
                   {QStringLiteral("/opt/fake/browser ") + kAddress},
                   QStringLiteral("/opt/fake/browser")},
        LaunchCase{"TheDesktopCannotCancelledTheChoice",
                   QString(),
                   false,
                   {true},
                   {},
                   {kAddress},
                   {kAskForBrowser, kBrowserTitle},
                   {},
                   QString()}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

bool desktopCannotOpen(const QUrl&) {
    return false;
}

TEST(Browser, AsksAgainAfterNoAndNotAfterAChoice) {
    Settings settings;
    ScriptedPrompter prompter;
    prompter.answers = {false, true};
    prompter.files = {QStringLiteral("/opt/fake/browser")};
    QStringList started;
    const auto record = [&](const QString& commandLine) {
        started << commandLine;
        return true;
    };

    // The first round is answered no and starts nothing. The second is answered yes, asks for the
    // file and starts it. The third finds the browser in the settings and starts it unasked. That
    // makes three records in asked and two in started.
    for (int i = 0; i < 3; ++i)
        launchBrowser(QStringLiteral(" file:///h.html"), settings, prompter, nullptr,
                      desktopCannotOpen, record);

    EXPECT_EQ(prompter.asked, (QStringList{kAskForBrowser, kAskForBrowser, kBrowserTitle}));
    EXPECT_EQ(started, (QStringList{QStringLiteral("/opt/fake/browser file:///h.html"),
                                    QStringLiteral("/opt/fake/browser file:///h.html")}));
}

TEST(Browser, ChoosingABrowserReplacesTheOneSetOnlyWhenAProgramIsChosen) {
    Settings settings;
    settings.webBrowser = QStringLiteral("/usr/bin/old");
    ScriptedPrompter prompter;
    // The empty string stands for a cancelled choice, which must leave the old browser set. The
    // second path has ".." in it to show that the setting gets the cleaned path, /opt/fake/new.
    prompter.files = {QString(), QStringLiteral("/opt/fake/../fake/new")};

    EXPECT_FALSE(chooseBrowser(settings, prompter, nullptr));
    EXPECT_EQ(settings.webBrowser, QStringLiteral("/usr/bin/old"));
    EXPECT_TRUE(chooseBrowser(settings, prompter, nullptr));
    EXPECT_EQ(settings.webBrowser, QStringLiteral("/opt/fake/new"));
    // No question first: the user asked for the choice.
    EXPECT_EQ(prompter.asked, (QStringList{kBrowserTitle, kBrowserTitle}));
    EXPECT_EQ(prompter.starts,
              (QStringList{QStringLiteral("/usr/bin"), QStringLiteral("/usr/bin")}));
}

// Records where the browser choice starts; there is no ".exe" to filter on here.
class ChoiceRecorder final : public Prompter {
public:
    // Starts as "unset" so that a choice that was never offered differs from one offered with an
    // empty filter.
    QString start = QStringLiteral("unset");
    QString filter = QStringLiteral("unset");

    void inform(QWidget*, const QString&) override {}
    // Yes, because a no would end the launch before the file choice whose arguments are to be
    // recorded.
    bool askYesNo(QWidget*, const QString&) override { return true; }
    SaveAnswer askSaveDiscardCancel(QWidget*, const QString&) override {
        return SaveAnswer::Cancel;
    }
    QString chooseFileToOpen(QWidget*, const QString&, const QString& s,
                             const QString& f) override {
        start = s;
        filter = f;
        return {};
    }
    QString chooseFileToSave(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseDirectory(QWidget*, const QString&, const QString&) override { return {}; }
};

TEST(Browser, BrowserChoiceStartsInUsrBinWithoutFilter) {
    Settings settings;
    ChoiceRecorder prompter;
    launchBrowser(QStringLiteral(" file:///h.html"), settings, prompter, nullptr, desktopCannotOpen,
                  [](const QString&) { return true; });
    EXPECT_EQ(prompter.start, QStringLiteral("/usr/bin"));
    EXPECT_TRUE(prompter.filter.isEmpty());
}

// The finders take the program's directory. From usr/bin the pages lie under ../share; from
// tree/build/release/src they are found further up, at the root of the tree. When neither place
// has the page, the result is empty.
TEST(Browser, FindsHelpAndHomePageInstalledOrInTheSourceTree) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const QString installedHelp = root + QStringLiteral("/usr/share/hostkite/hostkite.html");
    const QString installedReadme = root + QStringLiteral("/usr/share/doc/hostkite/README.md");
    const QString treeHelp = root + QStringLiteral("/tree/src/resources/help/hostkite.html");
    const QString treeReadme = root + QStringLiteral("/tree/README.md");
    for (const QString& file : {installedHelp, installedReadme, treeHelp, treeReadme})
        writeFile(file, "x");
    QDir().mkpath(root + QStringLiteral("/usr/bin"));
    QDir().mkpath(root + QStringLiteral("/tree/build/release/src"));
    QDir().mkpath(root + QStringLiteral("/elsewhere/bin"));

    EXPECT_EQ(findHelpPage(root + QStringLiteral("/usr/bin")), installedHelp);
    EXPECT_EQ(findHomePage(root + QStringLiteral("/usr/bin")), installedReadme);
    EXPECT_EQ(findHelpPage(root + QStringLiteral("/tree/build/release/src")), treeHelp);
    EXPECT_EQ(findHomePage(root + QStringLiteral("/tree/build/release/src")), treeReadme);
    EXPECT_EQ(findHelpPage(root + QStringLiteral("/elsewhere/bin")), QString());
    EXPECT_EQ(findHomePage(root + QStringLiteral("/elsewhere/bin")), QString());

    // An installed copy wins over a source tree around it.
    writeFile(root + QStringLiteral("/tree/build/share/hostkite/hostkite.html"), "x");
    // From here both places match: ../share is tree/build/share, and the tree's own help page lies
    // above.
    QDir().mkpath(root + QStringLiteral("/tree/build/bin"));
    EXPECT_EQ(findHelpPage(root + QStringLiteral("/tree/build/bin")),
              root + QStringLiteral("/tree/build/share/hostkite/hostkite.html"));
}

TEST(Browser, FileAddressStaysOneArgument) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Quotes, a backslash, backquotes, a dollar sign, a semicolon and blanks would each matter to
    // a shell or to splitArguments. The address must come through the split as one piece and still
    // decode to this very path.
    const QString path =
        dir.path() + QStringLiteral("/it's \"my\" dir\\ `x` $HOME;a/help page.html");

    for (const QString& anchor : {QString(), QStringLiteral("import")}) {
        const QString address = fileAddress(path, anchor);
        EXPECT_TRUE(address.startsWith(QStringLiteral("file:///"))) << address.toStdString();
        EXPECT_EQ(splitArguments(address), QStringList{address});
        const QUrl url(address);
        EXPECT_EQ(url.toLocalFile(), path);
        EXPECT_EQ(url.fragment(), anchor);
    }
}

// Where this test program finds the help page and the README: in the source tree when its build
// directory lies inside it, else where an installation beside the program would have them.
QString expectedPage(const QString& inSourceTree, const QString& installed) {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString tree = QDir(QStringLiteral(HOSTKITE_SOURCE_DIR)).canonicalPath();
    // The slash keeps a neighbour out: for a tree at /src/app, a program in /src/app-build would
    // otherwise count as inside it.
    if (programDir.startsWith(tree + QLatin1Char('/')))
        return tree + QLatin1Char('/') + inSourceTree;
    // cleanPath resolves the ".." in the text alone, so /x/bin with share/hostkite/hostkite.html
    // becomes /x/share/hostkite/hostkite.html.
    return QDir::cleanPath(programDir + QStringLiteral("/../") + installed);
}

QString expectedHelpPage() {
    return expectedPage(QStringLiteral("src/resources/help/hostkite.html"),
                        QStringLiteral("share/hostkite/hostkite.html"));
}

TEST(Browser, ThisBuildFindsTheHelpPageWithItsImportSection) {
    // From any program directory in the source tree, the page of that tree is found.
    const QString tree = QDir(QStringLiteral(HOSTKITE_SOURCE_DIR)).canonicalPath();
    const QString page = tree + QStringLiteral("/src/resources/help/hostkite.html");
    EXPECT_EQ(findHelpPage(tree + QStringLiteral("/tests/services")), page);
    EXPECT_EQ(findHomePage(tree + QStringLiteral("/tests/services")),
              tree + QStringLiteral("/README.md"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The import help address ends in #import, and a browser can jump there only if the page has
    // an element with this id.
    EXPECT_TRUE(file.readAll().contains("id=\"import\""));

    // This program's own arguments name the copy found from where it was built.
    EXPECT_EQ(helpArgument(), QLatin1Char(' ') + fileAddress(expectedHelpPage()));
    EXPECT_EQ(homePageArgument(),
              QLatin1Char(' ') +
                  fileAddress(expectedPage(QStringLiteral("README.md"),
                                           QStringLiteral("share/doc/hostkite/README.md"))));
}

TEST(Browser, HelpOpensThePageInTheBrowser) {
    FakeBrowser browser;
    ASSERT_TRUE(browser.dir.isValid());
    Settings settings;
    settings.webBrowser = browser.program;
    ScriptedPrompter prompter;

    // No starter is passed, so the default one runs and the script is really started. The desktop
    // opener refuses, but with a browser set it is not needed.
    launchBrowser(importHelpArgument(), settings, prompter, nullptr, desktopCannotOpen);

    const QStringList recorded = browser.recorded();
    // The marker line and the address, nothing more. It must be an ASSERT, since recorded[1] is
    // read next and the list is empty when the script never ran.
    ASSERT_EQ(recorded.size(), 2);
    const QUrl url(recorded[1]);
    EXPECT_EQ(url.toLocalFile(), expectedHelpPage());
    EXPECT_EQ(url.fragment(), QStringLiteral("import"));
    EXPECT_TRUE(prompter.asked.isEmpty());
}

} // namespace
