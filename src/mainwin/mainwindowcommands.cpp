// The main window's commands and program events.

#include "app/app.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/dialogplacement.h"
#include "dialogs/hostentrydialog.h"
#include "dialogs/ignorelistdialog.h"
#include "dialogs/importdialog.h"
#include "dialogs/mirrorsdialog.h"
#include "hosts/hosttable.h"
#include "import/urlrules.h"
#include "mainwin/hostfiltermodel.h"
#include "mainwin/hosttablemodel.h"
#include "mainwin/mainwindow.h"
#include "mainwin/runs.h"
#include "resources/strings.h"
#include "services/browser.h"
#include "services/prompter.h"
#include "verify/startlookups.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <memory>
#include <thread>

void MainWindow::startup() {
    App& app = m_app;
    if (app.paths.useHostsFirst != "1") {
        app.prompter.inform(this, text(Text::useHostsFirst));
        Q_EMIT closeRequested();
    }
    const auto added = app.readHosts();
    auto lookups = std::make_shared<std::vector<StartLookup>>(startLookupsFor(added));
    m_model->appendEntries(added);
    if (!lookups->empty()) {
        // The rows are there at once; their addresses follow as the answers come. The relay
        // is never destroyed, so an answer that comes while the program ends has somewhere to
        // go; the window may be gone by then.
        static QObject* const relay = new QObject;
        QPointer<MainWindow> window(this);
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
        setStatusLine(QString::fromStdString(app.startupNotice));
    if (const auto problem = app.hostsFile.writeProblem())
        setStatusLine(tr("Read-only: %1").arg(QString::fromStdString(*problem)));
    else if (app.hostsFile.hasReplacer())
        setStatusLine(tr("The Hosts file belongs to root: the first save asks for an "
                         "administrator's password"));
    showFileInTitle();
    if (m_model->rowCount() > 0) {
        // The cursor goes to the first row without selecting it.
        m_hostList->selectionModel()->setCurrentIndex(m_filter->index(0, 0),
                                                      QItemSelectionModel::NoUpdate);
    }
}

namespace {

std::vector<HostEntry*> entriesOf(const HostTable& table, bool unresolvedOnly) {
    std::vector<HostEntry*> entries;
    for (std::size_t i = 0; i < table.size(); ++i) {
        HostEntry* entry = table.at(i);
        if (!entry->removed() && (!unresolvedOnly || entry->state() == HostState::Unresolved))
            entries.push_back(entry);
    }
    return entries;
}

// An entry as it was before it was added: the same, removed.
EntryState asNotYetAdded(const HostEntry& entry) {
    EntryState state = EntryState::of(entry);
    state.removed = true;
    return state;
}

} // namespace

void MainWindow::verifyUnresolved() {
    noteRunStart(entriesOf(m_app.table, true));
    startRun(*this, VerifyMode::UnresolvedOnly);
}

void MainWindow::verifySelected() {
    noteRunStart(selectedEntries());
    startSelectedRun(*this);
}

void MainWindow::verifyAll() {
    noteRunStart(entriesOf(m_app.table, false));
    startRun(*this, VerifyMode::All);
}

void MainWindow::addEntry() {
    App& app = m_app;
    if (!app.table.runLock.tryLock()) {
        app.beep();
        return;
    }
    auto entry = std::make_unique<HostEntry>(std::string(), std::string(), std::string(),
                                             std::vector<std::string>{});
    {
        HostEntryDialog dialog(HostEntryDialog::Add, this, *entry, app);
        applyDialogGeometry(&dialog, app.settings.entryGeometry, this);
        // A second entry for a host in the same address family only shadows the first: the
        // user may mean to change that one instead.
        if (dialog.exec() == QDialog::Accepted &&
            (!app.table.nameTakenInFamily(*entry) ||
             app.prompter.askYesNo(this, text(Text::askAddDuplicate)))) {
            HostEntry* added = app.table.prepend(std::move(entry));
            m_model->prependEntry(added);
            pushChange(tr("Add"), {{added, asNotYetAdded(*added), EntryState::of(*added)}});
            Q_EMIT saveHostsRequested();
        }
        captureGeometry(&dialog, app.settings.entryGeometry);
    }
    app.table.runLock.unlock();
}

void MainWindow::changeEntry() {
    App& app = m_app;
    if (m_selectionCount > 1) {
        app.beep();
        return;
    }
    const QModelIndex current = m_hostList->currentIndex();
    HostEntry* entry =
        current.isValid() ? m_model->entryAt(m_filter->mapToSource(current).row()) : nullptr;
    if (entry == nullptr)
        return;
    // Held while a run verifies this entry; a run that reaches it meanwhile passes it by.
    if (!entry->entryLock.tryLock()) {
        app.beep();
        return;
    }
    {
        const EntryState before = EntryState::of(*entry);
        HostEntryDialog dialog(HostEntryDialog::Change, this, *entry, app);
        applyDialogGeometry(&dialog, app.settings.entryGeometry, this);
        if (dialog.exec() == QDialog::Accepted) {
            if (const EntryState after = EntryState::of(*entry); !(after == before))
                pushChange(tr("Change"), {{entry, before, after}});
            Q_EMIT saveHostsRequested();
        }
        captureGeometry(&dialog, app.settings.entryGeometry);
    }
    entry->entryLock.unlock();
}

void MainWindow::setEntryEnabled(HostEntry* entry, bool on) {
    App& app = m_app;
    // Not while a run walks the table: its undo step is taken from the states at its start.
    if (entry->disabled() != on || !app.table.runLock.tryLock()) {
        app.beep();
        return;
    }
    if (!entry->entryLock.tryLock()) {
        app.table.runLock.unlock();
        app.beep();
        return;
    }
    const EntryState before = EntryState::of(*entry);
    entry->setDisabled(!on);
    pushChange(text(on ? Text::switchOn : Text::switchOff),
               {{entry, before, EntryState::of(*entry)}});
    entry->entryLock.unlock();
    app.table.runLock.unlock();
    Q_EMIT saveHostsRequested();
}

void MainWindow::importBookmarks() {
    App& app = m_app;
    const std::size_t before = app.table.size();
    {
        ImportDialog dialog(app, *m_model, this);
        applyDialogGeometry(&dialog, app.settings.importGeometry, this);
        dialog.exec();
        captureGeometry(&dialog, app.settings.importGeometry);
        if (dialog.hostsAdded()) {
            // The import appends its entries to the table.
            std::vector<EntryChange> added;
            for (std::size_t i = before; i < app.table.size(); ++i) {
                HostEntry* entry = app.table.at(i);
                added.push_back({entry, asNotYetAdded(*entry), EntryState::of(*entry)});
            }
            pushChange(tr("Import"), std::move(added));
            Q_EMIT verifyUnresolvedRequested();
        }
    }
    if (m_model->rowCount() > 0)
        m_hostList->viewport()->update();
}

namespace {

// The mirror and ignore-list editors are modeless, one of each at a time: a second command
// raises the open one.
template <typename Dialog> void raiseOrOpen(MainWindow* window, App& app) {
    Dialog* dialog = nullptr;
    for (auto* shown : window->findChildren<Dialog*>(Qt::FindDirectChildrenOnly)) {
        if (shown->isVisible())
            dialog = shown;
    }
    if (dialog == nullptr) {
        dialog = new Dialog(window, app);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

void MainWindow::editMirrors() {
    raiseOrOpen<MirrorsDialog>(this, m_app);
}

void MainWindow::editIgnoreList() {
    raiseOrOpen<IgnoreListDialog>(this, m_app);
}

void MainWindow::showAbout() {
    AboutDialog about(this, m_app);
    about.exec();
}

void MainWindow::showHelp() {
    launchBrowser(helpArgument(), m_app.settings, m_app.prompter, this, m_app.openUrl);
}

void MainWindow::showHomePage() {
    launchBrowser(homePageArgument(), m_app.settings, m_app.prompter, this, m_app.openUrl);
}

void MainWindow::chooseWebBrowser() {
    chooseBrowser(m_app.settings, m_app.prompter, this);
}

void MainWindow::removeSelected() {
    App& app = m_app;
    if (!app.table.runLock.tryLock()) {
        app.beep();
        return;
    }
    if (app.prompter.askYesNo(this, text(Text::confirmRemove))) {
        std::vector<EntryChange> removed;
        for (HostEntry* entry : selectedEntries()) {
            const EntryState before = EntryState::of(*entry);
            entry->setRemoved(true);
            removed.push_back({entry, before, EntryState::of(*entry)});
        }
        if (!removed.empty())
            pushChange(tr("Remove"), std::move(removed));
        refillHostList();
        Q_EMIT saveHostsRequested();
    }
    app.table.runLock.unlock();
}

void MainWindow::quickAdd() {
    QLineEdit* field = m_quickAddField;
    if (field->text().isEmpty())
        return;
    App& app = m_app;
    m_quickAddButton->setEnabled(false);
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
        app.prompter.inform(this, text(Text::hostExists));
    } else {
        auto entry = std::make_unique<HostEntry>(host, std::string(), std::string(),
                                                 std::vector<std::string>{});
        entry->setStatusText(StatusText::unresolved);
        entry->setState(HostState::Unresolved);
        HostEntry* added = app.table.prepend(std::move(entry));
        m_model->prependEntry(added);
        pushChange(tr("Add"), {{added, asNotYetAdded(*added), EntryState::of(*added)}});
        Q_EMIT verifyUnresolvedRequested();
        setStatusLine(text(Text::hostAdded));
        field->clear();
    }
    m_quickAddButton->setEnabled(true);
    field->setReadOnly(false);
}

void MainWindow::saveAs() {
    copyHostsFile(true);
}

void MainWindow::mirrorTo() {
    copyHostsFile(false);
}

void MainWindow::copyHostsFile(bool askToMirror) {
    App& app = m_app;
    const QString target = app.prompter.chooseFileToSave(this, QString(), QStringLiteral("Hosts"));
    if (target.isEmpty())
        return;
    const std::string path = target.toStdString();
    const FileResult copied = app.hostsFile.copyHostsFileTo(path);
    if (!copied.ok)
        setStatusLine(QString::fromStdString(copied.error));
    if (!askToMirror || app.prompter.askYesNo(this, text(Text::askAddMirror)))
        app.mirrors.insert(path);
}
