#pragma once

// The process-wide objects over a temporary ETC directory, with a name service from a table
// that notes whether the HOSTS file was in its place when it was asked, and a prompter that
// answers from a script and records what it was asked and offered. No main window.

#include "app/app.h"
#include "mainwin/hosttablemodel.h"
#include "services/prompter.h"
#include "support/eventwait.h"
#include "support/fakeresolver.h"
#include "support/keptalive.h"
#include "support/qtprinters.h"
#include "support/scriptedprompter.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <chrono>
#include <deque>
#include <functional>
#include <thread>

// Notes, at every question, whether the HOSTS file was there: lookups must never move it.
class SetAsideAwareResolver final : public FakeResolver {
public:
    std::filesystem::path hostsFile;
    mutable std::vector<bool> hostsPresent;
    // Called at every question, on the asking thread.
    std::function<void()> duringLookup;

    std::optional<std::string> addressOf(const std::string& name, AddressFamily family,
                                         LookupFailure* failure = nullptr) const override {
        hostsPresent.push_back(std::filesystem::exists(hostsFile));
        if (duringLookup)
            duringLookup();
        return FakeResolver::addressOf(name, family, failure);
    }
    std::optional<std::string> nameOf(const std::string& address,
                                      LookupFailure* failure = nullptr) const override {
        hostsPresent.push_back(std::filesystem::exists(hostsFile));
        if (duringLookup)
            duringLookup();
        return FakeResolver::nameOf(address, failure);
    }
};

class DialogFixture {
public:
    explicit DialogFixture(const std::string& hosts = "# nothing yet\n") {
        dir.write("hosts", hosts);
        AppPaths paths;
        paths.etcDir = dir.path();
        paths.workDir = dir.path();
        paths.useHostsFirst = "1";
        dns.hostsFile = dir / "hosts";
        // Leaked on purpose, like the program's own.
        app = keptAlive(new App(paths, CommandLine{}, dns, prompter));
        app->beep = [this] { ++beeps; };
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
    SetAsideAwareResolver dns;
    ScriptedPrompter prompter;
    int beeps = 0;
    App* app = nullptr;
    HostTableModel* model = nullptr;
};
