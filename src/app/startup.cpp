#include "app/startup.h"

#include "app/app.h"
#include "app/commandline.h"
#include "hosts/datafile.h"
#include "hosts/setaside.h"
#include "mainwin/mainwindow.h"
#include "mainwin/style.h"
#include "services/beeper.h"
#include "services/prompter.h"
#include "services/settings.h"
#include "services/sound.h"
#include "verify/dnsresolver.h"

#include <QApplication>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <thread>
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

} // namespace

int runHostkite(int argc, char** argv, const std::function<void(App&, MainWindow&)>& prepare) {
    // Help, the version and a start without a display end here, before any file is touched.
    if (const auto early = earlyExit({argv, argv + argc}, windowSystemNamed())) {
        std::fputs(early->standardOutput.c_str(), stdout);
        std::fputs(early->standardError.c_str(), stderr);
        return early->status;
    }
    chooseHeadlessPlatform();
    selectSoundBackend();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hostkite"));
    QGuiApplication::setDesktopFileName(QStringLiteral("hostkite")); // ties windows to the entry
    installHostkiteStyle();

    // Never destroyed: verification threads are not joined and may outlive main().
    static DnsResolver dnsResolver;
    static DialogPrompter dialogPrompter;
    static ConsolePrompter consolePrompter;
    static SystemBeeper beeper;

    std::vector<std::string> args(argv, argv + argc);
    AppPaths paths = AppPaths::fromEnvironment();
    // A batch run without a display prints its notice instead of waiting in a message box.
    const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen") &&
                          args.size() >= 2 && args[1] == "/batch";
    auto* app = new App(paths, CommandLine{}, dnsResolver,
                        headless ? static_cast<Prompter&>(consolePrompter) : dialogPrompter);
    // A data or settings file that another user could have planted or pointed elsewhere (a
    // start as root from a shared directory) is neither read nor written.
    const auto dataProblem = unsafeToUse(app->paths.dataFile());
    const auto settingsProblem = unsafeToUse(app->paths.settingsFile());
    if (!dataProblem)
        readDataFile(app->paths.dataFile(), app->mirrors, app->ignores);
    // Temporary files of writes that a crash or a kill cut short.
    auto ownFiles = app->hostsFile.writtenFiles();
    if (!dataProblem)
        ownFiles.push_back(app->paths.dataFile());
    removeLeftoverTemporaries(ownFiles, std::time(nullptr));
    if (app->paths.etcDir)
        app->startupNotice = recoverSetAsideCopy(*app->paths.etcDir, fileTimeStamp()).message;
    for (const auto& [file, problem] : {std::pair{app->paths.dataFile(), dataProblem},
                                        std::pair{app->paths.settingsFile(), settingsProblem}}) {
        if (problem)
            app->startupNotice += (app->startupNotice.empty() ? "" : "; ") + file.string() +
                                  " is not used: " + *problem;
    }
    app->commandLine = parseCommandLine(args, [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(path, ec);
    });
    const bool batch = app->commandLine.batchMode;
    app->beep = [] { beeper.beep(); };
    // Only the end of a batch run plays a sound: the player (and the audio server it talks
    // to) is prepared only when it will be used.
    if (batch && app->commandLine.soundEnabled) {
        initSound();
        app->playSound = [app] { playSound(app->commandLine.soundFile); };
    }

    const auto settingsFile = app->paths.settingsFile();
    app->settingsLoaded = !settingsProblem && ::access(settingsFile.c_str(), R_OK) == 0 &&
                          loadSettings(app->settings, settingsFile);

    auto* window = new MainWindow(*app);
    if (app->settingsLoaded && !batch && isUsableMainGeometry(app->settings.mainGeometry))
        applyGeometry(window, app->settings.mainGeometry);
    if (prepare)
        prepare(*app, *window);
    if (!batch) {
        // In batch mode the window is never shown: the program works and ends by itself.
        window->show();
        window->activateWindow();
        window->hostList()->setFocus();
    }

    std::thread([window] {
        QMetaObject::invokeMethod(window, &MainWindow::startup, Qt::QueuedConnection);
    }).detach();

    application.exec();

    if (!dataProblem)
        writeDataFile(app->paths.dataFile(), app->mirrors, app->ignores);
    const bool failed = batch && app->hostsWriteFailed;
    delete window;
    return failed ? 1 : 0;
}
