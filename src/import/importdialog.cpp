/*
 * Reads a bookmark file on a worker thread, shows the sites found in a list and copies the
 * selected ones into the host table. importFile starts the thread, takeRead receives its result
 * back on the dialog's own thread, and addSelections does the copying under the table's run lock.
 * The visible list and m_importList run in parallel: row i of one is record i of the other, so
 * they are filled and emptied together. m_generation counts the closings of the dialog, which is
 * how a result that arrives too late is recognised.
 */
#include "import/importdialog.h"

#include "dialogs/bytetext.h"
#include "dialogs/dialoggrid.h"
#include "dialogs/favoritespathdialog.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "mainwin/hosttablemodel.h"
#include "resources/strings.h"
#include "shell/app.h"
#include "shell/browser.h"
#include "shell/prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <unordered_set>

namespace {

// The outer grid's margin columns and its last row.
constexpr int kMargin = 10;

} // namespace

// Buttons are created by number through addButton and looked up by the same number when the
// signals are connected further down, so the connections have to come after the whole layout is
// built.
ImportDialog::ImportDialog(App& app, HostTableModel& rows, QWidget* owner)
    : QDialog(owner)
    , m_app(app)
    , m_rows(rows) {
    setObjectName(QStringLiteral("importDialog1365"));
    setWindowTitle(text(Text::importTitle));
    setFont(app.settings.font.toQFont());

    // Grid 1024: column 2 takes the extra width, row 10 (the list area) the extra height.
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("grid1024"));
    // The rows named here hold no widget. The content stands in rows 2, 3, 5, 6, 8, 10 and 12, so
    // moving a part means changing this list and the stretch row with it.
    setDialogGridSpacing(grid, {1, 4, 7, 9, 11}, {});
    grid->setColumnMinimumWidth(1, kMargin);
    grid->setColumnMinimumWidth(3, kMargin);
    grid->setRowMinimumHeight(13, kMargin);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(10, 1);

    auto* instruction = new QLabel(text(Text::importInstruction));
    instruction->setObjectName(QStringLiteral("text1025"));
    // Kept off the right margin column, where it would touch the dialog's edge.
    grid->addWidget(instruction, 2, 2);

    m_sources = new QComboBox;
    m_sources->setObjectName(QStringLiteral("list1026"));
    // The index chosen in this box is used directly as an index into importSources(), so the rows
    // must be added in table order, with none left out or sorted.
    for (const BookmarkFormat& source : importSources())
        m_sources->addItem(QString::fromStdString(source.displayName));
    m_sources->setCurrentIndex(0);
    grid->addWidget(m_sources, 3, 2);

    auto* pathLabel = new QLabel(text(Text::bookmarkPath));
    pathLabel->setObjectName(QStringLiteral("text1027"));
    grid->addWidget(pathLabel, 5, 2);

    auto* pathRow = new QHBoxLayout;
    pathRow->setObjectName(QStringLiteral("grid1028"));
    pathRow->setSpacing(kDialogCell);
    m_path = new QLineEdit;
    m_path->setObjectName(QStringLiteral("field1029"));
    m_path->setMaxLength(512);
    m_path->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    pathLabel->setBuddy(m_path);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(addButton(1030));
    grid->addLayout(pathRow, 6, 2);

    grid->addWidget(addButton(1041), 8, 2, Qt::AlignLeft);

    // Grid 1031: the list fills columns 1 to 3 and rows 1 to 8 and takes the extra space; the
    // four buttons stand in column 5.
    auto* listArea = new QGridLayout;
    listArea->setObjectName(QStringLiteral("grid1031"));
    setDialogGridSpacing(listArea, {3, 5, 7}, {4});
    listArea->setColumnStretch(1, 1);
    listArea->setRowStretch(1, 1);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("list1032"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setUniformItemSizes(true);
    m_list->setMinimumHeight(fontMetrics().height() * 10);
    listArea->addWidget(m_list, 1, 1, 8, 3);
    // The buttons land in rows 2, 4, 6 and 8; the odd rows between them, 3, 5 and 7, are the
    // spacing rows set above.
    int row = 2;
    for (int id : {1033, 1034, 1035, 1042}) {
        listArea->addWidget(addButton(id), row, 5);
        row += 2;
    }
    grid->addLayout(listArea, 10, 2);

    auto* bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("grid1036"));
    bottom->addStretch(1);
    bottom->addWidget(addButton(1037));
    bottom->addSpacing(kDialogCell);
    bottom->addWidget(addButton(1038));
    grid->addLayout(bottom, 12, 2);

    connect(button(1030), &QPushButton::clicked, this, &ImportDialog::browse);
    connect(button(1041), &QPushButton::clicked, this, &ImportDialog::importFile);
    connect(button(1033), &QPushButton::clicked, this, &ImportDialog::addSelections);
    connect(button(1034), &QPushButton::clicked, this, [this] {
        if (m_list->count() > 0)
            m_list->selectAll();
    });
    connect(button(1035), &QPushButton::clicked, m_list, &QListWidget::clearSelection);
    connect(button(1042), &QPushButton::clicked, this, &ImportDialog::clearList);
    // 1 is the value of QDialog::Accepted. Going through done() also empties the list and makes a
    // running read stale.
    connect(button(1037), &QPushButton::clicked, this, [this] { done(1); });
    connect(button(1038), &QPushButton::clicked, this,
            [this] { launchBrowser(importHelpArgument(), m_app.settings, m_app.prompter, this); });
    // Enter in the path field reads the file.
    button(1041)->setDefault(true);
    adjustSize();
}

