#pragma once

// A main window over a HOSTS file in a temporary ETC directory, with a fake name service and
// scripted answers for every question. Events are processed by hand with process().

#include "mainwin/mainwindow.h"
#include "services/app.h"
#include "support/eventwait.h"
#include "support/fakeresolver.h"
#include "support/keptalive.h"
#include "support/qtprinters.h"
#include "support/scriptedprompter.h"
#include "support/tempdir.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

class WindowFixture {
public:
    // `etc`: the HOSTS file's directory below the temporary one; the temporary one itself
    // when empty.
    explicit WindowFixture(const std::string& hosts = {}, const std::string& useHostsFirst = "1",
                           const std::string& etc = {}) {
        if (!hosts.empty())
            dir.write("hosts", hosts);
        AppPaths paths;
        paths.etcDir = etc.empty() ? dir.path() : dir / etc;
        paths.workDir = dir.path();
        paths.useHostsFirst = useHostsFirst;
        // Leaked on purpose, like the program's own: a run may still hold on to them.
        app = keptAlive(new App(paths, dns, prompter));
        app->beep = [this] { ++beeps; };
        app->openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        window = new MainWindow(*app);
    }
    ~WindowFixture() { delete window; }

    void start() {
        QMetaObject::invokeMethod(window, &MainWindow::startup, Qt::QueuedConnection);
        process();
    }
    // The window's command of that name ("addEntryAction"), or null.
    QAction* action(const char* name) const { return actionOf(*window, name); }
    static QAction* actionOf(const QWidget& window, const char* name) {
        return window.findChild<QAction*>(QLatin1String(name));
    }
    // Carries the command out as its menu item, button or key would.
    void trigger(const char* name) const {
        QAction* a = action(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    static void process() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Processes events until `done` holds or five seconds pass.
    template <typename Pred> static bool waitFor(Pred done) { return processEventsUntil(done); }
    // Whether no run holds the table: asked from another thread, since the lock is one a
    // thread may take again.
    bool runLockFree() const {
        bool free = false;
        std::thread([&] {
            free = app->table.runLock.tryLock();
            if (free)
                app->table.runLock.unlock();
        }).join();
        return free;
    }

    TempDir dir;
    FakeResolver dns;
    ScriptedPrompter prompter;
    std::atomic<int> beeps{0};
    // The addresses handed to the desktop's browser.
    QList<QUrl> opened;
    App* app = nullptr;
    MainWindow* window = nullptr;
};
