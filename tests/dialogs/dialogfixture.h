#pragma once

// The process-wide objects over a temporary ETC directory, with a name service from a table
// that notes whether the HOSTS file was in its place when it was asked, and a prompter that
// answers from a script and records what it was asked and offered. No main window.

#include "mainwin/hosttablemodel.h"
#include "services/app.h"
#include "services/prompter.h"
#include "support/eventwait.h"
#include "support/fakeresolver.h"
#include "support/keptalive.h"
#include "support/qtprinters.h"
#include "support/scriptedprompter.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <thread>

class DialogFixture {
public:
    explicit DialogFixture(const std::string& hosts = "# nothing yet\n") {
        dir.write("hosts", hosts);
        AppPaths paths;
        paths.etcDir = dir.path();
        paths.workDir = dir.path();
        paths.useHostsFirst = "1";
        // Lookups must never move the HOSTS file: each notes whether it was there.
        dns.during = [this](const std::string&) {
            hostsPresent.push_back(std::filesystem::exists(dir / "hosts"));
        };
        // Leaked on purpose, like the program's own.
        app = keptAlive(new App(paths, dns, prompter));
        app->beep = [this] { ++beeps; };
        app->openUrl = [this](const QUrl& url) {
            opened << url;
            return desktopOpens;
        };
        model = new HostTableModel(app->table);
    }
    ~DialogFixture() { delete model; }

    HostEntry& addEntry(const std::string& name, const std::string& address,
                        const std::string& comments = {}) {
        HostEntry* e = app->table.append(
            std::make_unique<HostEntry>(name, address, comments, std::vector<std::string>{}));
        model->appendEntries({e});
        return *e;
    }

    // Processes events until `done` holds or five seconds pass.
    template <typename Pred> static bool waitFor(Pred done) { return processEventsUntil(done); }

    TempDir dir;
    // At each lookup, whether the HOSTS file was there; before dns, which waits for its lookups.
    std::vector<bool> hostsPresent;
    FakeResolver dns;
    ScriptedPrompter prompter;
    int beeps = 0;
    // The addresses handed to the desktop's browser, and whether it opens them.
    QList<QUrl> opened;
    bool desktopOpens = true;
    App* app = nullptr;
    HostTableModel* model = nullptr;
};
