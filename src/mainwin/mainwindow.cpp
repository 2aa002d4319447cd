#include "mainwin/mainwindow.h"

#include "hosts/hosttable.h"
#include "mainwin/hosttablemodel.h"
#include "mainwin/maincommandhandler.h"
#include "mainwin/programevents.h"
#include "mainwin/windowrunui.h"
#include "resources/artwork.h"
#include "resources/strings.h"
#include "shell/app.h"
#include "shell/prompter.h"
#include "shell/settings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {

// Each optional column with the command that shows or hides it.
struct OptionalColumn {
    int command;
    int column;
    bool Settings::*setting;
};
constexpr OptionalColumn kOptionalColumns[] = {
    {1373, HostTableModel::StatusColumn, &Settings::showStatus},
    {1332, HostTableModel::AddressColumn, &Settings::showAddress},
    {1333, HostTableModel::AliasesColumn, &Settings::showAliases},
    {1334, HostTableModel::CommentsColumn, &Settings::showComments},
};

// The toolbar's buttons: command, bitmap, fly-over text (0 for none), new group.
struct ToolbarButton {
    int command;
    int bitmap;
    int flyOver;
    bool newGroup;
};
constexpr ToolbarButton kToolbarButtons[] = {
    {1322, 1337, 2322, true}, {1324, 1338, 2324, false}, {1325, 1339, 2325, false},
    {1379, 1377, 0, true},    {1376, 1374, 0, false},
};

QFrame* separatorLine() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Swallows the tool tip of a button that has no fly-over text; Qt would show the action's
// text instead.
class NoToolTip final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

int compareBytes(std::string_view a, std::string_view b) {
    // std::string_view compares as unsigned bytes, a prefix first.
    return a.compare(b);
}

} // namespace

MainWindow::MainWindow(App& app, QWidget* parent)
    : QMainWindow(parent)
    , m_app(app) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(text(713));
    setWindowIcon(icon(713));
    m_model = new HostTableModel(app.table, this);
    m_commands = new MainCommandHandler(*this);
    m_runUi = new WindowRunUi(this);

    buildMenus();
    buildToolbar();
    buildClient();
    applyColumns();
    applyListLook();
    setToolbarShown(app.settings.showToolbar);
    applyButtonView();
    resize(760, 520);
    m_hostList->setFocus();
}

MainWindow::~MainWindow() {
    static_cast<WindowRunUi*>(m_runUi)->detach();
    delete m_commands;
}

void MainWindow::buildMenus() {
    m_menuActions = buildMenuBar(menuBar());
    for (const auto& [id, action] : m_menuActions) {
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    }
    const Settings& s = m_app.settings;
    for (const auto& column : kOptionalColumns)
        menuAction(column.command)->setChecked(s.*column.setting);
    menuAction(705)->setChecked(s.showToolbar);
    auto* views = new QActionGroup(this);
    for (int id : {1021, 1022, 1023})
        views->addAction(menuAction(id));
}

