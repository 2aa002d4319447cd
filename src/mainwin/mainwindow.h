#pragma once

#include "dialogs/verifyreviewdialog.h"
#include "hosts/hostsfile.h"
#include "mainwin/entrychange.h"
#include "verify/runreport.h"

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct App;
struct Settings;
struct EntryFields;
class HostEntry;
class HostFilterModel;
class HostTableModel;
class CacheFlusher;
struct CacheFlushReport;
class HostsWriter;
struct HostsWriteResult;
class QAction;
class QFileSystemWatcher;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QProgressBar;
class QTimer;
class QToolBar;
class QUndoStack;
class QTreeView;
class RunControl;

// The program's one window: the host list with its menus, toolbar, quick-add bar and the
// status line that a full verification run swaps for a progress slider.
//
// Every command is a QAction of its own, named after it (addEntryAction, verifyAllAction...),
// connected to the slot that carries it out. The toolbar buttons and the pop-up items are
// actions of their own because they carry other texts and stay active while a run greys out
// the menu bar's items; they reach the same slots.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(App& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    App& app() const { return m_app; }
    HostTableModel* model() const { return m_model; }
    // Between the model and the list: the rows that the find field lets through.
    HostFilterModel* filterModel() const { return m_filter; }
    QLineEdit* findField() const { return m_findField; }
    // Beside the find field: only the rows whose host name another switched-on entry has.
    QCheckBox* duplicatesOnlyBox() const { return m_duplicatesOnlyBox; }
    QTreeView* hostList() const { return m_hostList; }
    QToolBar* toolbar() const { return m_toolbar; }
    QMenu* hostPopupMenu() const { return m_hostPopup; }
    QWidget* quickAddBar() const { return m_quickAddBar; }
    QLineEdit* quickAddField() const { return m_quickAddField; }
    QPushButton* quickAddButton() const { return m_quickAddButton; }
    QLabel* statusLine() const { return m_statusLine; }
    // During a run: how many of its entries are done, and the button that stops it.
    QWidget* progressPanel() const { return m_progressPanel; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* stopButton() const { return m_stopButton; }

    void setStatusLine(const QString& text);
    void refillHostList();
    // A run over all entries shows only its progress at the bottom; the status line comes back
    // at its end.
    void hideStatusLine();
    void showStatusLine();
    // Greys out (false) or restores the menu items a verification run must not start: Import,
    // Sort By, Add, Remove, Verify and Verify All.
    void setRunActionsEnabled(bool enabled);

    // Selected rows, kept from the list's selection notifications.
    int selectionCount() const { return m_selectionCount; }
    // The entries of the selected rows, in list order.
    std::vector<HostEntry*> selectedEntries() const;

    void applyButtonView();

    // Every change of entries, as one step each: add, change, remove, quick add, import and a
    // whole verification run.
    QUndoStack* undoStack() const { return m_undoStack; }

    // What runs started from this window check and count; it outlives the window.
    RunControl& runControl() const { return *m_runControl; }
    // Where runs started from this window report; it outlives the window.
    RunReporter& runReporter() const { return *m_runReporter; }
    // The run's reports on this window's thread.
    RunReportRelay& runRelay() const { return *m_runRelay; }
    // What the box says when a write of the file failed: root's rights are offered only where
    // rights were missing, to a user who is not root.
    static QString writeFailureAdvice(const Result& failure, const std::filesystem::path& etcDir,
                                      bool asRoot);
    // The review of the last run's new addresses, while it is open.
    VerifyReviewDialog* review() const { return m_review; }

Q_SIGNALS:
    // Each is connected, queued, to the slot of the same purpose, so that whoever asks (a
    // command, a run on its own thread) returns first and the work follows in asking order.
    void saveHostsRequested();
    void verifyUnresolvedRequested();
    // Closes without the close-time saving.
    void closeRequested();

public Q_SLOTS:
    // The first work of the window: the resolver check and loading the HOSTS file.
    void startup();
    // Writes the HOSTS file and its mirrors, and tells the user when that failed.
    void saveHosts();
    // Reads the HOSTS file again, as another program left it: the list shows the file as it
    // is now, and the undo history, which was about the old one, is gone. Beeps while a run or
    // an Add or Remove holds the table. Asks first when the window holds a change that is not
    // saved (its write failed or was refused).
    void reloadHosts();
    // Puts the backup hosts.hkbak back as the file, once the user has seen the lines it changes
    // and agreed: one undo step, written as every change is.
    void restoreBackup();
    // Starts a run over the entries still waiting for their first lookup.
    void verifyUnresolved();
    void closeWithoutSaving();

    // The commands.
    // Writes the HOSTS file again: a change whose write failed, or the same text once more.
    void save();
    void saveAs();
    void importBookmarks();
    void mirrorTo();
    void editMirrors();
    void addEntry();
    void changeEntry();
    void removeSelected();
    void verifySelected();
    void verifyAll();
    void editIgnoreList();
    void setToolbarShown(bool shown);
    void showHelp();
    void showAbout();
    void showHomePage();
    // Picks the browser for help and the home page instead of the desktop's default.
    void chooseWebBrowser();
    void quickAdd();
    void undo();
    void redo();
    // Puts the cursor in the find field.
    void find();
    // Switches an entry on or off (its check box in the list), as one undo step.
    void setEntryEnabled(HostEntry* entry, bool on);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Display > Columns: each item with the column it shows or hides and the setting that
    // keeps the choice. The items are made from it, and the list first shows its columns by it.
    struct ColumnItem {
        QAction* MainWindow::*action;
        const char* objectName;
        int text;
        int column;
        bool Settings::*setting;
    };
    static const ColumnItem kColumnItems[];

    // A named action that triggers `slot` (none: the caller connects it).
    QAction* makeAction(const char* name, const QString& text, void (MainWindow::*slot)());
    // The commands' actions are made from tables, one line each (mainwindowactions.cpp).
    void createActions();
    void createMenus();
    void createToolbar();
    void createHostPopupMenu();
    void buildQuickAddBar();
    void buildClient();
    void applyColumns();
    void applyListLook();
    // The list's colours into the settings: the defaults while they are the desktop's.
    void captureListColours();
    void showFileInTitle();
    void showHostListMenu(const QPoint& pos);
    void copyHostsFile(bool askToMirror);
    // Pushes a change the session planned as one undo step, which makes it (and each undo and
    // redo of it) and has the HOSTS file written.
    void pushChange(const QString& label, ChangeSet changes, IgnoreAdditions ignores = {});
    // After a step made or took back its change (`made`, as it was made): the change is
    // unsaved until a write holds it, the list follows, and the file is written.
    void changesApplied(const ChangeSet& made, const IgnoreAdditions& listed, bool rowsChanged);
    // New entries at the table's end become rows at the list's end, where the list keeps its
    // place; any other change of rows refills the list.
    void followRows(const ChangeSet& made);
    // Selects the rows of entries just added and scrolls the first into view, where the find
    // field lets them through.
    void showNewRows(const std::vector<HostEntry*>& entries);
    // A run is about to be started: a Stop of the last one no longer counts. Ignored while a
    // run is going on (the new one will be refused).
    void noteRunStart();
    void updateUndoActions();
    void stopRun();
    // A run's reports (RunReporter), in the order it made them. While it runs, the menu items
    // that would meet it are greyed out and its progress shows; a run over all entries shows
    // only its progress at the bottom.
    void runStarted(RunScope scope, std::size_t entries);
    void runProgress(std::size_t done, std::size_t entries);
    // The list follows the entries the run changed; their changes are kept for the run's undo
    // step, the findings for its review.
    void runEntryResults(const EntryResults& results);
    // The run's changes become one undo step, the status line sums the run up, and the review
    // opens when the run found something to decide or, for Verify and Verify All, names
    // without an address.
    void runFinished(const RunCounts& counts);
    // Apply in the review: the ticked new addresses, made on the file as it is now, with the
    // addresses kept on the ignore list, as one undo step.
    void applyReview(const VerifyReviewDialog& review);
    void applyFilter();
    void showFilterCount();
    // A click on a column heading sorts as Display > Sort By does: the model orders the table.
    void sortByColumn(int column);
    void reportWriteFailure(const Result& failure);
    // The window holds a change that the file does not: its write failed or was refused.
    // Known only once the writes asked for have reported (afterWritesReported).
    bool holdsUnsavedChange() const;
    // Where that change is not, and why: the start of the questions about it.
    QString unsavedChangeNote() const;
    // Runs `then` once every write asked for so far has reported its result: at once (queued)
    // when none is out.
    void afterWritesReported(std::function<void()> then);
    void runAfterWrites();
    // Writes the HOSTS file on the window's thread, now (the close-time write).
    void saveHostsNow();
    // `request`: the writer's number of the write, 0 for the close-time write on this thread.
    void writeFinished(const HostsWriteResult& result, quint64 request);
    // Why the file is read again, and what becomes of the changes it does not hold.
    enum class ReadAgain {
        AskFirst,    // File > Reload: asks before it drops a change that is not saved
        DropUnsaved, // the user chose the file as it is, without those changes
        FollowOther, // another program changed the file; the window holds nothing unsaved
        KeepUnsaved, // the user's unsaved changes are made again on the file as it is
    };
    // Reads the file again once the saves asked for before are written and reported.
    void reloadAfterWrites(ReadAgain how);
    // reloadHosts' work.
    void readAgain(ReadAgain how);
    // The start's reading of the file, once a write cut short is finished (or left as it is).
    void readAtStart();
    // Says what became of a write cut short that the start found.
    void tellInterruptedWrite(const HostsFile::InterruptedWrite& found);
    // restoreBackup's work, once the writes asked for have reported.
    void restoreBackupNow();
    // Pushes a step that makes the table hold `text` as the file (ContentCommand).
    void pushContent(const QString& label, std::shared_ptr<const std::string> text);
    // The change sets made (or taken back, as the reversed set) since the file was last read
    // or written, numbered in the order they were made, each with the ignore-list patterns that
    // went on the list with it.
    struct UnsavedChange {
        std::uint64_t number;
        ChangeSet changes;
        std::vector<IgnorePattern> listed;
        // Set instead of `changes` where the table was given a whole text (a backup put back).
        std::shared_ptr<const std::string> wholeText = {};
    };
    // Makes the unsaved change sets again on the table just read, as one undo step; returns
    // those that no longer apply there.
    ChangeSet replayUnsaved(std::vector<UnsavedChange> sets);
    // Tells the user which of their changes no longer applied.
    void tellPassedOver(const ChangeSet& passedOver);
    // Watches the HOSTS file for changes by other programs; again after each, since a file
    // replaced by a rename is no longer the one watched.
    void watchHostsFile();
    // After a change on disk has settled: reads the file again when the window holds nothing
    // unsaved; otherwise says so. Looks again later while a run, a dialog or a save is busy.
    void checkDiskChange();
    // A write found the file changed by another program: offers to make the unsaved changes
    // again on the file as it is now, to load it without them, or to leave it alone.
    void offerReload(const QString& why);
    // OK of a Change dialog that was open while the file was read again: the edit goes to the
    // entry as the file has it now when that is still the line the dialog opened with, and the
    // user decides what becomes of it when another program changed or removed that line.
    void changeEntryReadAgain(const EntryState& opened, const EntryFields& fields,
                              const IgnoreAdditions& ignores);
    // Adds what the flush of the resolver caches did to the status line.
    void showCacheFlush(const CacheFlushReport& report);

    App& m_app;
    HostTableModel* m_model = nullptr;
    QTreeView* m_hostList = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_hostPopup = nullptr;
    QMenu* m_sortByMenu = nullptr;
    QWidget* m_quickAddBar = nullptr;
    QLineEdit* m_quickAddField = nullptr;
    QPushButton* m_quickAddButton = nullptr;
    HostFilterModel* m_filter = nullptr;
    QLineEdit* m_findField = nullptr;
    QCheckBox* m_duplicatesOnlyBox = nullptr;
    // Typing in the find field filters once the typing pauses.
    QTimer* m_filterTimer = nullptr;
    QLabel* m_statusLine = nullptr;
    QWidget* m_progressPanel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_stopButton = nullptr;
    // Never freed: a run may still use them after the window is gone.
    RunControl* m_runControl = nullptr;
    RunReporter* m_runReporter = nullptr;
    RunReportRelay* m_runRelay = nullptr;
    std::size_t m_runTotal = 0;
    RunScope m_runScope = RunScope::All;
    // What the run going on found that the review shows, and its counts once it ended.
    ReviewFindings m_runFindings;
    RunCounts m_lastRun;
    QPointer<VerifyReviewDialog> m_review;

    // Menu bar.
    QAction* m_reloadAction = nullptr;
    QAction* m_restoreBackupAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_importAction = nullptr;
    QAction* m_mirrorToAction = nullptr;
    QAction* m_editMirrorsAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_addEntryAction = nullptr;
    QAction* m_changeEntryAction = nullptr;
    QAction* m_removeEntryAction = nullptr;
    QAction* m_verifySelectedAction = nullptr;
    QAction* m_verifyAllAction = nullptr;
    QAction* m_ignoreListAction = nullptr;
    QAction* m_sortByNameAction = nullptr;
    QAction* m_sortByStatusAction = nullptr;
    QAction* m_sortByAddressAction = nullptr;
    QAction* m_sortByAliasesAction = nullptr;
    QAction* m_sortByCommentsAction = nullptr;
    QAction* m_showStatusAction = nullptr;
    QAction* m_showAddressAction = nullptr;
    QAction* m_showAliasesAction = nullptr;
    QAction* m_showCommentsAction = nullptr;
    QAction* m_showToolbarAction = nullptr;
    QActionGroup* m_buttonViewGroup = nullptr;
    QAction* m_textAndIconsAction = nullptr;
    QAction* m_textOnlyAction = nullptr;
    QAction* m_iconsOnlyAction = nullptr;
    QAction* m_helpContentsAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_homePageAction = nullptr;
    QAction* m_chooseBrowserAction = nullptr;
    // Toolbar.
    QAction* m_addEntryButtonAction = nullptr;
    QAction* m_changeEntryButtonAction = nullptr;
    QAction* m_removeSelectedButtonAction = nullptr;
    QAction* m_verifySelectedButtonAction = nullptr;
    QAction* m_verifyAllButtonAction = nullptr;
    // The host list's pop-up menu.
    QAction* m_popupAddAction = nullptr;
    QAction* m_popupChangeAction = nullptr;
    QAction* m_popupRemoveAction = nullptr;
    QAction* m_verifyAddressAction = nullptr;
    QAction* m_findAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QUndoStack* m_undoStack = nullptr;
    // What the run going on changed, as its reports came in, and whether one is going on.
    ChangeSet m_runChanges;
    bool m_runActive = false;

    int m_selectionCount = 0;
    bool m_closeRequested = false;
    QFileSystemWatcher* m_fileWatcher = nullptr;
    QTimer* m_diskCheckTimer = nullptr;
    // The window is closing: a write refused now is only reported.
    bool m_closing = false;
    // The question after a refused write is open: writes refused meanwhile ask nothing more.
    bool m_reloadOffered = false;
    // A Reload waits for the writes asked for before it: it asks about what they leave unsaved.
    bool m_reloadPending = false;
    // A close waits for the writes' results, to ask about what they leave unsaved.
    bool m_closePending = false;
    // File > Save was chosen: its success is worth a word.
    bool m_announceSave = false;
    std::vector<UnsavedChange> m_unsaved;
    std::uint64_t m_changesMade = 0;
    // For each write out, the number of the last change set its text holds.
    std::map<quint64, std::uint64_t> m_writeCovers;
    // The number of the last change set a write was asked for.
    std::uint64_t m_writeAskedFor = 0;
    // How often the file was read again: an edit that began before a reading finds its entry
    // again in the new table.
    int m_readings = 0;
    // What waits for the writes out to report.
    std::vector<std::function<void()>> m_afterWrites;
    bool m_writeFailureShown = false;
    // Takes the HOSTS writes off the window's thread.
    HostsWriter* m_writer = nullptr;
    CacheFlusher* m_cacheFlusher = nullptr;
    // The status line's last note of a flush, replaced by the next one.
    QString m_cacheFlushNote;
};
