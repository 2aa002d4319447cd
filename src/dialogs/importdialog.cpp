/*
 * Lets the user pick a bookmark source, reads its file on another thread, and merges the hosts
 * chosen from the result into the app's table. The source list is filled first; each source row
 * carries an index into importSources(), and a found profile's row also its bookmark file.
 * importFile() starts a read and takeRead() receives it on the dialog's side, appending to the
 * visible list and to m_importList, which must stay in step row by row. addSelections() relies on
 * that to turn selected rows into sites. m_generation marks reads that outlived a closing of the
 * dialog.
 */
#include "dialogs/importdialog.h"

#include "dialogs/bytetext.h"
#include "dialogs/favoritespathdialog.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "resources/strings.h"
#include "services/app.h"
#include "services/browser.h"
#include "services/prompter.h"
#include "verify/offthread.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// What a row of the source list holds besides its text.
constexpr int kSourceRole = Qt::UserRole;          // the row of importSources()
constexpr int kProfileFileRole = Qt::UserRole + 1; // a found profile's bookmark file

// What remains when the browsers and the two general sources are taken out, so a source newly put
// in the table without a browser lands under the older programs.
bool isOlderSource(std::size_t source) {
    return !importSources()[source].browser && source != kHostsFileSource &&
           source != kOtherHtmlSource;
}

// "Firefox — default-release", with the profile's directory after it when `home` is given
// ("~/snap/firefox/common/.mozilla/firefox/x.default-release").
QString profileLabel(const QString& browser, const BrowserProfile& profile,
                     const std::filesystem::path& home) {
    QString label =
        QStringLiteral("%1 \u2014 %2").arg(browser, QString::fromStdString(profile.name));
    if (home.empty())
        return label;
    const auto directory = profile.bookmarks.parent_path();
    // The comparison is on the path's text alone and does not touch the disk. With home "/home/u",
    // "/home/u/snap/f" gives "snap/f" and is shown as "~/snap/f"; "/opt/f" gives "../../opt/f",
    // whose first part is "..", so the directory is shown in full.
    const auto relative = directory.lexically_relative(home);
    const bool below = !relative.empty() && *relative.begin() != "..";
    return label + QStringLiteral(" (%1)").arg(below ? QStringLiteral("~/") +
                                                           QString::fromStdString(relative.string())
                                                     : QString::fromStdString(directory.string()));
}

} // namespace

