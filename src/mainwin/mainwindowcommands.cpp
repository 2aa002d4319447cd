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
#include "mainwin/hostswriter.h"
#include "mainwin/hosttablemodel.h"
#include "mainwin/mainwindow.h"
#include "mainwin/runs.h"
#include "resources/strings.h"
#include "services/browser.h"
#include "services/prompter.h"
#include "verify/startlookups.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>
#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

void MainWindow::startup() {
    App& app = m_app;
    if (app.paths.useHostsFirst != "1") {
        app.prompter.inform(this, text(Text::useHostsFirst));
        Q_EMIT closeRequested();
    }
    const auto added = app.readHosts();
    m_model->appendEntries(added);
    showReadEntries(added);
    watchHostsFile();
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

void MainWindow::showReadEntries(const std::vector<HostEntry*>& read) {
    auto lookups = std::make_shared<std::vector<StartLookup>>(startLookupsFor(read));
    if (lookups->empty())
        return;
    // The rows are there at once; their addresses follow as the answers come. The relay is
    // never destroyed, so an answer that comes while the program ends has somewhere to go; the
    // window may be gone by then.
    static QObject* const relay = new QObject;
    QPointer<MainWindow> window(this);
    const Resolver* resolver = &m_app.lookup.resolver;
    std::thread([lookups, resolver, window] {
        runStartLookups(*lookups, *resolver, [window](const StartLookup& lookup) {
            QMetaObject::invokeMethod(relay, [window, lookup] {
                if (window)
                    applyStartLookup(lookup);
            });
        });
    }).detach();
}

void MainWindow::reloadHosts() {
    reloadAfterWrites(true);
}

void MainWindow::reloadAfterWrites(bool askFirst) {
    // After the saves already asked for: a change made just before is written (or refused)
    // first, instead of being lost to the read, and whether it is saved is known.
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    afterWritesReported([this, askFirst] {
        m_reloadPending = false;
        readAgain(false, askFirst);
    });
}

void MainWindow::readAgain(bool changedByAnother, bool askFirst) {
    if (!m_app.table.runLock.tryLock()) {
        m_app.beep();
        setStatusLine(tr("Not reloaded: wait until the verification or the open dialog ends"));
        return;
    }
    // A write still waiting would take the table's old entries; the writer is idle after this,
    // so its HostsFile is this thread's until the next write.
    m_writer->waitUntilIdle();
    if (askFirst && holdsUnsavedChange() &&
        !m_app.prompter.askYesNo(
            this, unsavedChangeNote() +
                      tr("\n\nReload anyway? Yes reads the file as it is on disk and drops "
                         "that change. No keeps the window as it is; File > Save writes it "
                         "again."))) {
        m_app.table.runLock.unlock();
        return;
    }
    // The list stays where it was, with the cursor on the same host when the file still has it:
    // a tool that adds a line must not throw the reader of a long list back to the top.
    std::optional<std::pair<std::string, std::string>> currentHost;
    bool currentSelected = false;
    if (const QModelIndex index = m_hostList->currentIndex(); index.isValid()) {
        if (const HostEntry* entry = m_model->entryAt(m_filter->mapToSource(index).row()))
            currentHost.emplace(entry->hostName(), entry->address());
        currentSelected = m_hostList->selectionModel()->isSelected(index);
    }
    const int scrolled = m_hostList->verticalScrollBar()->value();
    const auto read = m_app.rereadHosts();
    m_model->refill();
    showReadEntries(read);
    if (currentHost) {
        const auto same = std::find_if(read.begin(), read.end(), [&](const HostEntry* entry) {
            return entry->hostName() == currentHost->first &&
                   entry->address() == currentHost->second;
        });
        if (same != read.end()) {
            m_hostList->selectionModel()->setCurrentIndex(
                m_filter->mapFromSource(m_model->index(m_model->rowOf(*same), 0)),
                currentSelected ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                : QItemSelectionModel::NoUpdate);
        }
    }
    m_hostList->verticalScrollBar()->setValue(scrolled);
    m_undoStack->clear();
    m_app.hostsWriteFailed = false;
    m_app.lastWriteError.clear();
    m_writeFailureShown = false;
    m_app.table.runLock.unlock();
    const auto file = m_app.hostsFile.path();
    const QString name = file ? QString::fromStdString(file->string()) : QString();
    if (changedByAnother)
        setStatusLine(tr("Reloaded %1: another program changed it").arg(name));
    else
        setStatusLine(tr("Reloaded %1: %2 entries").arg(name).arg(m_model->rowCount()));
}

void MainWindow::watchHostsFile() {
    const auto file = m_app.hostsFile.path();
    if (!file)
        return;
    const QString path = QString::fromStdString(file->string());
    const QString dir = QString::fromStdString(file->parent_path().string());
    if (!m_fileWatcher->files().contains(path) && QFileInfo::exists(path))
        m_fileWatcher->addPath(path);
    // The directory tells of a file that is created, or replaced by a rename.
    if (!m_fileWatcher->directories().contains(dir))
        m_fileWatcher->addPath(dir);
}

void MainWindow::checkDiskChange() {
    watchHostsFile();
    if (m_closing || m_reloadOffered)
        return;
    if (!m_app.table.runLock.tryLock()) {
        m_diskCheckTimer->start(1000); // a run or a dialog holds the table: later
        return;
    }
    m_writer->waitUntilIdle();
    const bool changed = m_app.hostsFile.changedOnDisk();
    // A change of the user's that the file does not hold is never dropped without a word: a
    // refused write asks (offerReload), an earlier failure keeps it until Reload.
    const bool unsaved = holdsUnsavedChange();
    if (changed && !unsaved)
        readAgain(true);
    m_app.table.runLock.unlock();
    if (changed && unsaved && !m_app.hostsFile.lastWriteRefused()) {
        const auto file = m_app.hostsFile.path();
        setStatusLine(tr("%1 was changed by another program; your changes are not saved. "
                         "File > Reload shows the file")
                          .arg(QString::fromStdString(file->string())));
    }
}

void MainWindow::offerReload(const QString& why) {
    // A write refused before the file was read again says nothing about the file now.
    m_writer->waitUntilIdle();
    if (!m_app.hostsFile.changedOnDisk())
        return;
    m_app.hostsWriteFailed = true;
    m_app.lastWriteError = why.toStdString();
    setStatusLine(tr("Not saved: %1. File > Reload shows the file as it is now").arg(why));
    // A write refused while the question is open asks nothing more; a Reload the user asked
    // for asks about the change itself.
    if (m_reloadOffered || m_reloadPending)
        return;
    m_reloadOffered = true;
    const bool reload = m_app.prompter.askYesNo(
        this, tr("%1, so your last change was not saved: saving it would undo the other "
                 "program's change.\n\n"
                 "Load the file as it is now? Your changes since then are not in it; make them "
                 "again if you still want them.\n\n"
                 "No keeps the window as it is and leaves the file alone. File > Reload loads "
                 "it later.")
                  .arg(why));
    m_reloadOffered = false;
    if (reload)
        reloadAfterWrites(false); // the answer was the question's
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
        if (dialog.exec() == QDialog::Accepted) {
            // A second entry for a host in the same address family only shadows the first:
            // the user may mean to change that one instead.
            if (!app.table.nameTakenInFamily(*entry) ||
                app.prompter.askYesNo(this, text(Text::askAddDuplicate))) {
                // After the file's last line, as a line typed at the end of the file would be.
                HostEntry* added = app.table.append(std::move(entry));
                m_model->appendEntries({added});
                pushChange(tr("Add"), {{added, asNotYetAdded(*added), EntryState::of(*added)}},
                           dialog.ignoreAdditions());
                showNewRows({added});
                Q_EMIT saveHostsRequested();
            } else {
                // No entry after all, nor its address on the ignore list.
                dialog.ignoreAdditions().takeOff();
            }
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
            // Keeping the typed address may have changed only the ignore list: a step too.
            const EntryState after = EntryState::of(*entry);
            if (!(after == before) || !dialog.ignoreAdditions().empty())
                pushChange(tr("Change"), {{entry, before, after}}, dialog.ignoreAdditions());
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
            std::vector<HostEntry*> entries;
            for (std::size_t i = before; i < app.table.size(); ++i) {
                HostEntry* entry = app.table.at(i);
                added.push_back({entry, asNotYetAdded(*entry), EntryState::of(*entry)});
                entries.push_back(entry);
            }
            pushChange(tr("Import"), std::move(added));
            // After a long block list they would be out of sight.
            showNewRows(entries);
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
        HostEntry* added = app.table.append(std::move(entry));
        m_model->appendEntries({added});
        pushChange(tr("Add"), {{added, asNotYetAdded(*added), EntryState::of(*added)}});
        showNewRows({added});
        Q_EMIT verifyUnresolvedRequested();
        setStatusLine(text(Text::hostAdded));
        field->clear();
    }
    m_quickAddButton->setEnabled(true);
    field->setReadOnly(false);
}

void MainWindow::save() {
    m_announceSave = true;
    Q_EMIT saveHostsRequested();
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
