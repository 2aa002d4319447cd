// The main window's commands and program events.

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
#include "services/app.h"
#include "services/browser.h"
#include "services/prompter.h"
#include "session/hostswriter.h"
#include "verify/offthread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>
#include <algorithm>
#include <memory>
#include <optional>

void MainWindow::startup() {
    App& app = m_app;
    if (app.paths.useHostsFirst != "1") {
        app.prompter.inform(this, text(Text::useHostsFirst));
        Q_EMIT closeRequested();
    }
    // A write cut short that this user may not finish is finished as root, before the file is
    // read, if the user agrees; a user who may write it had it finished as the session opened.
    const auto file = app.hostsFile.path();
    if (file && app.hostsFile.hasReplacer() && app.hostsFile.interruptedWritePending()) {
        if (!app.prompter.askYesNo(
                this, text(Text::askFinishWrite).arg(QString::fromStdString(file->string())))) {
            readAtStart();
            tellInterruptedWrite(
                {true,
                 Result::failure(
                     tr("left as it is; Hostkite asks again at its next start").toStdString())});
            return;
        }
        setStatusLine(tr("Finishing the write of %1 that was cut short\u2026")
                          .arg(QString::fromStdString(file->string())));
        // Nothing of the window's until the file is read: a change made on an empty table
        // would be written over the file.
        setEnabled(false);
        // The session and its file live as long as the process; no write is under way yet.
        HostsFile* hosts = &app.hostsFile;
        runOffThread(
            this, [hosts] { return hosts->finishInterruptedWrite(); },
            [this](const HostsFile::InterruptedWrite& found) {
                setEnabled(true);
                readAtStart();
                tellInterruptedWrite(found);
            });
        return;
    }
    readAtStart();
    if (app.interruptedWrite.found)
        tellInterruptedWrite(app.interruptedWrite);
}

void MainWindow::tellInterruptedWrite(const HostsFile::InterruptedWrite& found) {
    const auto file = m_app.hostsFile.path();
    const QString name = file ? QString::fromStdString(file->string()) : QString();
    if (found.result.ok) {
        m_app.prompter.inform(this, text(Text::writeFinished).arg(name));
        return;
    }
    // Reading it is all the window can do: a save would be refused until the write is finished.
    setStatusLine(
        text(Text::writeNotFinished).arg(name, QString::fromStdString(found.result.message)));
}

