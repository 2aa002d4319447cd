#include "mainwin/mainwindow.h"

#include "hosts/hosttable.h"
#include "mainwin/hostfiltermodel.h"
#include "mainwin/hosttablemodel.h"
#include "mainwin/runsummary.h"
#include "resources/artwork.h"
#include "resources/strings.h"
#include "services/app.h"
#include "services/prompter.h"
#include "services/settings.h"
#include "session/hostswriter.h"
#include "verify/cacheflusher.h"
#include "verify/verifyrun.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The text as one word for a POSIX shell: quoted unless it needs no quotes.
QString shellWord(const std::string& text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._+-").find(c) != std::string_view::npos;
    });
    if (plain)
        return QString::fromStdString(text);
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return QString::fromStdString(quoted + "'");
}

QFrame* separatorLine() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

MainWindow::MainWindow(App& app, QWidget* parent)
    : QMainWindow(parent)
    , m_app(app) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(text(Text::programName));
    setWindowIcon(icon(Art::programIcon));
    m_model = new HostTableModel(app.table, this);
    m_filter = new HostFilterModel(this);
    m_filter->setSourceModel(m_model);
    connect(m_model, &HostTableModel::enabledChangeRequested, this, &MainWindow::setEntryEnabled);
    // Never freed: a run may still use them after the window is gone. Listed here, they stay
    // reachable to the end.
    static auto* const runControls = new std::vector<RunControl*>;
    runControls->push_back(m_runControl = new RunControl);
    static auto* const runReporters = new std::vector<RunReporter*>;
    runReporters->push_back(m_runReporter = new RunReporter);
    // A run emits on its own thread; the relay repeats its reports on this one. Once the
    // window is gone, its reports go nowhere.
    m_runRelay = new RunReportRelay(*m_runReporter, this);
    connect(m_runRelay, &RunReportRelay::refused, this, [this] { m_app.beep(); });
    connect(m_runRelay, &RunReportRelay::started, this, &MainWindow::runStarted);
    connect(m_runRelay, &RunReportRelay::entryResults, this, &MainWindow::runEntryResults);
    connect(m_runRelay, &RunReportRelay::progress, this, &MainWindow::runProgress);
    connect(m_runRelay, &RunReportRelay::saveWanted, this, &MainWindow::saveHosts);
    connect(m_runRelay, &RunReportRelay::finished, this, &MainWindow::runFinished);
    m_writer = new HostsWriter(app.hostsFile, this);
    connect(m_writer, &HostsWriter::written, this, &MainWindow::writeFinished);
    // After writeFinished: what waits for the writes sees their results.
    connect(m_writer, &HostsWriter::written, this, &MainWindow::runAfterWrites);
    m_fileWatcher = new QFileSystemWatcher(this);
    m_diskCheckTimer = new QTimer(this);
    m_diskCheckTimer->setSingleShot(true);
    // An editor or a tool often writes in several steps: the check waits until they settle.
    m_diskCheckTimer->setInterval(300);
    connect(m_diskCheckTimer, &QTimer::timeout, this, &MainWindow::checkDiskChange);
    connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, m_diskCheckTimer,
            qOverload<>(&QTimer::start));
    connect(m_fileWatcher, &QFileSystemWatcher::directoryChanged, m_diskCheckTimer,
            qOverload<>(&QTimer::start));
    m_cacheFlusher = new CacheFlusher(app.resolverCaches, this);
    connect(m_cacheFlusher, &CacheFlusher::flushed, this, &MainWindow::showCacheFlush);

    // Queued, so that the asker's work ends first and requests are served in asking order,
    // also when they come from a run's thread.
    connect(this, &MainWindow::saveHostsRequested, this, &MainWindow::saveHosts,
            Qt::QueuedConnection);
    connect(this, &MainWindow::verifyUnresolvedRequested, this, &MainWindow::verifyUnresolved,
            Qt::QueuedConnection);
    connect(this, &MainWindow::closeRequested, this, &MainWindow::closeWithoutSaving,
            Qt::QueuedConnection);

    m_undoStack = new QUndoStack(this);
    connect(m_undoStack, &QUndoStack::indexChanged, this, &MainWindow::updateUndoActions);
    createActions();
    createMenus();
    createToolbar();
    buildClient();
    createHostPopupMenu();
    applyColumns();
    applyListLook();
    setToolbarShown(app.settings.showToolbar);
    applyButtonView();
    resize(760, 520);
    m_hostList->setFocus();
}