// A std::thread that is still joinable when destroyed ends the program, so a running read is
// waited for here. A takeRead call still queued at that point is dropped by Qt together with its
// receiver.
ImportDialog::~ImportDialog() {
    if (m_reader.joinable())
        m_reader.join();
}

// The number serves as text id, as part of the object name and as key in m_buttons. The button has
// no parent yet; it gets one from the layout the caller puts it in.
QPushButton* ImportDialog::addButton(int id) {
    auto* button = new QPushButton(text(id));
    button->setObjectName(QStringLiteral("button%1").arg(id));
    m_buttons[id] = button;
    return button;
}

// Gives nullptr for a number that never went through addButton. The callers here use the result
// unchecked, so they may name only buttons the constructor has created.
QPushButton* ImportDialog::button(int id) const {
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// A read begun in generation 3 finds 4 after this call, and takeRead then drops its sites, so a
// reopened dialog starts with an empty list.
void ImportDialog::done(int result) {
    ++m_generation;
    clearList();
    QDialog::done(result);
}

// The chosen path goes to the path field and also into the shared source table, where the next
// browse for the same source starts from it.
void ImportDialog::browse() {
    const std::size_t row = static_cast<std::size_t>(m_sources->currentIndex());
    BookmarkFormat& source = importSources()[row];
    // The setting is held by reference and looked at after exec(), so it is the value left by the
    // prompt that counts. Unless the prompt is accepted with a path, the setting is emptied, while
    // the path field and the table row stay as they were.
    if (row == kFavoritesSource) {
        FavoritesPathDialog prompt(this, m_app);
        QString& favorites = m_app.settings.favoritesPath;
        if (prompt.exec() == QDialog::Accepted && !favorites.isEmpty()) {
            source.defaultFile = favorites.toStdString();
            m_path->setText(favorites);
        } else {
            favorites.clear();
        }
        return;
    }
    QString start = fromBytes(source.defaultFile);
    QString filter;
    // For the "*.html" row the filter becomes "*.html;;*", the second part letting the user see
    // every file.
    if (start.contains(u'*')) {
        // A pattern such as "*.html" is offered as the dialog's filter, not as a file name.
        filter = start + QStringLiteral(";;*");
        start.clear();
    }
    const QString chosen =
        m_app.prompter.chooseFileToOpen(this, text(Text::bookmarkPath), start, filter);
    if (chosen.isEmpty())
        return;
    // This also replaces a pattern: once a page has been picked for "*.html", the next browse
    // starts at that page and offers no filter.
    source.defaultFile = chosen.toStdString();
    m_path->setText(chosen);
}

// Only one read runs at a time; further calls return at once until takeRead has cleared m_reading.
void ImportDialog::importFile() {
    if (m_reading)
        return;
    // The function pointer and the path are copied before the thread starts, because the source
    // table and the widgets belong to the user-interface thread.
    const BookmarkReader reader = importSources()[m_sources->currentIndex()].reader;
    const std::filesystem::path path(m_path->text().toStdString());
    // A finished thread stays joinable until joined, and assigning a new one over it would end the
    // program.
    if (m_reader.joinable())
        m_reader.join(); // finished: its result has arrived
    m_reading = true;
    button(1041)->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // A large bookmark file takes a while; the window stays responsive meanwhile. The thread
    // is joined before the dialog goes away, so `this` outlives it.
    const int generation = m_generation;
    m_reader = std::thread([this, reader, path, generation] {
        std::vector<ImportedSite> sites;
        const bool ok = reader(path, sites);
        // Queued, the call runs in the thread the dialog lives in, where widgets may be touched.
        // The lambda is mutable so that the sites can be moved on instead of copied.
        QMetaObject::invokeMethod(
            this,
            [this, sites = std::move(sites), ok, generation]() mutable {
                takeRead(std::move(sites), ok, generation);
            },
            Qt::QueuedConnection);
    });
}

// The button and the cursor are restored and fileRead is emitted whatever the outcome, so a failed
// or stale read leaves the dialog ready for the next one. Sites are added behind those of earlier
// files.
void ImportDialog::takeRead(std::vector<ImportedSite> sites, bool ok, int generation) {
    m_reading = false;
    button(1041)->setEnabled(true);
    unsetCursor();
    if (ok && generation == m_generation) {
        QStringList names;
        names.reserve(static_cast<qsizetype>(sites.size()));
        for (const ImportedSite& site : sites)
            names << fromBytes(site.hostName);
        // Names and records are appended in the same order, which keeps row numbers and record
        // numbers equal.
        m_list->addItems(names);
        m_importList.insert(m_importList.end(), std::make_move_iterator(sites.begin()),
                            std::make_move_iterator(sites.end()));
    }
    Q_EMIT fileRead();
}

// Gathers the names already in the table, appends each selected site whose name is new, then tells
// the row model about the whole batch. When the lock is taken it only beeps; the selection stays,
// so the user can try again.
void ImportDialog::addSelections() {
    HostTable& table = m_app.table;
    // The table may not change under a verification run that walks it.
    if (!table.runLock.tryLock()) {
        m_app.beep();
        return;
    }
    // Keyed by the folded name: "Alpha.test" is already there when "alpha.test" is, whether in
    // the table or earlier in this selection.
    std::unordered_set<std::string> present;
    // Entries marked as removed don't count as present, so a host that was removed can be imported
    // again.
    for (const auto& entry : table) {
        if (!entry->removed())
            present.insert(foldHostName(entry->hostName()));
    }
    bool duplicates = false;
    std::vector<HostEntry*> added;
    for (int i = 0; i < m_list->count(); ++i) {
        if (!m_list->item(i)->isSelected())
            continue;
        const ImportedSite& site = m_importList[static_cast<std::size_t>(i)];
        std::string key = foldHostName(site.hostName);
        if (present.contains(key)) {
            duplicates = true;
            continue;
        }
        auto entry = std::make_unique<HostEntry>(site.hostName, site.address, site.comments,
                                                 site.aliases, nullptr);
        entry->setStatusText(StatusText::unresolved);
        entry->setState(HostState::Unresolved);
        // The table takes over the entry; the pointer it returns is kept for the row model.
        added.push_back(table.append(std::move(entry)));
        present.insert(std::move(key));
        m_hostsAdded = true;
    }
    // Still under the lock, so that table and rows are in step before a run can start. The message
    // below waits until the lock is released.
    m_rows.appendEntries(added);
    table.runLock.unlock();
    if (duplicates)
        m_app.prompter.inform(this, text(Text::someHostsExist));
}

// Both lists go together; clearing one alone would make addSelections pick the wrong record for a
// row.
void ImportDialog::clearList() {
    m_list->clear();
    m_importList.clear();
}