void MainWindow::readAtStart() {
    App& app = m_app;
    const auto added = app.readHosts();
    // A line whose first field is a name stays not read by the resolver: only a run's review
    // may propose the address the name service has for it.
    m_model->appendEntries(added);
    watchHostsFile();
    if (!app.startupNotice.empty()) {
        // Written for standard error after "hostkite: "; a status line starts a sentence.
        QString notice = QString::fromStdString(app.startupNotice);
        notice[0] = notice[0].toUpper();
        setStatusLine(notice);
    }
    if (const Result writable = app.hostsFile.mayWrite(); !writable.ok)
        setStatusLine(tr("Read-only: %1").arg(QString::fromStdString(writable.message)));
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

void MainWindow::reloadHosts() {
    reloadAfterWrites(ReadAgain::AskFirst);
}

void MainWindow::reloadAfterWrites(ReadAgain how) {
    // After the saves already asked for: a change made just before is written (or refused)
    // first, instead of being lost to the read, and whether it is saved is known.
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    afterWritesReported([this, how] {
        m_reloadPending = false;
        readAgain(how);
    });
}

void MainWindow::readAgain(ReadAgain how) {
    ChangeSet passedOver;
    {
        // Not under a run, nor under a dialog or question of this window that holds the table
        // (Add, Remove): this may run in that dialog's own event loop, on the very thread that
        // holds the lock, where a try would succeed.
        const bool held = m_app.table.runLock.isHeld();
        const TryLockGuard running(m_app.table.runLock);
        if (held || !running.ownsLock()) {
            if (how == ReadAgain::FollowOther) {
                m_diskCheckTimer->start(1000); // later, as the check itself would
                return;
            }
            m_app.beep();
            setStatusLine(tr("Not reloaded: wait until the verification or the open dialog ends"));
            return;
        }
        // A write still waiting would take the table's old entries; the writer is idle after
        // this, so its HostsFile is this thread's until the next write.
        m_writer->waitUntilIdle();
        if (how == ReadAgain::AskFirst && holdsUnsavedChange() &&
            !m_app.prompter.askYesNo(
                this, unsavedChangeNote() +
                          tr("\n\nReload anyway? Yes reads the file as it is on disk and drops "
                             "that change. No keeps the window as it is; File > Save writes it "
                             "again.")))
            return;
        // The list stays where it was, with the cursor on the same host when the file still
        // has it: a tool that adds a line must not throw the reader of a long list back to
        // the top.
        std::optional<std::pair<std::string, std::string>> currentHost;
        bool currentSelected = false;
        if (const QModelIndex index = m_hostList->currentIndex(); index.isValid()) {
            if (const HostEntry* entry = m_model->entryAt(m_filter->mapToSource(index).row()))
                currentHost.emplace(entry->hostName(), entry->address());
            currentSelected = m_hostList->selectionModel()->isSelected(index);
        }
        const int scrolled = m_hostList->verticalScrollBar()->value();
        std::vector<UnsavedChange> unsaved;
        if (how == ReadAgain::KeepUnsaved)
            unsaved = std::move(m_unsaved);
        m_unsaved.clear();
        const auto read = m_app.rereadHosts();
        ++m_readings;
        m_model->refill();
        m_undoStack->clear();
        m_app.hostsWriteFailed = false;
        m_app.lastWriteError.clear();
        m_writeFailureShown = false;
        passedOver = replayUnsaved(std::move(unsaved));
        if (currentHost) {
            const auto same = std::find_if(read.begin(), read.end(), [&](const HostEntry* entry) {
                return !entry->removed() && entry->hostName() == currentHost->first &&
                       entry->address() == currentHost->second;
            });
            if (same != read.end()) {
                m_hostList->selectionModel()->setCurrentIndex(
                    m_filter->mapFromSource(m_model->index(m_model->rowOf(*same), 0)),
                    currentSelected
                        ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                        : QItemSelectionModel::NoUpdate);
            }
        }
        m_hostList->verticalScrollBar()->setValue(scrolled);
    }
    const auto file = m_app.hostsFile.path();
    const QString name = file ? QString::fromStdString(file->string()) : QString();
    if (how == ReadAgain::KeepUnsaved)
        setStatusLine(text(Text::replayedStatus).arg(name));
    else if (how == ReadAgain::FollowOther)
        setStatusLine(tr("Reloaded %1: another program changed it").arg(name));
    else
        setStatusLine(tr("Reloaded %1: %2 entries").arg(name).arg(m_model->rowCount()));
    tellPassedOver(passedOver);
}

void MainWindow::restoreBackup() {
    // After the saves already asked for: whether one failed is known, and the table is what
    // the file holds.
    afterWritesReported([this] { restoreBackupNow(); });
}

void MainWindow::restoreBackupNow() {
    App& app = m_app;
    m_writer->waitUntilIdle();
    if (holdsUnsavedChange()) {
        app.prompter.inform(this, unsavedChangeNote() +
                                      tr("\n\nFile > Save writes it, File > Reload drops it; "
                                         "then put the backup back."));
        return;
    }
    // The lines shown are those of the file as it is: another program's change is read first.
    if (app.hostsFile.changedOnDisk())
        readAgain(ReadAgain::FollowOther);
    // Not under a run, nor a dialog of this window that holds the table (as for Reload).
    const bool held = app.table.runLock.isHeld();
    const TryLockGuard running(app.table.runLock);
    if (held || !running.ownsLock() || app.hostsFile.changedOnDisk()) {
        app.beep();
        setStatusLine(tr("Not restored: wait until the verification or the open dialog ends"));
        return;
    }
    std::string why;
    const auto compared = app.compareWithBackup(why);
    const auto file = app.hostsFile.path();
    const QString fileName = file ? QString::fromStdString(file->string()) : QString();
    const QString backupName = QString::fromStdString(app.hostsFile.backupPath().string());
    if (!compared) {
        app.prompter.inform(this, text(Text::noBackupToRestore).arg(QString::fromStdString(why)));
        return;
    }
    if (compared->same()) {
        app.prompter.inform(this, text(Text::backupSameAsFile).arg(backupName, fileName));
        return;
    }
    // A file of thousands of changed lines must not fill the screen.
    constexpr std::size_t kListed = 20;
    QStringList lines;
    const auto& changed = compared->lines;
    const std::size_t total = changed.removed.size() + changed.added.size();
    for (std::size_t i = 0; i < total && i < kListed; ++i) {
        const bool goes = i < changed.removed.size();
        const std::string_view line =
            goes ? changed.removed[i] : changed.added[i - changed.removed.size()];
        lines << (goes ? QStringLiteral("- ") : QStringLiteral("+ ")) +
                     QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    }
    if (total > kListed)
        lines << text(Text::changesMore).arg(total - kListed);
    if (changed.rearranged)
        lines << text(Text::sameLinesReordered);
    if (!app.prompter.askYesNo(
            this, text(Text::askRestoreBackup).arg(backupName, fileName, lines.join(u'\n'))))
        return;
    pushContent(text(Text::restoreStep), compared->backup);
    setStatusLine(tr("Put the backup back: %1 lines out, %2 in")
                      .arg(changed.removed.size())
                      .arg(changed.added.size()));
}

void MainWindow::pushContent(const QString& label, std::shared_ptr<const std::string> wholeText) {
    App& app = m_app;
    ContentCommand::Side before{app.table.content(), std::make_shared<const std::string>(
                                                         HostsFile::formatTable(app.table))};
    ContentCommand::Side after{app.contentOf(wholeText), std::move(wholeText)};
    m_undoStack->push(new ContentCommand(label, app.table, std::move(before), std::move(after),
                                         [this](const std::shared_ptr<const std::string>& now) {
                                             m_unsaved.push_back({++m_changesMade, {}, {}, now});
                                             // An edit that began on the entries the table held
                                             // finds its entry again.
                                             ++m_readings;
                                             m_model->refill();
                                             Q_EMIT saveHostsRequested();
                                         }));
}

ChangeSet MainWindow::replayUnsaved(std::vector<UnsavedChange> sets) {
    // A whole text given to the table (a backup put back, or that undone) is given again, and
    // what came before it is gone with it; the changes after it are made on it.
    const auto whole = std::find_if(sets.rbegin(), sets.rend(), [](const UnsavedChange& set) {
        return set.wholeText != nullptr;
    });
    if (whole != sets.rend()) {
        pushContent(text(Text::restoreStep), whole->wholeText);
        sets.erase(sets.begin(), whole.base());
    }
    // A change taken back before any write held it is no change at all; replayed, an entry
    // removed and brought back would come back as a new line at the end.
    std::vector<UnsavedChange> net;
    for (UnsavedChange& set : sets) {
        if (!net.empty() && takesBack(net.back().changes, set.changes))
            net.pop_back();
        else
            net.push_back(std::move(set));
    }
    ChangeSet made;
    ChangeSet passedOver;
    // The addresses the entry dialog put on the ignore list go with what is made again.
    IgnoreAdditions listed{&m_app.ignores, {}};
    for (const UnsavedChange& set : net) {
        ReplayOutcome outcome = m_app.replay(set.changes);
        if (!outcome.applied.empty())
            listed.patterns.insert(listed.patterns.end(), set.listed.begin(), set.listed.end());
        made.insert(made.end(), std::make_move_iterator(outcome.applied.begin()),
                    std::make_move_iterator(outcome.applied.end()));
        passedOver.insert(passedOver.end(), std::make_move_iterator(outcome.passedOver.begin()),
                          std::make_move_iterator(outcome.passedOver.end()));
    }
    if (!made.empty()) {
        // One step that Undo takes back, making its change as every step does: back to the
        // file as read, then pushed.
        m_app.apply(made, false);
        pushChange(text(Text::replayedStep), std::move(made), std::move(listed));
    }
    return passedOver;
}

void MainWindow::tellPassedOver(const ChangeSet& passedOver) {
    if (passedOver.empty())
        return;
    // A run that verified thousands of entries must not fill the screen.
    constexpr std::size_t kListed = 20;
    QStringList lines;
    for (std::size_t i = 0; i < passedOver.size() && i < kListed; ++i)
        lines << describeChange(passedOver[i]);
    if (passedOver.size() > kListed)
        lines << text(Text::changesMore).arg(passedOver.size() - kListed);
    m_app.prompter.inform(this, text(Text::replayPassedOver).arg(lines.join(u'\n')));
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
    // A run or a dialog holds the table (a dialog of this window on this very thread, whose
    // event loop this runs in): later.
    if (m_app.table.runLock.isHeld()) {
        m_diskCheckTimer->start(1000);
        return;
    }
    m_writer->waitUntilIdle();
    const bool changed = m_app.hostsFile.changedOnDisk();
    // A change of the user's that the file does not hold is never dropped without a word: a
    // refused write asks (offerReload), an earlier failure keeps it until Reload. A change
    // whose write is still to be asked for is about to be refused and asked about.
    const bool unsaved = holdsUnsavedChange();
    if (changed && !m_unsaved.empty() && m_unsaved.back().number > m_writeAskedFor) {
        m_diskCheckTimer->start();
        return;
    }
    if (changed && !unsaved)
        readAgain(ReadAgain::FollowOther);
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
    // The window would write just what the file held before the other program's change (the
    // user undid all of theirs): there is nothing to ask about, and the window follows that
    // program's file as when it holds nothing unsaved.
    if (!m_reloadPending && m_app.hostsFile.isKnownText(HostsSnapshot::of(m_app.table).text())) {
        m_app.hostsWriteFailed = false;
        m_app.lastWriteError.clear();
        reloadAfterWrites(ReadAgain::FollowOther);
        return;
    }
    m_app.hostsWriteFailed = true;
    m_app.lastWriteError = why.toStdString();
    setStatusLine(tr("Not saved: %1. File > Reload shows the file as it is now").arg(why));
    // A write refused while the question is open asks nothing more; a Reload the user asked
    // for asks about the change itself.
    if (m_reloadOffered || m_reloadPending)
        return;
    m_reloadOffered = true;
    const SaveAnswer answer =
        m_app.prompter.askSaveDiscardCancel(this, text(Text::offerReplay).arg(why));
    m_reloadOffered = false;
    // The answer was the question's: reading again asks nothing more.
    switch (answer) {
    case SaveAnswer::Save:
        reloadAfterWrites(ReadAgain::KeepUnsaved);
        break;
    case SaveAnswer::Discard:
        reloadAfterWrites(ReadAgain::DropUnsaved);
        break;
    case SaveAnswer::Cancel:
        break;
    }
}

void MainWindow::verifyUnresolved() {
    noteRunStart();
    startRun(*this, VerifyMode::UnresolvedOnly);
}

void MainWindow::verifySelected() {
    noteRunStart();
    startSelectedRun(*this);
}

void MainWindow::verifyAll() {
    noteRunStart();
    startRun(*this, VerifyMode::All);
}

void MainWindow::addEntry() {
    App& app = m_app;
    // Held while the dialog is open: the table the entry is typed for is not read again
    // meanwhile (a change by another program waits), nor walked by a run.
    const TryLockGuard running(app.table.runLock);
    if (!running.ownsLock()) {
        app.beep();
        return;
    }
    // Only Verify's status note lands on it; the entry itself is the session's to make.
    HostEntry typed(std::string(), std::string(), std::string(), std::vector<std::string>{});
    HostEntryDialog dialog(HostEntryDialog::Add, this, typed, app);
    applyDialogGeometry(&dialog, app.settings.entryGeometry, this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    captureGeometry(&dialog, app.settings.entryGeometry);
    if (!accepted)
        return;
    const EntryFields fields = dialog.fields();
    // A second entry for a host in the same address family only shadows the first: the user
    // may mean to change that one instead.
    const HostEntry wanted(fields.hostName, fields.address, std::string(), fields.aliases);
    if (app.table.nameTakenInFamily(wanted) &&
        !app.prompter.askYesNo(this, text(Text::askAddDuplicate))) {
        // No entry after all, nor its address on the ignore list.
        dialog.ignoreAdditions().takeOff();
        return;
    }
    ChangeSet changes = app.addEntry(fields);
    // What the dialog's Verify said is the new entry's status; without it, nothing is known.
    if (!fields.address.empty())
        changes.front().after.texts.statusText = typed.statusText();
    HostEntry* added = changes.front().entry;
    pushChange(tr("Add"), std::move(changes), dialog.ignoreAdditions());
    showNewRows({added});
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
    // Held while a run verifies this entry; a run that reaches it meanwhile passes it by. A
    // change of the file by another program does not wait for it: the window reads the file
    // again, and the edit goes to the entry as the file has it then.
    const TryLockGuard editing(entry->entryLock);
    if (!editing.ownsLock()) {
        app.beep();
        return;
    }
    const EntryState opened = EntryState::of(*entry);
    const int readings = m_readings;
    HostEntryDialog dialog(HostEntryDialog::Change, this, *entry, app);
    applyDialogGeometry(&dialog, app.settings.entryGeometry, this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    captureGeometry(&dialog, app.settings.entryGeometry);
    // The dialog's Verify says on the entry what it found.
    if (m_readings == readings)
        m_model->entriesChanged({entry});
    if (!accepted)
        return;
    if (m_readings != readings) {
        changeEntryReadAgain(opened, dialog.fields(), dialog.ignoreAdditions());
        return;
    }
    ChangeSet changes = app.changeEntry(*entry, dialog.fields());
    // Keeping the typed address may have changed only the ignore list: a step too.
    if (!changes.empty() || !dialog.ignoreAdditions().empty())
        pushChange(tr("Change"), std::move(changes), dialog.ignoreAdditions());
    else
        Q_EMIT saveHostsRequested();
}

void MainWindow::changeEntryReadAgain(const EntryState& opened, const EntryFields& fields,
                                      const IgnoreAdditions& ignores) {
    App& app = m_app;
    // Found as a replay finds an entry: by its host name and address, as it was when the
    // dialog opened.
    HostEntry* entry = app.findEntry(opened);
    if (entry == nullptr) {
        // Another program changed or removed that line: the edit is neither made over its
        // change nor dropped without a word.
        if (!app.prompter.askYesNo(
                this,
                text(Text::askAddEditedEntry).arg(QString::fromUtf8(opened.texts.hostName)))) {
            ignores.takeOff();
            return;
        }
        ChangeSet changes = app.addEntry(fields);
        HostEntry* added = changes.front().entry;
        pushChange(tr("Add"), std::move(changes), ignores);
        showNewRows({added});
        return;
    }
    // Not under a run that verifies this very entry now.
    const TryLockGuard editing(entry->entryLock);
    if (!editing.ownsLock()) {
        app.beep();
        ignores.takeOff();
        setStatusLine(tr("Not changed: %1 is being verified; change it again afterwards")
                          .arg(QString::fromUtf8(opened.texts.hostName)));
        return;
    }
    ChangeSet changes = app.changeEntry(*entry, fields);
    if (!changes.empty() || !ignores.empty())
        pushChange(tr("Change"), std::move(changes), ignores);
}

void MainWindow::setEntryEnabled(HostEntry* entry, bool on) {
    App& app = m_app;
    // Not while a run walks the table: its undo step is taken from the states at its start.
    const TryLockGuard running(app.table.runLock);
    if (entry->disabled() != on || !running.ownsLock()) {
        app.beep();
        return;
    }
    const TryLockGuard editing(entry->entryLock);
    if (!editing.ownsLock()) {
        app.beep();
        return;
    }
    ChangeSet changes = app.switchEntries({entry}, on);
    if (changes.empty())
        return;
    // The line is switched as a whole: the undo step names the other names that go with it, as
    // the row's tooltip does before the click.
    QString label = text(on ? Text::switchOn : Text::switchOff);
    const std::string hostName = entry->hostName();
    if (const auto others = otherNamesOf(*entry, hostName); !others.empty()) {
        QStringList names;
        for (const auto& name : others)
            names.append(QString::fromUtf8(name));
        label += QLatin1Char(' ') +
                 text(Text::sharedLineSwitched)
                     .arg(QString::fromUtf8(hostName), names.join(QStringLiteral(", ")));
    }
    pushChange(label, std::move(changes));
}

void MainWindow::importBookmarks() {
    App& app = m_app;
    std::vector<HostEntry*> added;
    {
        ImportDialog dialog(app, this);
        // Each press of Add Selections Now is a step of its own, made at once: the next press
        // finds the hosts it added already there.
        connect(&dialog, &ImportDialog::hostsChosen, this, [&](const ChangeSet& changes) {
            for (const EntryChange& change : changes)
                added.push_back(change.entry);
            pushChange(tr("Import"), changes);
        });
        applyDialogGeometry(&dialog, app.settings.importGeometry, this);
        dialog.exec();
        captureGeometry(&dialog, app.settings.importGeometry);
    }
    if (!added.empty()) {
        // After a long block list they would be out of sight.
        showNewRows(added);
        Q_EMIT verifyUnresolvedRequested();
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
    const TryLockGuard running(app.table.runLock);
    if (!running.ownsLock()) {
        app.beep();
        return;
    }
    if (!app.prompter.askYesNo(this, text(Text::confirmRemove)))
        return;
    ChangeSet changes = app.removeEntries(selectedEntries());
    if (!changes.empty())
        pushChange(tr("Remove"), std::move(changes));
}

void MainWindow::quickAdd() {
    QLineEdit* field = m_quickAddField;
    if (field->text().isEmpty())
        return;
    App& app = m_app;
    // Not while a run walks the table (it greys the button out, but its word may still be on
    // its way).
    const TryLockGuard running(app.table.runLock);
    if (!running.ownsLock()) {
        app.beep();
        return;
    }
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
        // Without an address, the session makes it wait, Unresolved, for the run that follows.
        ChangeSet changes = app.addEntry({std::string(), host, {}, std::string(), false});
        HostEntry* added = changes.front().entry;
        pushChange(tr("Add"), std::move(changes));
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
    const Result copied = app.hostsFile.copyHostsFileTo(path);
    if (!copied.ok)
        setStatusLine(QString::fromStdString(copied.message));
    if (!askToMirror || app.prompter.askYesNo(this, text(Text::askAddMirror)))
        app.mirrors.insert(path);
}