MainWindow::~MainWindow() {
    // The undo stack, a child, is destroyed after this object has stopped being a MainWindow;
    // the signal it sends as it empties itself must not reach the window's slot any more.
    disconnect(m_undoStack, nullptr, this, nullptr);
}

void MainWindow::showHostListMenu(const QPoint& pos) {
    if (!m_hostList->indexAt(pos).isValid())
        return; // over empty list space no menu opens
    m_hostPopup->exec(m_hostList->viewport()->mapToGlobal(pos));
}

void MainWindow::setRunActionsEnabled(bool enabled) {
    for (QAction* action : {m_importAction, m_sortByMenu->menuAction(), m_addEntryAction,
                            m_removeEntryAction, m_verifySelectedAction, m_verifyAllAction})
        action->setEnabled(enabled);
    // A run changes entries while it goes: nothing is undone under it, and when it ends, the
    // whole run becomes one step.
    m_runActive = !enabled;
    if (!enabled) {
        m_progressBar->setRange(0, static_cast<int>(m_runTotal));
        m_progressBar->setValue(0);
        m_stopButton->setEnabled(true);
        m_progressPanel->show();
    } else {
        m_progressPanel->hide();
    }
    updateUndoActions();
}

void MainWindow::find() {
    m_findField->setFocus(Qt::ShortcutFocusReason);
    m_findField->selectAll();
}

void MainWindow::applyFilter() {
    const bool wasFiltering = m_filter->isFiltering();
    m_filter->setText(m_findField->text());
    m_filter->setDuplicatesOnly(m_duplicatesOnlyBox->isChecked());
    if (m_filter->isFiltering())
        showFilterCount();
    else if (wasFiltering)
        setStatusLine(QString());
}

void MainWindow::showFilterCount() {
    if (m_filter->isFiltering())
        setStatusLine(tr("%1 of %2 entries").arg(m_filter->rowCount()).arg(m_model->rowCount()));
}

void MainWindow::updateUndoActions() {
    m_undoAction->setEnabled(!m_runActive && m_undoStack->canUndo());
    m_redoAction->setEnabled(!m_runActive && m_undoStack->canRedo());
}

void MainWindow::pushChange(const QString& label, ChangeSet changes, IgnoreAdditions ignores) {
    m_undoStack->push(new EntriesCommand(
        label, std::move(changes),
        [this](const ChangeSet& made, const IgnoreAdditions& listed, bool rowsChanged) {
            changesApplied(made, listed, rowsChanged);
        },
        std::move(ignores)));
}

void MainWindow::changesApplied(const ChangeSet& made, const IgnoreAdditions& listed,
                                bool rowsChanged) {
    m_unsaved.push_back({++m_changesMade, made, listed.patterns});
    if (rowsChanged) {
        followRows(made);
    } else {
        std::vector<HostEntry*> entries;
        entries.reserve(made.size());
        for (const EntryChange& change : made)
            entries.push_back(change.entry);
        m_model->entriesChanged(entries);
    }
    Q_EMIT saveHostsRequested();
}

