/*
 * Turns command numbers into actions on the main window, its host table and the shared App state.
 * Short commands are carried out in the switch of run(), longer ones in a method each. Saving,
 * closing and verifying unresolved entries are posted as events, so they begin after the current
 * command has returned to the event loop. Adding and removing entries hold the table's runLock,
 * while changing one takes that entry's own lock; a lock already held gives a beep and no change.
 */
#include "mainwin/maincommandhandler.h"

#include "dialogs/dialogplacement.h"
#include "dialogs/hostentrydialog.h"
#include "dialogs/simpledialog.h"
#include "hosts/hosttable.h"
#include "import/importdialog.h"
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
#include <QTreeView>

namespace {

// Qt owns the posted event and deletes it after delivery, which is why it is created with new and
// not freed here.
void post(MainWindow& window, QEvent::Type type) {
    QCoreApplication::postEvent(&window, new QEvent(type));
}

} // namespace

// Several numbers may share one action, as 1343 and 1322 both add an entry. True means the number
// was recognised, not that the action succeeded: a command that ended in a beep or was cancelled
// still returns true.
bool MainCommandHandler::run(int id) {
    MainWindow& w = m_window;
    switch (id) {
    case 1343:
    case 1322:
        addEntry();
        return true;
    case 1344:
    case 1324:
        changeEntry();
        return true;
    case 1336:
        importBookmarks();
        return true;
    case 1369:
        openListEditor(SimpleDialog::Mirrors);
        return true;
    case 1412:
        openListEditor(SimpleDialog::Ignores);
        return true;
    case 428:
        showAbout();
        return true;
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
        // Of the three numbers that get here, 1021 is the one left for the last branch, text with
        // icons. The setting is stored first because applyButtonView takes no argument.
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

void MainCommandHandler::addEntry() {
    App& app = m_window.app();
    // Taken before the dialog opens and held until it closes, so a run cannot hold the lock while
    // the new entry is being filled in. No guard object releases it: a return added further down
    // must unlock first.
    if (!app.table.runLock.tryLock()) {
        app.beep();
        return;
    }
    // An empty address counts as parsed, so the resolver is not asked here.
    auto entry = std::make_unique<HostEntry>(std::string(), std::string(), std::string(),
                                             std::vector<std::string>{}, &app.lookup.resolver);
    {
        // The dialog works on the entry by reference, so the entry is declared outside this block
        // and outlives it. If the dialog is not confirmed, the entry never enters the table and is
        // freed when the method returns.
        HostEntryDialog dialog(1370, &m_window, *entry, app);
        applyDialogGeometry(&dialog, app.settings.entryGeometry, &m_window);
        if (dialog.exec() == HostEntryDialog::Confirmed) {
            HostEntry* added = app.table.prepend(std::move(entry));
            m_window.model()->prependEntry(added);
            post(m_window, ProgramEvent::SaveHosts);
        }
        // The geometry is kept after a cancel too.
        captureGeometry(&dialog, app.settings.entryGeometry);
    }
    app.table.runLock.unlock();
}

void MainCommandHandler::changeEntry() {
    App& app = m_window.app();
    if (m_window.selectionCount() > 1) {
        app.beep();
        return;
    }
    // The entry comes from the current row, not from the selection, so with nothing selected the
    // row under the cursor is still opened.
    const QModelIndex current = m_window.hostList()->currentIndex();
    HostEntry* entry = current.isValid() ? m_window.model()->entryAt(current.row()) : nullptr;
    if (entry == nullptr)
        return;
    // Held while a run verifies this entry; a run that reaches it meanwhile passes it by.
    if (!entry->entryLock.tryLock()) {
        app.beep();
        return;
    }
    {
        HostEntryDialog dialog(1361, &m_window, *entry, app);
        applyDialogGeometry(&dialog, app.settings.entryGeometry, &m_window);
        if (dialog.exec() == HostEntryDialog::Confirmed)
            post(m_window, ProgramEvent::SaveHosts);
        captureGeometry(&dialog, app.settings.entryGeometry);
    }
    entry->entryLock.unlock();
}

void MainCommandHandler::importBookmarks() {
    App& app = m_window.app();
    {
        ImportDialog dialog(app, *m_window.model(), &m_window);
        applyDialogGeometry(&dialog, app.settings.importGeometry, &m_window);
        dialog.exec();
        captureGeometry(&dialog, app.settings.importGeometry);
        if (dialog.hostsAdded())
            post(m_window, ProgramEvent::VerifyUnresolved);
    }
    if (m_window.model()->rowCount() > 0)
        m_window.hostList()->viewport()->update();
}

void MainCommandHandler::openListEditor(int dialogId) {
    const QString name = QStringLiteral("simpleDialog%1").arg(dialogId);
    SimpleDialog* dialog = nullptr;
    for (auto* open : m_window.findChildren<SimpleDialog*>(name, Qt::FindDirectChildrenOnly)) {
        // A closed dialog that deletes itself can remain a child until the event loop frees it.
        // Skipping hidden ones avoids raising a dialog that is about to vanish; a new one is
        // created instead.
        if (open->isVisible())
            dialog = open;
    }
    if (dialog == nullptr) {
        dialog = new SimpleDialog(dialogId, &m_window, m_window.app());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }
    dialog->raise();
    dialog->activateWindow();
}

void MainCommandHandler::showAbout() {
    SimpleDialog about(SimpleDialog::About, &m_window, m_window.app());
    about.exec();
}

void MainCommandHandler::removeSelected() {
    App& app = m_window.app();
    // The lock is tried before the question, so the user is not asked about a removal that a run
    // would then prevent, and it stays held while the question is open.
    if (!app.table.runLock.tryLock()) {
        app.beep();
        return;
    }
    if (app.prompter.askYesNo(&m_window, text(1372))) {
        // Entries are only marked as removed and stay in the table; the refill then rebuilds the
        // rows without them.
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
    // The message below can let events through while it is open. A disabled button ignores clicks,
    // including the one that Return in the field triggers, so the same text is not added twice.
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
        // The entry starts out as unresolved because the event posted below starts a run limited
        // to unresolved entries.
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
    // With askToMirror false the question is skipped and the path goes straight into the mirrors,
    // which later saves pass to the writer.
    if (!askToMirror || app.prompter.askYesNo(&m_window, text(1368)))
        app.mirrors.insert(path);
}
