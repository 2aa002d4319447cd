#pragma once

// What the window benchmarks share: the main window, shown, over the HOSTS file in `dir`, with
// a prompter that never waits for anyone and the name service given.

#include "mainwin/mainwindow.h"
#include "services/app.h"
#include "services/prompter.h"
#include "verify/resolver.h"

#include <filesystem>

class SilentPrompter final : public Prompter {
public:
    void inform(QWidget*, const QString&) override {}
    bool askYesNo(QWidget*, const QString&) override { return false; }
    SaveAnswer askSaveDiscardCancel(QWidget*, const QString&) override {
        return SaveAnswer::Discard;
    }
    QString chooseFileToOpen(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString chooseFileToSave(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseDirectory(QWidget*, const QString&, const QString&) override { return {}; }
};

struct BenchWindow {
    App* app;
    MainWindow* window;
};

// Never destroyed, as in the program: a run's threads may outlive the window.
inline BenchWindow openBenchWindow(const std::filesystem::path& dir, const Resolver& resolver) {
    static SilentPrompter prompter;
    AppPaths paths;
    paths.etcDir = dir;
    paths.workDir = dir;
    paths.useHostsFirst.assign(1, '1');
    auto* app = new App(paths, resolver, prompter);
    auto* window = new MainWindow(*app);
    window->resize(900, 700);
    window->show();
    return {app, window};
}