void MainWindow::followRows(const ChangeSet& made) {
    const HostTable& table = m_app.table;
    const std::size_t count = made.size();
    bool appended = count <= table.size();
    for (std::size_t i = 0; appended && i < count; ++i)
        appended = made[i].adds() && table.at(table.size() - count + i) == made[i].entry;
    if (!appended) {
        refillHostList();
        return;
    }
    std::vector<HostEntry*> entries;
    entries.reserve(count);
    for (const EntryChange& change : made)
        entries.push_back(change.entry);
    m_model->appendEntries(entries);
}

void MainWindow::showNewRows(const std::vector<HostEntry*>& entries) {
    std::vector<int> rows;
    rows.reserve(entries.size());
    for (const HostEntry* entry : entries) {
        const int row = m_model->rowOf(entry);
        if (row < 0)
            continue;
        if (const QModelIndex shown = m_filter->mapFromSource(m_model->index(row, 0));
            shown.isValid())
            rows.push_back(shown.row());
    }
    if (rows.empty())
        return; // the find field hides them
    std::sort(rows.begin(), rows.end());
    // One range per run of neighbouring rows: an import adds its rows side by side.
    QItemSelection selection;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        selection.select(m_filter->index(rows[i], 0), m_filter->index(rows[end - 1], 0));
        i = end;
    }
    QItemSelectionModel* selected = m_hostList->selectionModel();
    selected->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndex first = m_filter->index(rows.front(), 0);
    selected->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    m_hostList->scrollTo(first);
}

void MainWindow::noteRunStart() {
    if (!m_runActive)
        m_runControl->stop = false;
}

void MainWindow::undo() {
    // The same rule as for the commands that change the set of entries.
    const TryLockGuard running(m_app.table.runLock);
    if (!running.ownsLock()) {
        m_app.beep();
        return;
    }
    m_undoStack->undo();
}

void MainWindow::redo() {
    const TryLockGuard running(m_app.table.runLock);
    if (!running.ownsLock()) {
        m_app.beep();
        return;
    }
    m_undoStack->redo();
}