void MainWindow::buildToolbar() {
    m_toolbar = new QToolBar(tr("Toolbar"), this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(40, 40));
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu); // no toolbar toggling from the frame

    // Every button is as wide as the widest of the first three texts, which is
    // "Remove Selected".
    const QFontMetrics metrics(m_toolbar->font());
    int textWidth = 0;
    for (int id : {1322, 1324, 1325})
        textWidth = metrics.horizontalAdvance(text(id));

    auto* noToolTip = new NoToolTip(this);
    for (const auto& b : kToolbarButtons) {
        if (b.newGroup && !m_toolbar->actions().isEmpty())
            m_toolbar->addSeparator();
        QAction* action = m_toolbar->addAction(icon(b.bitmap), text(b.command));
        action->setData(b.command);
        action->setToolTip(b.flyOver ? text(b.flyOver) : QString());
        const int command = b.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        m_toolbarActions[b.command] = action;
        if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(action))) {
            button->setObjectName(QStringLiteral("toolbarButton%1").arg(b.command));
            button->setMinimumWidth(textWidth + 12);
            if (!b.flyOver)
                button->installEventFilter(noToolTip);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

void MainWindow::buildQuickAddBar() {
    m_quickAddBar = new QWidget;
    m_quickAddBar->setObjectName(QStringLiteral("quickAddBar"));
    auto* row = new QHBoxLayout(m_quickAddBar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(0);
    auto* label = new QLabel(text(1401));
    m_quickAddField = new QLineEdit;
    m_quickAddField->setObjectName(QStringLiteral("quickAddField"));
    m_quickAddField->setMaxLength(1024);
    m_quickAddField->setMinimumWidth(280);
    label->setBuddy(m_quickAddField);
    m_quickAddButton = new QPushButton(text(1399));
    m_quickAddButton->setObjectName(QStringLiteral("quickAddButton"));
    connect(m_quickAddButton, &QPushButton::clicked, this, [this] { runCommand(1399); });
    connect(m_quickAddField, &QLineEdit::returnPressed, m_quickAddButton, &QPushButton::click);
    row->addWidget(label);
    row->addSpacing(10);
    row->addWidget(m_quickAddField);
    row->addSpacing(10);
    row->addWidget(m_quickAddButton);
    row->addStretch(1);
}

void MainWindow::buildClient() {
    buildQuickAddBar();

    m_hostList = new QTreeView;
    m_hostList->setObjectName(QStringLiteral("hostList"));
    m_hostList->setModel(m_model);
    m_hostList->setRootIsDecorated(false);
    m_hostList->setUniformRowHeights(true);
    m_hostList->setItemsExpandable(false);
    m_hostList->setAllColumnsShowFocus(true);
    m_hostList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_hostList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hostList->setSortingEnabled(false);
    m_hostList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_hostList->header()->setSectionsMovable(false);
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

    m_statusLine = new QLabel;
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setContentsMargins(6, 1, 6, 1);
    m_statusLine->setFixedHeight(m_statusLine->fontMetrics().height() + 2);
    m_progressSlider = new QSlider(Qt::Horizontal);
    m_progressSlider->setObjectName(QStringLiteral("progressSlider"));
    m_progressSlider->setRange(0, 9);
    m_progressSlider->setTickPosition(QSlider::TicksBelow);
    m_progressSlider->setTickInterval(1);
    m_progressSlider->setFocusPolicy(Qt::NoFocus);
    m_progressSlider->setAttribute(Qt::WA_TransparentForMouseEvents); // read-only
    m_progressSlider->hide();

    auto* client = new QWidget;
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_quickAddBar);
    column->addWidget(separatorLine());
    column->addWidget(m_hostList, 1);
    column->addWidget(separatorLine());
    column->addWidget(m_statusLine);
    column->addWidget(m_progressSlider);
    setCentralWidget(client);
    setTabOrder(m_hostList, m_quickAddField);
    setTabOrder(m_quickAddField, m_quickAddButton);
}

void MainWindow::applyColumns() {
    for (const auto& column : kOptionalColumns)
        m_hostList->header()->setSectionHidden(column.column, !(m_app.settings.*column.setting));
}

void MainWindow::applyListLook() {
    const Settings& s = m_app.settings;
    const QFont font = s.font.toQFont();
    m_hostList->setFont(font);
    m_quickAddBar->setFont(font);
    QPalette palette = m_hostList->palette();
    palette.setColor(QPalette::Text, s.foreColor.toQColor());
    palette.setColor(QPalette::Base, s.backColor.toQColor());
    m_hostList->setPalette(palette);
}

QAction* MainWindow::menuAction(int id) const {
    const auto it = m_menuActions.find(id);
    return it == m_menuActions.end() ? nullptr : it->second;
}

QAction* MainWindow::toolbarAction(int id) const {
    const auto it = m_toolbarActions.find(id);
    return it == m_toolbarActions.end() ? nullptr : it->second;
}

void MainWindow::setStatusLine(const QString& line) {
    m_statusLine->setText(line);
}

void MainWindow::refillHostList() {
    m_model->refill();
}

void MainWindow::disableMenuItem(int id) {
    if (QAction* action = menuAction(id))
        action->setEnabled(false);
}

void MainWindow::enableMenuItem(int id) {
    if (QAction* action = menuAction(id))
        action->setEnabled(true);
}

void MainWindow::showProgressSlider() {
    m_statusLine->hide();
    m_progressSlider->show();
}

void MainWindow::showStatusLine() {
    m_progressSlider->hide();
    m_statusLine->show();
}

std::vector<HostEntry*> MainWindow::selectedEntries() const {
    std::vector<HostEntry*> entries;
    QModelIndexList rows = m_hostList->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        entries.push_back(m_model->entryAt(index.row()));
    return entries;
}

void MainWindow::sortHosts(SortKey key) {
    // One pass takes each entry's texts; the comparisons then run on the copies.
    struct Keyed {
        std::string text;
        std::string name;
        int state;
        HostEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_app.table.size());
    for (const auto& e : m_app.table) {
        Keyed k{{}, {}, static_cast<int>(e->state()), e.get()};
        e->withTexts([&](std::string_view hostName, std::string_view address,
                         std::string_view comments, std::string_view aliasesText,
                         std::string_view) {
            switch (key) {
            case SortKey::ByName:
            case SortKey::ByStatus:
                k.text = hostName;
                break;
            case SortKey::ByAddress:
                k.text = address;
                break;
            case SortKey::ByAliases:
                k.text = aliasesText;
                break;
            case SortKey::ByComments:
                k.text = comments;
                break;
            }
        });
        keyed.push_back(std::move(k));
    }
    auto before = [key](const Keyed& a, const Keyed& b) {
        if (key == SortKey::ByStatus && a.state != b.state)
            return a.state > b.state;
        return compareBytes(a.text, b.text) < 0;
    };
    std::sort(keyed.begin(), keyed.end(), before);
    std::vector<HostEntry*> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed)
        order.push_back(k.entry);
    m_app.table.reorder(order);
    // The list follows the table: a layout change keeps the selection and the cursor.
    Q_EMIT m_model->layoutAboutToBeChanged();
    const QModelIndexList persistent = m_model->persistentIndexList();
    std::vector<HostEntry*> persistentEntries;
    for (const QModelIndex& index : persistent)
        persistentEntries.push_back(m_model->entryAt(index.row()));
    m_model->refillQuietly();
    QModelIndexList moved;
    for (std::size_t i = 0; i < persistentEntries.size(); ++i)
        moved << m_model->index(m_model->rowOf(persistentEntries[i]), persistent[i].column());
    m_model->changePersistentIndexList(persistent, moved);
    Q_EMIT m_model->layoutChanged();
}