ImportDialog::ImportDialog(App& app, QWidget* owner)
    : QDialog(owner)
    , m_app(app) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(text(Text::importTitle));
    setFont(app.settings.font.toQFont());

    auto* instruction = new QLabel(text(Text::importInstruction));
    instruction->setObjectName(QStringLiteral("instructionLabel"));

    m_sources = new QComboBox;
    m_sources->setObjectName(QStringLiteral("sourceList"));
    // Runs before the index signal is connected: it sets the current row while m_path does not
    // exist yet, and sourceChosen() writes to m_path.
    fillSources();
    instruction->setBuddy(m_sources);

    auto* pathLabel = new QLabel(text(Text::bookmarkPath));
    pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_path = new QLineEdit;
    m_path->setObjectName(QStringLiteral("pathField"));
    m_path->setMaxLength(512);
    // Wide enough to show a found profile's file whole, within reason.
    const int charWidth = fontMetrics().averageCharWidth();
    // The width stays between 40 and 80 average characters. At 8 pixels a character, a file 500
    // pixels long asks for 516 and gets it, one of 700 asks for 716 and is held at 640, and rows
    // without a file leave the 320 to start with.
    int width = charWidth * 40;
    for (int row = 0; row < m_sources->count(); ++row) {
        const QString file = m_sources->itemData(row, kProfileFileRole).toString();
        width = std::max(width, fontMetrics().horizontalAdvance(file) + charWidth * 2);
    }
    m_path->setMinimumWidth(std::min(width, charWidth * 80));
    pathLabel->setBuddy(m_path);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(makeButton(Browse, Text::importBrowse, "browseButton"));

    auto* importRow = new QHBoxLayout;
    importRow->addWidget(makeButton(ImportFile, Text::importFile, "importFileButton"));
    importRow->addStretch(1);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("listBox"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setUniformItemSizes(true);
    m_list->setMinimumHeight(fontMetrics().height() * 10);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(makeButton(AddSelections, Text::addSelections, "addSelectionsButton"));
    listButtons->addWidget(makeButton(SelectAll, Text::selectAll, "selectAllButton"));
    listButtons->addWidget(makeButton(DeselectAll, Text::deselectAll, "deselectAllButton"));
    listButtons->addWidget(makeButton(ClearList, Text::clearList, "clearListButton"));
    listButtons->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(listButtons);

    auto* bottom = new QDialogButtonBox;
    // The roles decide what the two buttons do: RejectRole makes the box emit rejected and
    // HelpRole helpRequested, which are connected below in place of the buttons' own clicks.
    bottom->addButton(makeButton(Close, Text::importClose, "closeButton"),
                      QDialogButtonBox::RejectRole);
    bottom->addButton(makeButton(Help, Text::importHelp, "helpButton"), QDialogButtonBox::HelpRole);

    auto* column = new QVBoxLayout(this);
    column->addWidget(instruction);
    column->addWidget(m_sources);
    column->addSpacing(fontMetrics().height() / 2);
    column->addWidget(pathLabel);
    column->addLayout(pathRow);
    column->addLayout(importRow);
    column->addLayout(listRow, 1);
    column->addWidget(bottom);

    connect(m_sources, &QComboBox::currentIndexChanged, this, &ImportDialog::sourceChosen);
    // The first row was chosen before the connection existed, so its file is put in the path field
    // by hand.
    sourceChosen(m_sources->currentIndex());
    connect(button(Browse), &QPushButton::clicked, this, &ImportDialog::browse);
    connect(button(ImportFile), &QPushButton::clicked, this, &ImportDialog::importFile);
    connect(button(AddSelections), &QPushButton::clicked, this, &ImportDialog::addSelections);
    connect(button(SelectAll), &QPushButton::clicked, this, [this] {
        if (m_list->count() > 0)
            m_list->selectAll();
    });
    connect(button(DeselectAll), &QPushButton::clicked, m_list, &QListWidget::clearSelection);
    connect(button(ClearList), &QPushButton::clicked, this, &ImportDialog::clearList);
    connect(bottom, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(bottom, &QDialogButtonBox::helpRequested, this, [this] {
        launchBrowser(importHelpArgument(), m_app.settings, m_app.prompter, this, m_app.openUrl);
    });
    // Enter in the path field reads the file.
    for (QPushButton* b : m_buttons)
        b->setAutoDefault(false);
    // A push button in a dialog is auto-default unless told otherwise and takes over as the
    // default while it has the focus. With that switched off for the whole row of buttons, this
    // one stays the default.
    button(ImportFile)->setDefault(true);
    adjustSize();
}

ImportDialog::~ImportDialog() = default;

// Records the button under `which`, where button() finds it. The constructor has to make each one
// before it connects them and before it walks m_buttons. The button has no parent until a layout
// or the button box takes it in.
QPushButton* ImportDialog::makeButton(Button which, int textId, const char* name) {
    auto* made = new QPushButton(text(textId));
    made->setObjectName(QLatin1String(name));
    m_buttons[which] = made;
    return made;
}

// Close and Escape come here too, through QDialog::reject(). Raising the generation makes a read
// still under way stale, so takeRead() does not add its sites to the list emptied here.
void ImportDialog::done(int result) {
    ++m_generation;
    clearList();
    QDialog::done(result);
}

// Sorts the table into three groups: a row for each profile found, then the general sources
// followed by the browsers without a profile, then the older programs. Rows and table indexes
// differ because of the headings and separators, which is why each source row stores its index.
void ImportDialog::fillSources() {
    struct Found {
        std::size_t source;
        BrowserProfile profile;
    };
    const BrowserHome home{m_app.paths.homeDir, m_app.paths.configHome};
    const auto& sources = importSources();
    std::vector<Found> found;
    std::vector<std::size_t> notFound;
    for (std::size_t source = 0; source < sources.size(); ++source) {
        if (!sources[source].browser)
            continue;
        const auto profiles = findBrowserProfiles(*sources[source].browser, home);
        for (const BrowserProfile& profile : profiles)
            found.push_back({source, profile});
        if (profiles.empty())
            notFound.push_back(source);
    }
    auto name = [&](std::size_t source) {
        return QString::fromStdString(sources[source].displayName);
    };

    addHeading(tr("Browsers on this computer"));
    if (found.empty()) {
        // The group stays and says so: without it the browsers would seem forgotten.
        m_sources->addItem(tr("No browser profile found in your home directory"));
        auto* model = qobject_cast<QStandardItemModel*>(m_sources->model());
        QStandardItem* note = model->item(model->rowCount() - 1);
        note->setFlags(note->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        QFont italic = font();
        italic.setItalic(true);
        note->setFont(italic);
    } else {
        for (const Found& each : found) {
            // Two profiles of one name (a native and a snap Firefox): the place tells them apart.
            const bool twin =
                std::count_if(found.begin(), found.end(), [&](const Found& other) {
                    // The count includes `each` itself, so a name used once gives 1. Two Firefox
                    // profiles called "default" give 2 and both labels get their directory; a
                    // "default" in Firefox and another in a different browser give 1 each and stay
                    // short.
                    return other.source == each.source && other.profile.name == each.profile.name;
                }) > 1;
            const QString label = profileLabel(name(each.source), each.profile,
                                               twin ? home.home : std::filesystem::path());
            addSource(label, each.source, QString::fromStdString(each.profile.bookmarks.string()));
        }
    }
    addHeading(tr("Other sources"));
    addSource(tr("%1 (any HTML page)").arg(name(kOtherHtmlSource)), kOtherHtmlSource);
    addSource(tr("%1 (another HOSTS file)").arg(name(kHostsFileSource)), kHostsFileSource);
    for (std::size_t source : notFound)
        addSource(tr("%1 (no profile found; browse for its file)").arg(name(source)), source);
    addHeading(tr("Older programs"));
    for (std::size_t source = 0; source < sources.size(); ++source) {
        if (isOlderSource(source))
            addSource(name(source), source);
    }
    // Row 0 is a heading, so the starting row is looked up. The search returns the first match,
    // and profiles were added in the order of `found`, so this is the first profile's own row.
    m_sources->setCurrentIndex(rowOf(found.empty() ? kOtherHtmlSource : found.front().source));
}

// A heading cannot be chosen: the keys and the mouse pass over it. It is shown in bold in the
// text's own colour (not greyed out like a source that is unavailable), after a line when
// sources come before it.
void ImportDialog::addHeading(const QString& heading) {
    if (m_sources->count() > 0)
        m_sources->insertSeparator(m_sources->count());
    m_sources->addItem(heading);
    // The combo box has no call for a row's flags or font, but its default model is a
    // QStandardItemModel, whose items have both. The heading was just appended, so it is the last
    // row.
    auto* model = qobject_cast<QStandardItemModel*>(m_sources->model());
    QStandardItem* item = model->item(model->rowCount() - 1);
    item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    QFont bold = font();
    bold.setBold(true);
    item->setFont(bold);
    item->setForeground(palette().brush(QPalette::Active, QPalette::WindowText));
}

void ImportDialog::addSource(const QString& label, std::size_t source, const QString& profileFile) {
    m_sources->addItem(label);
    const int row = m_sources->count() - 1;
    // Stored as qulonglong, the type rowOf() searches with and currentSource() converts back from;
    // keep the three alike.
    m_sources->setItemData(row, static_cast<qulonglong>(source), kSourceRole);
    // A row without a file keeps this role unset, and sourceChosen() and browse() take an empty
    // string to mean that the source is not a found profile.
    if (!profileFile.isEmpty()) {
        m_sources->setItemData(row, profileFile, kProfileFileRole);
        m_sources->setItemData(row, profileFile, Qt::ToolTipRole);
    }
}

// Gives -1 when no row holds the source. For a browser with several profiles it gives the first of
// them.
int ImportDialog::rowOf(std::size_t source) const {
    return m_sources->findData(static_cast<qulonglong>(source), kSourceRole);
}

// Empty when no row is current or the row is a heading, a separator or the note about missing
// profiles. Callers must check it before using the value as an index into importSources().
std::optional<std::size_t> ImportDialog::currentSource() const {
    const QVariant source = m_sources->currentData(kSourceRole);
    if (!source.isValid())
        return std::nullopt;
    return static_cast<std::size_t>(source.toULongLong());
}

void ImportDialog::sourceChosen(int row) {
    // A browser's profile brings its file; the other sources keep the path as it is.
    const QString file = m_sources->itemData(row, kProfileFileRole).toString();
    if (!file.isEmpty())
        m_path->setText(file);
}

void ImportDialog::browse() {
    const auto chosen = currentSource();
    if (!chosen)
        return;
    // A reference, because the file chosen below is written into the source's entry and is where
    // the next browse for it starts.
    BookmarkFormat& source = importSources()[*chosen];
    if (*chosen == kFavoritesSource) {
        FavoritesPathDialog prompt(this, m_app);
        // Also a reference: after an accepted exec() it already reads the text that the prompt's
        // accept() stored.
        QString& favorites = m_app.settings.favoritesPath;
        if (prompt.exec() == QDialog::Accepted && !favorites.isEmpty()) {
            source.defaultFile = favorites.toStdString();
            m_path->setText(favorites);
        } else {
            favorites.clear();
        }
        return;
    }
    // A found profile's own file is the place to start from, until the user has chosen a file
    // for the source (a path, where the table starts with a bare file name).
    const QString profileFile = m_sources->currentData(kProfileFileRole).toString();
    // A default of "bookmarks.html" has no slash, so a found profile's file wins; once the user
    // has picked "/home/u/old.html", that path is offered instead.
    const bool chosenBefore = source.defaultFile.find('/') != std::string::npos;
    QString start =
        profileFile.isEmpty() || chosenBefore ? fromBytes(source.defaultFile) : profileFile;
    QString filter;
    // For "*.html" the filter becomes "*.html;;*", two choices of which the second shows all
    // files, and the start is emptied so that the pattern is not taken for a path.
    if (start.contains(u'*')) {
        // A pattern such as "*.html" is offered as the dialog's filter, not as a file name.
        filter = start + QStringLiteral(";;*");
        start.clear();
    }
    const QString file =
        m_app.prompter.chooseFileToOpen(this, text(Text::bookmarkPath), start, filter);
    if (file.isEmpty())
        return;
    source.defaultFile = file.toStdString();
    m_path->setText(file);
}

void ImportDialog::importFile() {
    const auto chosen = currentSource();
    // One read at a time: the default button is disabled during a read, and this flag also stops a
    // call that comes by another way.
    if (m_reading || !chosen)
        return;
    const BookmarkFormat& source = importSources()[*chosen];
    // The readers and the path are copied here, so the other thread uses neither the table's entry
    // nor the path field, both of which may change during the read.
    const BookmarkReader reader = source.reader;
    const ExplainingReader explainingReader = source.explainingReader;
    const std::filesystem::path path(m_path->text().toStdString());
    m_reading = true;
    button(ImportFile)->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // A large bookmark file takes a while; the window stays responsive meanwhile. The read
    // works on copies; its result is dropped when the dialog is gone by then.
    const int generation = m_generation;
    runOffThread(
        this,
        [reader, explainingReader, path] {
            std::pair<std::vector<ImportedSite>, Result> read;
            // The explaining reader is preferred where a source has one. The plain reader reports
            // only true or false, so its failure becomes a Result with an empty message, which
            // takeRead() passes over in silence.
            read.second = explainingReader ? explainingReader(path, read.first)
                                           : (reader(path, read.first) ? Result::success()
                                                                       : Result::failure({}));
            return read;
        },
        [this, generation](std::pair<std::vector<ImportedSite>, Result> read) {
            takeRead(std::move(read.first), read.second, generation);
        });
}

void ImportDialog::takeRead(std::vector<ImportedSite> sites, const Result& outcome,
                            int generation) {
    // Undone before the generation is looked at: even a stale or failed read must free the button
    // and the flag, or a dialog opened again could not import.
    m_reading = false;
    button(ImportFile)->setEnabled(true);
    unsetCursor();
    // A browser's file that could not be read says why; the older sources fail silently.
    if (!outcome.ok && !outcome.message.empty() && generation == m_generation) {
        m_app.prompter.inform(this, tr("The bookmarks could not be read; nothing was added.\n\n%1")
                                        .arg(QString::fromStdString(outcome.message)));
    }
    if (outcome.ok && generation == m_generation) {
        QStringList names;
        names.reserve(static_cast<qsizetype>(sites.size()));
        for (const ImportedSite& site : sites)
            names << fromBytes(site.hostName);
        // Names and sites are appended together in the same order, after those of earlier reads.
        // Row i of m_list must remain element i of m_importList; sorting or removing rows in one
        // alone would make addSelections() pick the wrong sites.
        m_list->addItems(names);
        m_importList.insert(m_importList.end(), std::make_move_iterator(sites.begin()),
                            std::make_move_iterator(sites.end()));
    }
    // Sent after a failed or stale read as well, so it says that a read has ended, not that sites
    // were added.
    Q_EMIT fileRead();
}

void ImportDialog::addSelections() {
    // Declared outside the inner block so that the message at the end is shown after the guard has
    // gone, and the table is not kept locked while the user reads it.
    bool duplicates = false;
    {
        // The table may not change under a verification run that walks it.
        const TryLockGuard running(m_app.table.runLock);
        // The lock is tried, not waited for, so the window does not freeze during a verification
        // run. The selection is left alone, and the button can be pressed again later.
        if (!running.ownsLock()) {
            m_app.beep();
            return;
        }
        std::vector<ImportedSite> chosen;
        for (int i = 0; i < m_list->count(); ++i) {
            if (m_list->item(i)->isSelected())
                chosen.push_back(m_importList[static_cast<std::size_t>(i)]);
        }
        std::vector<bool> added;
        // `added` tells which sites were taken, and a single false is enough for the message: with
        // {true, false, true} the new hosts go in and the user still hears that some existed. The
        // rows stay in the list either way.
        ChangeSet changes = m_app.mergeImported(chosen, &added);
        duplicates = std::find(added.begin(), added.end(), false) != added.end();
        if (!changes.empty()) {
            m_hostsAdded = true;
            // Emitted inside the guard's block, so a directly connected slot runs while the
            // table's lock is still held.
            Q_EMIT hostsChosen(changes);
        }
    }
    if (duplicates)
        m_app.prompter.inform(this, text(Text::someHostsExist));
}

// Both lists are emptied together to keep their rows matched. The generation is left as it is, so
// a read under way still adds its sites after the user clears the list.
void ImportDialog::clearList() {
    m_list->clear();
    m_importList.clear();
}