void MainWindow::buildQuickAddBar() {
    m_quickAddBar = new QWidget;
    m_quickAddBar->setObjectName(QStringLiteral("quickAddBar"));
    auto* row = new QHBoxLayout(m_quickAddBar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(0);
    auto* label = new QLabel(text(Text::hostLabel));
    m_quickAddField = new QLineEdit;
    m_quickAddField->setObjectName(QStringLiteral("quickAddField"));
    m_quickAddField->setMaxLength(1024);
    m_quickAddField->setMinimumWidth(280);
    label->setBuddy(m_quickAddField);
    m_quickAddButton = new QPushButton(text(Text::quickAddButton));
    m_quickAddButton->setObjectName(QStringLiteral("quickAddButton"));
    connect(m_quickAddButton, &QPushButton::clicked, this, &MainWindow::quickAdd);
    connect(m_quickAddField, &QLineEdit::returnPressed, m_quickAddButton, &QPushButton::click);
    row->addWidget(label);
    row->addSpacing(10);
    row->addWidget(m_quickAddField);
    row->addSpacing(10);
    row->addWidget(m_quickAddButton);
    row->addStretch(1);

    m_findField = new QLineEdit;
    m_findField->setObjectName(QStringLiteral("findField"));
    m_findField->setPlaceholderText(text(Text::findPlaceholder));
    m_findField->setClearButtonEnabled(true);
    m_findField->setMinimumWidth(200);
    auto* clearFind = new QAction(m_findField);
    clearFind->setShortcut(QKeySequence(Qt::Key_Escape));
    clearFind->setShortcutContext(Qt::WidgetShortcut);
    connect(clearFind, &QAction::triggered, m_findField, &QLineEdit::clear);
    m_findField->addAction(clearFind);
    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(150);
    connect(m_filterTimer, &QTimer::timeout, this, &MainWindow::applyFilter);
    connect(m_findField, &QLineEdit::textChanged, this, [this](const QString& typed) {
        // Emptying the field shows every row at once; typing waits for a pause.
        if (typed.isEmpty()) {
            m_filterTimer->stop();
            applyFilter();
        } else {
            m_filterTimer->start();
        }
    });
    row->addWidget(m_findField);
    m_duplicatesOnlyBox = new QCheckBox(qtMnemonic(text(Text::showDuplicatesOnly)));
    m_duplicatesOnlyBox->setObjectName(QStringLiteral("duplicatesOnlyBox"));
    connect(m_duplicatesOnlyBox, &QCheckBox::toggled, this, &MainWindow::applyFilter);
    row->addSpacing(6);
    row->addWidget(m_duplicatesOnlyBox);
}

void MainWindow::buildClient() {
    buildQuickAddBar();

    m_hostList = new QTreeView;
    m_hostList->setObjectName(QStringLiteral("hostList"));
    m_hostList->setModel(m_filter);
    m_hostList->setRootIsDecorated(false);
    m_hostList->setUniformRowHeights(true);
    m_hostList->setItemsExpandable(false);
    m_hostList->setAllColumnsShowFocus(true);
    m_hostList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_hostList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hostList->setSortingEnabled(false);
    m_hostList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_hostList->header()->setSectionsMovable(false);
    m_hostList->header()->setSectionsClickable(true);
    connect(m_hostList->header(), &QHeaderView::sectionClicked, this, &MainWindow::sortByColumn);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_filter, signal, this, &MainWindow::showFilterCount);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &MainWindow::showFilterCount);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &MainWindow::showFilterCount);
    m_hostList->header()->setStretchLastSection(true);
    m_hostList->header()->setDefaultSectionSize(150);
    m_hostList->header()->resizeSection(HostTableModel::HostColumn, 220);
    m_hostList->header()->resizeSection(HostTableModel::StatusColumn, 110);
    m_hostList->header()->resizeSection(HostTableModel::AddressColumn, 130);
    connect(m_hostList, &QWidget::customContextMenuRequested, this, &MainWindow::showHostListMenu);
    connect(m_hostList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                auto rows = [](const QItemSelection& s) {
                    int n = 0;
                    for (const auto& range : s)
                        if (range.left() == 0)
                            n += range.height();
                    return n;
                };
                m_selectionCount += rows(selected) - rows(deselected);
            });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_selectionCount = 0; });
    // A new find text changes the layout: rows hidden with their selection send no deselection.
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, [this] {
        m_selectionCount = static_cast<int>(m_hostList->selectionModel()->selectedRows().size());
    });

    m_statusLine = new QLabel;
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setContentsMargins(6, 1, 6, 1);
    m_statusLine->setFixedHeight(m_statusLine->fontMetrics().height() + 2);
    m_progressPanel = new QWidget;
    m_progressPanel->setObjectName(QStringLiteral("progressPanel"));
    m_progressBar = new QProgressBar;
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setFormat(tr("%v of %m"));
    m_stopButton = new QPushButton(text(Text::stopRun));
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    connect(m_stopButton, &QPushButton::clicked, this, &MainWindow::stopRun);
    auto* progressRow = new QHBoxLayout(m_progressPanel);
    progressRow->setContentsMargins(6, 1, 6, 1);
    progressRow->addWidget(m_progressBar, 1);
    progressRow->addWidget(m_stopButton);
    m_progressPanel->hide();

    auto* client = new QWidget;
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_quickAddBar);
    column->addWidget(separatorLine());
    column->addWidget(m_hostList, 1);
    column->addWidget(separatorLine());
    column->addWidget(m_statusLine);
    column->addWidget(m_progressPanel);
    setCentralWidget(client);
    setTabOrder(m_hostList, m_quickAddField);
    setTabOrder(m_quickAddField, m_quickAddButton);
}

