#include "mainwin/maineventhandler.h"

#include "mainwin/hosttablemodel.h"
#include "mainwin/mainwindow.h"
#include "mainwin/programevents.h"
#include "mainwin/runs.h"
#include "resources/strings.h"
#include "shell/app.h"
#include "shell/prompter.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTreeView>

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
    const auto added = app.hostsFile.readHostsFile(app.table, &app.lookup.resolver);
    if (app.commandLine.batchMode) {
        // With the close request posted, a run would only set the HOSTS file aside while the
        // program ends.
        if (checked)
            startRun(m_window, VerifyMode::All);
        return;
    }
    m_window.model()->appendEntries(added);
    if (const auto problem = app.hostsFile.writeProblem())
        m_window.setStatusLine(QObject::tr("Read-only: %1").arg(QString::fromStdString(*problem)));
    if (m_window.model()->rowCount() > 0) {
        // The cursor goes to the first row without selecting it.
        m_window.hostList()->selectionModel()->setCurrentIndex(m_window.model()->index(0, 0),
                                                               QItemSelectionModel::NoUpdate);
    }
}