void MainWindow::toggleColumn(int command) {
    for (const auto& column : kOptionalColumns) {
        if (column.command != command)
            continue;
        bool& shown = m_app.settings.*column.setting;
        shown = !shown;
        menuAction(command)->setChecked(shown);
        m_hostList->header()->setSectionHidden(column.column, !shown);
    }
}

void MainWindow::setToolbarShown(bool shown) {
    m_app.settings.showToolbar = shown;
    menuAction(705)->setChecked(shown);
    m_toolbar->setVisible(shown);
}

void MainWindow::applyButtonView() {
    const ButtonView view = m_app.settings.buttonView;
    m_toolbar->setToolButtonStyle(view == ButtonView::TextOnly    ? Qt::ToolButtonTextOnly
                                  : view == ButtonView::IconsOnly ? Qt::ToolButtonIconOnly
                                                                  : Qt::ToolButtonTextUnderIcon);
    const int checked = view == ButtonView::TextOnly    ? 1022
                        : view == ButtonView::IconsOnly ? 1023
                                                        : 1021;
    menuAction(checked)->setChecked(true);
}

void MainWindow::runCommand(int id) {
    m_commands->run(id);
}

void MainWindow::showHostListMenu(const QPoint& pos) {
    if (!m_hostList->indexAt(pos).isValid())
        return; // over empty list space no menu opens
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("hostPopupMenu"));
    const MenuActions actions = buildPopupMenu(&menu);
    for (const auto& [id, action] : actions) {
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    }
    menu.exec(m_hostList->viewport()->mapToGlobal(pos));
}

void MainWindow::saveHosts() {
    const HostsWriteResult result = m_app.hostsFile.writeHostsFile(m_app.table, m_app.mirrors);
    if (!result.hosts.ok) {
        reportWriteFailure(QString::fromStdString(result.hosts.error));
        return;
    }
    if (!result.mirrorErrors.empty())
        setStatusLine(tr("Hosts file saved; a mirror could not be updated: %1")
                          .arg(QString::fromStdString(result.mirrorErrors.front())));
}

void MainWindow::reportWriteFailure(const QString& why) {
    m_app.hostsWriteFailed = true;
    m_app.lastWriteError = why.toStdString();
    if (m_app.commandLine.batchMode)
        return; // the batch notice reports it instead
    setStatusLine(tr("Not saved: %1").arg(why));
    if (m_writeFailureShown)
        return;
    m_writeFailureShown = true;
    m_app.prompter.inform(
        this, tr("Hostkite could not save your Hosts file:\n%1\n\n"
                 "Your changes are kept in the window but not in the file. To change the "
                 "system's Hosts file, end Hostkite and start it as root:\n\n"
                 "sudo env ETC=/etc USE_HOSTS_FIRST=1 hostkite-launch\n\n"
                 "or work on a copy of the file in a directory of your own and put it in place "
                 "yourself.")
                  .arg(why));
}

void MainWindow::closeWithoutSaving() {
    m_closeRequested = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_closeRequested && !m_app.commandLine.batchMode) {
        Settings& s = m_app.settings;
        captureGeometry(this, s.mainGeometry);
        s.font.takeFrom(m_hostList->font());
        s.foreColor = RgbColor::fromQColor(m_hostList->palette().color(QPalette::Text));
        s.backColor = RgbColor::fromQColor(m_hostList->palette().color(QPalette::Base));
        saveSettings(s, m_app.paths.settingsFile());
    }
    if (!m_closeRequested) {
        // A run that holds runLock will not reach its own write before the process ends:
        // write what it has verified so far now. A free runLock stays taken until
        // exit, so that nothing starts during shutdown.
        if (!m_app.table.runLock.tryLock())
            saveHosts();
    }
    event->accept();
    // Closing the main window ends the program, also when a modeless editor is still open or
    // (batch mode) the window was never shown.
    QCoreApplication::quit();
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == ProgramEvent::closeRequest()) {
        closeWithoutSaving();
        return true;
    }
    return QMainWindow::event(e);
}