void MainWindow::applyListLook() {
    const Settings& s = m_app.settings;
    const QFont font = s.font.toQFont();
    m_hostList->setFont(font);
    m_quickAddBar->setFont(font);
    // The stored default colours stand for the desktop's: a dark theme gives a dark list.
    if (s.foreColor == Settings{}.foreColor && s.backColor == Settings{}.backColor)
        return;
    QPalette palette = m_hostList->palette();
    palette.setColor(QPalette::Text, s.foreColor.toQColor());
    palette.setColor(QPalette::Base, s.backColor.toQColor());
    m_hostList->setPalette(palette);
}

void MainWindow::captureListColours() {
    Settings& s = m_app.settings;
    const QPalette own = m_hostList->palette();
    const QPalette desktop = QApplication::palette(m_hostList);
    if (own.color(QPalette::Text) == desktop.color(QPalette::Text) &&
        own.color(QPalette::Base) == desktop.color(QPalette::Base)) {
        s.foreColor = Settings{}.foreColor;
        s.backColor = Settings{}.backColor;
        return;
    }
    s.foreColor = RgbColor::fromQColor(own.color(QPalette::Text));
    s.backColor = RgbColor::fromQColor(own.color(QPalette::Base));
}

void MainWindow::showFileInTitle() {
    const auto path = m_app.hostsFile.path();
    if (!path)
        return;
    QString title = QStringLiteral("%1 \u2014 %2")
                        .arg(text(Text::programName), QString::fromStdString(path->string()));
    if (!m_app.hostsFile.mayWrite().ok)
        title += tr(" (read-only)");
    setWindowTitle(title);
}

void MainWindow::setStatusLine(const QString& line) {
    m_statusLine->setText(line);
}

void MainWindow::refillHostList() {
    m_model->refill();
}

void MainWindow::hideStatusLine() {
    m_statusLine->hide();
}

void MainWindow::showStatusLine() {
    m_statusLine->show();
}

void MainWindow::stopRun() {
    m_runControl->requestStop();
    m_stopButton->setEnabled(false);
}

std::vector<HostEntry*> MainWindow::selectedEntries() const {
    std::vector<HostEntry*> entries;
    QModelIndexList rows = m_hostList->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        entries.push_back(m_model->entryAt(m_filter->mapToSource(index).row()));
    return entries;
}

void MainWindow::saveHosts() {
    // A large file takes tens of milliseconds to write: the writer thread does it, from the
    // table's order as it is now.
    const quint64 request = m_writer->write(HostsSnapshot::of(m_app.table), m_app.mirrors);
    m_writeCovers[request] = m_changesMade;
    m_writeAskedFor = m_changesMade;
}

void MainWindow::saveHostsNow() {
    m_writer->waitUntilIdle();           // the writer's HostsFile is this thread's again
    m_cacheFlusher->flushOnThisThread(); // the program ends after this write
    writeFinished(m_app.hostsFile.writeHostsFile(m_app.table, m_app.mirrors), 0);
}

void MainWindow::writeFinished(const HostsWriteResult& result, quint64 request) {
    // The change sets this write's text holds; a write replaced by a newer one reports nothing.
    std::uint64_t covers = m_changesMade;
    if (request != 0) {
        const auto found = m_writeCovers.find(request);
        covers = found != m_writeCovers.end() ? found->second : 0;
        m_writeCovers.erase(m_writeCovers.begin(), m_writeCovers.upper_bound(request));
    }
    if (result.hosts.ok) {
        std::erase_if(m_unsaved, [covers](const UnsavedChange& u) { return u.number <= covers; });
    }
    const bool asked = std::exchange(m_announceSave, false);
    if (result.hosts.kind == Result::Kind::ChangedOnDisk && !m_closing) {
        offerReload(QString::fromStdString(result.hosts.message));
        return;
    }
    if (!result.hosts.ok) {
        reportWriteFailure(result.hosts);
        return;
    }
    // The table was written as a whole: nothing the window holds is missing from the file now.
    const bool wasUnsaved = std::exchange(m_app.hostsWriteFailed, false);
    m_app.lastWriteError.clear();
    m_writeFailureShown = false;
    const auto file = m_app.hostsFile.path();
    if (!result.mirrorErrors.empty()) {
        // Each one: a mirror left out of the line would pass for updated.
        QStringList errors;
        for (const Result& error : result.mirrorErrors)
            errors << QString::fromStdString(error.message);
        setStatusLine(tr("Hosts file saved; %n mirror(s) could not be updated: %1", nullptr,
                         static_cast<int>(errors.size()))
                          .arg(errors.join(QStringLiteral("; "))));
    } else if (file && (wasUnsaved || asked)) {
        // The status line said "Not saved", or the user asked for this write.
        setStatusLine(tr("Saved %1").arg(QString::fromStdString(file->string())));
    }
    if (result.cacheFlush) {
        // The helper flushed them as root after its write; the user could not have.
        showCacheFlush(*result.cacheFlush);
        return;
    }
    if (m_closing)
        m_cacheFlusher->flushOnThisThread(); // the window closes after this write
    m_cacheFlusher->afterWrite(file);
}

