#include "app/startup.h"

#include "app/commandline.h"
#include "cli/batchrun.h"
#include "cli/climain.h"
#include "cli/cliparse.h"
#include "hosts/filewrite.h"
#include "mainwin/mainwindow.h"
#include "mainwin/style.h"
#include "resources/strings.h"
#include "services/app.h"
#include "services/beeper.h"
#include "services/privilegedwrite.h"
#include "services/prompter.h"
#include "services/settings.h"
#include "services/sound.h"
#include "verify/dnsresolver.h"

#include <QApplication>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// A display to show the window on, or a Qt platform the user chose.
bool windowSystemNamed() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Batch mode from cron or a service has no display: run on Qt's offscreen platform.
void chooseHeadlessPlatform() {
    if (!windowSystemNamed())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Whether a batch run would be on Qt's offscreen platform, where nobody could close a message
// box: its notices then go to standard output.
bool noticesOnConsole() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return qgetenv("QT_QPA_PLATFORM").startsWith("offscreen");
    return !windowSystemNamed();
}

// Never destroyed: verification threads are not joined and may outlive main().
DnsResolver& dnsResolver() {
    static DnsResolver* const resolver = new DnsResolver;
    return *resolver;
}

// A batch run's notices in the program's words, in message boxes or on the console.
class ProgramBatchNotices final : public BatchNotices {
public:
    ProgramBatchNotices(Prompter& prompter, std::string soundFile)
        : m_prompter(prompter)
        , m_soundFile(std::move(soundFile)) {}

    void startupFindings(const std::string& findings) override {
        std::fprintf(stderr, "hostkite: %s\n", findings.c_str());
    }
    void resolverNotSet() override { m_prompter.inform(nullptr, text(Text::useHostsFirst)); }
    void mirrorNotUpdated(const std::string& error) override {
        std::fprintf(stderr, "hostkite: a mirror could not be updated: %s\n", error.c_str());
    }
    void finished(const std::string& writeError, std::size_t mirrorsNotUpdated) override {
        if (writeError.empty() && mirrorsNotUpdated > 0) {
            // The notice would say that every copy was updated.
            m_prompter.inform(nullptr,
                              QObject::tr("Hostkite has updated your Hosts file, but %n of its "
                                          "mirrors could not be updated.",
                                          nullptr, static_cast<int>(mirrorsNotUpdated)));
            return;
        }
        if (writeError.empty()) {
            m_prompter.inform(nullptr, text(Text::hostsUpdated));
            return;
        }
        // The notice would say the file was updated; it was not.
        const QString line = QObject::tr("Hostkite could not update your Hosts file: %1")
                                 .arg(QString::fromStdString(writeError));
        std::fprintf(stderr, "%s\n", qPrintable(line));
        m_prompter.inform(nullptr, line);
    }
    void playSound() override { ::playSound(m_soundFile); }

private:
    Prompter& m_prompter;
    const std::string m_soundFile;
};

// Batch mode: no window. Without a display and without a sound to play, Qt's core alone: no
// widgets, fonts or audio device. With a display its message boxes need the widgets, and a
// sound needs the multimedia back end.
int runBatchProgram(int& argc, char** argv, const CommandLine& commandLine) {
    const bool console = noticesOnConsole();
    std::unique_ptr<QCoreApplication> application;
    if (console && !commandLine.soundEnabled) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        chooseHeadlessPlatform();
        selectSoundBackend();
        application = std::make_unique<QApplication>(argc, argv);
        installHostkiteStyle();
    }
    QCoreApplication::setApplicationName(QStringLiteral("Hostkite"));

    static ConsolePrompter consolePrompter;
    static DialogPrompter dialogPrompter;
    static auto* const session = new HostsSession(AppPaths::fromEnvironment(), dnsResolver());
    session->open(std::time(nullptr));
    // The settings profile has nothing to give a run without a window and is never written
    // by one, but a profile that is unsafe to use is still worth a word.
    if (const Result use = checkOwnFile(session->paths.settingsFile()); !use.ok)
        session->noteUnusedFile(session->paths.settingsFile(), use.message);
    if (commandLine.soundEnabled)
        initSound();
    ProgramBatchNotices notices(console ? static_cast<Prompter&>(consolePrompter) : dialogPrompter,
                                commandLine.soundFile);
    return runBatch(*session, BatchOptions{commandLine.soundEnabled}, notices);
}

} // namespace

int runHostkite(int argc, char** argv, const std::function<void(App&, MainWindow&)>& prepare) {
    // Help, the version and a start without a display end here, before any file is touched.
    const std::vector<std::string> args(argv, argv + argc);
    // A command for scripts runs on Qt's core alone and never shows a window.
    if (isCliCommandLine(args))
        return runCommandLineProgram(argc, argv);
    if (const auto early = earlyExit(args, windowSystemNamed())) {
        std::fputs(early->standardOutput.c_str(), stdout);
        std::fputs(early->standardError.c_str(), stderr);
        return early->status;
    }
    const CommandLine commandLine = parseCommandLine(args, [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(path, ec);
    });
    if (commandLine.batchMode)
        return runBatchProgram(argc, argv, commandLine);

    selectSoundBackend();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hostkite"));
    QGuiApplication::setDesktopFileName(QStringLiteral("hostkite")); // ties windows to the entry
    installHostkiteStyle();

    // Never destroyed: verification threads are not joined and may outlive main().
    static DialogPrompter dialogPrompter;
    static SystemBeeper beeper;

    auto* app = new App(AppPaths::fromEnvironment(), dnsResolver(), dialogPrompter);
    app->open(std::time(nullptr));
    // A user who may not write the system's HOSTS file saves through the helper, after
    // polkit's password dialog; set before the file is read.
    if (const auto helper = PrivilegedWrite::installed(); helperNeeded(app->hostsFile, helper))
        writeThroughHelper(app->hostsFile, helper);
    // A settings file that another user could have planted or pointed elsewhere (a start as
    // root from a shared directory) is neither read nor written.
    const auto settingsFile = app->paths.settingsFile();
    const Result settingsUse = checkOwnFile(settingsFile);
    if (!settingsUse.ok)
        app->noteUnusedFile(settingsFile, settingsUse.message);
    app->beep = [] { beeper.beep(); };
    app->openUrl = openWithDesktop;
    app->settingsLoaded = settingsUse.ok && ::access(settingsFile.c_str(), R_OK) == 0 &&
                          loadSettings(app->settings, settingsFile);

    auto* window = new MainWindow(*app);
    if (app->settingsLoaded && isUsableMainGeometry(app->settings.mainGeometry))
        applyGeometry(window, app->settings.mainGeometry);
    if (prepare)
        prepare(*app, *window);
    window->show();
    window->activateWindow();
    window->hostList()->setFocus();

    // The window's first work, once the event loop runs and the window is on screen.
    QMetaObject::invokeMethod(window, &MainWindow::startup, Qt::QueuedConnection);

    application.exec();

    app->close();
    delete window;
    return 0;
}
