#include "mainwin/maineventhandler.h"

#include "mainwin/hosttablemodel.h"
#include "mainwin/mainwindow.h"
#include "mainwin/programevents.h"
#include "mainwin/runs.h"
#include "resources/strings.h"
#include "shell/app.h"
#include "shell/prompter.h"
#include "verify/startlookups.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>
#include <cstdio>
#include <memory>
#include <thread>

MainEventHandler::MainEventHandler(MainWindow& window)
    : QObject(&window)
    , m_window(window) {
    window.installEventFilter(this);
}

bool MainEventHandler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window) {
        const auto type = event->type();
        if (type == ProgramEvent::Startup)
            startup();
        else if (type == ProgramEvent::SaveHosts)
            m_window.saveHosts();
        else if (type == ProgramEvent::VerifyUnresolved)
            startRun(m_window, VerifyMode::UnresolvedOnly);
    }
    return false;
}

void MainEventHandler::startup() {
    App& app = m_window.app();
    bool checked = true;
    if (app.paths.useHostsFirst != "1") {
        checked = false;
        app.prompter.inform(&m_window, text(1406));
        QCoreApplication::postEvent(&m_window, new QEvent(ProgramEvent::closeRequest()));
    }
    const auto added = app.hostsFile.readHostsFile(app.table, nullptr);
    auto lookups = std::make_shared<std::vector<StartLookup>>(startLookupsFor(added));
    if (app.commandLine.batchMode) {
        if (!app.startupNotice.empty())
            std::fprintf(stderr, "hostkite: %s\n", app.startupNotice.c_str());
        // With the close request posted, the program is ending: no run.
        if (!checked)
            return;
        // No window to keep alive: the run starts once every entry has its address.
        runStartLookups(*lookups, app.lookup.resolver);
        for (const auto& lookup : *lookups)
            applyStartLookup(lookup);
        startRun(m_window, VerifyMode::All);
        return;
    }
    m_window.model()->appendEntries(added);
    if (!lookups->empty()) {
        // The rows are there at once; their addresses follow as the answers come. The relay
        // is never destroyed, so an answer that comes while the program ends has somewhere to
        // go; the window may be gone by then.
        static QObject* const relay = new QObject;
        QPointer<MainWindow> window(&m_window);
        const Resolver* resolver = &app.lookup.resolver;
        std::thread([lookups, resolver, window] {
            runStartLookups(*lookups, *resolver, [window](const StartLookup& lookup) {
                QMetaObject::invokeMethod(relay, [window, lookup] {
                    if (window)
                        applyStartLookup(lookup);
                });
            });
        }).detach();
    }
    if (!app.startupNotice.empty())
        m_window.setStatusLine(QString::fromStdString(app.startupNotice));
    if (const auto problem = app.hostsFile.writeProblem())
        m_window.setStatusLine(QObject::tr("Read-only: %1").arg(QString::fromStdString(*problem)));
    if (m_window.model()->rowCount() > 0) {
        // The cursor goes to the first row without selecting it.
        m_window.hostList()->selectionModel()->setCurrentIndex(m_window.model()->index(0, 0),
                                                               QItemSelectionModel::NoUpdate);
    }
}