bool MainWindow::holdsUnsavedChange() const {
    return m_app.hostsWriteFailed || m_app.hostsFile.lastWriteRefused();
}

QString MainWindow::unsavedChangeNote() const {
    const auto file = m_app.hostsFile.path();
    const QString why = m_app.lastWriteError.empty() ? tr("it was changed by another program")
                                                     : QString::fromStdString(m_app.lastWriteError);
    return tr("Your last change is not saved in %1:\n%2")
        .arg(file ? QString::fromStdString(file->string()) : QString(), why);
}

void MainWindow::afterWritesReported(std::function<void()> then) {
    // Queued, so that a save asked for just before (a queued request too) is out first.
    QMetaObject::invokeMethod(
        this,
        [this, then = std::move(then)]() mutable {
            if (m_writer->hasResultsToCome())
                m_afterWrites.push_back(std::move(then));
            else
                then();
        },
        Qt::QueuedConnection);
}

void MainWindow::runAfterWrites() {
    if (m_writer->hasResultsToCome() || m_afterWrites.empty())
        return;
    for (auto& then : std::exchange(m_afterWrites, {}))
        then();
}

void MainWindow::showCacheFlush(const CacheFlushReport& report) {
    const QString note = CacheFlusher::describe(report);
    if (note.isEmpty())
        return; // no cache to flush here: nothing worth a word
    QString line = m_statusLine->text();
    if (!m_cacheFlushNote.isEmpty() && line.endsWith(m_cacheFlushNote))
        line.chop(m_cacheFlushNote.size());
    m_cacheFlushNote = line.isEmpty() ? note : QStringLiteral(" \u2014 ") + note;
    if (line.isEmpty())
        m_cacheFlushNote[0] = m_cacheFlushNote[0].toUpper();
    setStatusLine(line + m_cacheFlushNote);
}

void MainWindow::reportWriteFailure(const Result& failure) {
    const QString why = QString::fromStdString(failure.message);
    m_app.hostsWriteFailed = true;
    m_app.lastWriteError = why.toStdString();
    setStatusLine(tr("Not saved: %1").arg(why));
    // Whoever cancelled the password dialog knows why nothing was saved.
    if (m_writeFailureShown || failure.kind == Result::Kind::PasswordCancelled)
        return;
    m_writeFailureShown = true;
    if (failure.kind == Result::Kind::NoAuthenticationAgent) {
        // Nobody was asked: saving again asks only once an agent runs, as the reason says.
        m_app.prompter.inform(this, tr("Hostkite could not save your Hosts file:\n%1\n\n"
                                       "Your changes are kept in the window but not in the "
                                       "file. Once an authentication agent runs, File > Save, "
                                       "or your next change, asks for the password.")
                                        .arg(why));
        return;
    }
    if (m_app.hostsFile.hasReplacer()) {
        // The user was asked for the password (or said no to it): only the outcome is news.
        m_app.prompter.inform(this, tr("Hostkite could not save your Hosts file:\n%1\n\n"
                                       "Your changes are kept in the window but not in the "
                                       "file. File > Save, or your next change, asks for the "
                                       "password again.")
                                        .arg(why));
        return;
    }
    const auto file = m_app.hostsFile.path();
    m_app.prompter.inform(
        this, writeFailureAdvice(failure, file ? file->parent_path() : "/etc", ::geteuid() == 0));
}

