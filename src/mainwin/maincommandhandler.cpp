#include "mainwin/maincommandhandler.h"

#include "hosts/hosttable.h"
#include "import/urlrules.h"
#include "mainwin/hosttablemodel.h"
#include "mainwin/mainwindow.h"
#include "mainwin/programevents.h"
#include "mainwin/runs.h"
#include "resources/strings.h"
#include "shell/app.h"
#include "shell/browser.h"
#include "shell/prompter.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

void post(MainWindow& window, QEvent::Type type) {
    QCoreApplication::postEvent(&window, new QEvent(type));
}

} // namespace

bool MainCommandHandler::run(int id) {
    MainWindow& w = m_window;
    switch (id) {
    case 1366:
        copyHostsFile(true);
        return true;
    case 1367:
        copyHostsFile(false);
        return true;
    case 1335:
        post(w, ProgramEvent::closeRequest());
        return true;
    case 1345:
    case 1325:
        removeSelected();
        return true;
    case 1346:
    case 1378:
    case 1379:
        startSelectedRun(w);
        return true;
    case 1375:
    case 1376:
        startRun(w, VerifyMode::All);
        return true;
    case 1390:
        w.sortHosts(SortKey::ByName);
        return true;
    case 1396:
        w.sortHosts(SortKey::ByStatus);
        return true;
    case 1391:
        w.sortHosts(SortKey::ByAddress);
        return true;
    case 1392:
        w.sortHosts(SortKey::ByAliases);
        return true;
    case 1393:
        w.sortHosts(SortKey::ByComments);
        return true;
    case 1373:
    case 1332:
    case 1333:
    case 1334:
        w.toggleColumn(id);
        return true;
    case 705:
        w.setToolbarShown(!w.app().settings.showToolbar);
        return true;
    case 1021:
    case 1022:
    case 1023:
        w.app().settings.buttonView = id == 1022   ? ButtonView::TextOnly
                                      : id == 1023 ? ButtonView::IconsOnly
                                                   : ButtonView::TextAndIcons;
        w.applyButtonView();
        return true;
    case 938:
        launchBrowser(helpArgument(), w.app().settings, w.app().prompter, &w);
        return true;
    case 1245:
        launchBrowser(homePageArgument(), w.app().settings, w.app().prompter, &w);
        return true;
    case 1399:
        quickAdd();
        return true;
    default:
        return false;
    }
}

void MainCommandHandler::removeSelected() {
    App& app = m_window.app();
    if (!app.table.runLock.tryLock()) {
        app.beep();
        return;
    }
    if (app.prompter.askYesNo(&m_window, text(1372))) {
        for (HostEntry* entry : m_window.selectedEntries())
            entry->setRemoved(true);
        m_window.refillHostList();
        post(m_window, ProgramEvent::SaveHosts);
    }
    app.table.runLock.unlock();
}

void MainCommandHandler::quickAdd() {
    QLineEdit* field = m_window.quickAddField();
    if (field->text().isEmpty())
        return;
    App& app = m_window.app();
    m_window.quickAddButton()->setEnabled(false);
    field->setReadOnly(true);

    std::string host = field->text().toStdString();
    if (startsWithAnyCase(host, "http://"))
        host = hostOfHttpUrl(host);
    else if (startsWithAnyCase(host, "https://"))
        host = hostOfUrl(host).value_or(host); // the import's rule for secure addresses
    else if (startsWithAnyCase(host, "ftp://"))
        host = hostOfFtpUrl(host);
    else if (startsWithAnyCase(host, "gopher://"))
        host = hostOfGopherUrl(host);

    if (app.table.hostExists(host)) {
        app.prompter.inform(&m_window, text(1402));
    } else {
        auto entry = std::make_unique<HostEntry>(host, std::string(), std::string(),
                                                 std::vector<std::string>{}, nullptr);
        entry->setStatusText(StatusText::unresolved);
        entry->setState(HostState::Unresolved);
        HostEntry* added = app.table.prepend(std::move(entry));
        m_window.model()->prependEntry(added);
        post(m_window, ProgramEvent::VerifyUnresolved);
        m_window.setStatusLine(text(StatusLineText::HostAdded));
        field->clear();
    }
    m_window.quickAddButton()->setEnabled(true);
    field->setReadOnly(false);
}

void MainCommandHandler::copyHostsFile(bool askToMirror) {
    App& app = m_window.app();
    const QString target =
        app.prompter.chooseFileToSave(&m_window, QString(), QStringLiteral("Hosts"));
    if (target.isEmpty())
        return;
    const std::string path = target.toStdString();
    const FileResult copied = app.hostsFile.copyHostsFileTo(path);
    if (!copied.ok)
        m_window.setStatusLine(QString::fromStdString(copied.error));
    if (!askToMirror || app.prompter.askYesNo(&m_window, text(1368)))
        app.mirrors.insert(path);
}