QString MainWindow::writeFailureAdvice(const Result& failure, const std::filesystem::path& etcDir,
                                       bool asRoot) {
    const QString why = QString::fromStdString(failure.message);
    // Root's rights help only where rights were missing: not on a read-only or full file
    // system, and not to a program that has them already.
    if (failure.kind != Result::Kind::NotAllowed || asRoot)
        return tr("Hostkite could not save your Hosts file:\n%1\n\n"
                  "Your changes are kept in the window but not in the file. File > Save, or "
                  "your next change, tries again.")
            .arg(why);
    // The command names this window's file: ETC=/etc would open the system's file instead.
    const std::string etc = std::filesystem::absolute(etcDir).lexically_normal().string();
    return tr("Hostkite could not save your Hosts file:\n%1\n\n"
              "Your changes are kept in the window but not in the file. To change it, end "
              "Hostkite and start it as root:\n\n"
              "sudo env ETC=%2 USE_HOSTS_FIRST=1 hostkite-launch\n\n"
              "or work on a copy of the file in a directory of your own and put it in place "
              "yourself.")
        .arg(why, shellWord(etc));
}

void MainWindow::closeWithoutSaving() {
    m_closeRequested = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A write still out may yet fail: the window closes once it has reported, and asks then.
    if (m_writer->hasResultsToCome() || m_closePending) {
        event->ignore();
        if (!m_closePending) {
            m_closePending = true;
            afterWritesReported([this] {
                m_closePending = false;
                close();
            });
        }
        return;
    }
    bool discarded = false;
    if (holdsUnsavedChange()) {
        switch (m_app.prompter.askSaveDiscardCancel(
            this, unsavedChangeNote() +
                      tr("\n\nSave writes it again and closes Hostkite once it is written. "
                         "Discard closes Hostkite without it. Cancel keeps the window open."))) {
        case SaveAnswer::Cancel:
            event->ignore();
            return;
        case SaveAnswer::Save:
            event->ignore();
            // A refusal is only reported now, and a failure asks again at the next close.
            m_closing = true;
            // Written as it is, the window would be refused again for another program's
            // change, at every close: its changes are made again on that file, as Save does
            // when the refusal is asked about.
            m_writer->waitUntilIdle();
            if (m_app.hostsFile.changedOnDisk())
                readAgain(ReadAgain::KeepUnsaved);
            else
                saveHosts();
            m_closePending = true;
            afterWritesReported([this] {
                m_closePending = false;
                m_closing = false;
                close();
            });
            return;
        case SaveAnswer::Discard:
            discarded = true;
            break;
        }
    }
    if (!m_closeRequested) {
        Settings& s = m_app.settings;
        captureGeometry(this, s.mainGeometry);
        s.font.takeFrom(m_hostList->font());
        captureListColours();
        saveSettings(s, m_app.paths.settingsFile());
    }
    if (!m_closeRequested) {
        // A run that holds runLock will not reach its own write before the process ends:
        // write what it has verified so far now, unless the user chose to drop what is
        // unsaved. A free runLock stays taken until exit, so that nothing starts during
        // shutdown.
        if (!m_app.table.runLock.tryLock() && !discarded) {
            m_closing = true;
            saveHostsNow();
        }
    }
    event->accept();
    // Closing the main window ends the program, also when a modeless editor is still open.
    QCoreApplication::quit();
}
