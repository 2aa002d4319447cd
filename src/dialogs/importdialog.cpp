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
#include <QVBoxLayout>
#include <algorithm>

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
    for (const BookmarkFormat& source : importSources())
        m_sources->addItem(QString::fromStdString(source.displayName));
    m_sources->setCurrentIndex(0);
    instruction->setBuddy(m_sources);

    auto* pathLabel = new QLabel(text(Text::bookmarkPath));
    pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_path = new QLineEdit;
    m_path->setObjectName(QStringLiteral("pathField"));
    m_path->setMaxLength(512);
    m_path->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    pathLabel->setBuddy(m_path);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(makeButton(Browse, Text::importBrowse, "browseButton"));

    // Today's browsers: the profiles found of the chosen one; picking one fills the path.
    m_profileLabel = new QLabel(tr("Profile:"));
    m_profileLabel->setObjectName(QStringLiteral("profileLabel"));
    m_profiles = new QComboBox;
    m_profiles->setObjectName(QStringLiteral("profileList"));
    m_profiles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_profileLabel->setBuddy(m_profiles);
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(m_profileLabel);
    profileRow->addWidget(m_profiles, 1);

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
    bottom->addButton(makeButton(Close, Text::importClose, "closeButton"),
                      QDialogButtonBox::RejectRole);
    bottom->addButton(makeButton(Help, Text::importHelp, "helpButton"), QDialogButtonBox::HelpRole);

    auto* column = new QVBoxLayout(this);
    column->addWidget(instruction);
    column->addWidget(m_sources);
    column->addSpacing(fontMetrics().height() / 2);
    column->addWidget(pathLabel);
    column->addLayout(pathRow);
    column->addLayout(profileRow);
    column->addLayout(importRow);
    column->addLayout(listRow, 1);
    column->addWidget(bottom);

    connect(m_sources, &QComboBox::currentIndexChanged, this, &ImportDialog::sourceChosen);
    connect(m_profiles, &QComboBox::activated, this, [this](int index) {
        const QString file = m_profiles->itemData(index).toString();
        if (!file.isEmpty())
            m_path->setText(file);
    });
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
    button(ImportFile)->setDefault(true);
    adjustSize();
}

ImportDialog::~ImportDialog() = default;

QPushButton* ImportDialog::makeButton(Button which, int textId, const char* name) {
    auto* made = new QPushButton(text(textId));
    made->setObjectName(QLatin1String(name));
    m_buttons[which] = made;
    return made;
}

void ImportDialog::done(int result) {
    ++m_generation;
    clearList();
    QDialog::done(result);
}

void ImportDialog::sourceChosen(int row) {
    m_profiles->clear();
    const auto& browser = importSources()[static_cast<std::size_t>(row)].browser;
    m_profileLabel->setVisible(browser.has_value());
    m_profiles->setVisible(browser.has_value());
    if (!browser)
        return; // the older sources keep the path as it is
    const BrowserHome home{m_app.paths.homeDir, m_app.paths.configHome};
    for (const BrowserProfile& profile : findBrowserProfiles(*browser, home)) {
        const QString file = QString::fromStdString(profile.bookmarks.string());
        m_profiles->addItem(
            QStringLiteral("%1 \u2014 %2").arg(QString::fromStdString(profile.name), file), file);
    }
    m_profiles->setEnabled(m_profiles->count() > 0);
    if (m_profiles->count() == 0) {
        m_profiles->addItem(tr("No profile found; browse for the file"));
        return;
    }
    m_profiles->setCurrentIndex(0);
    m_path->setText(m_profiles->itemData(0).toString());
}

void ImportDialog::browse() {
    const std::size_t row = static_cast<std::size_t>(m_sources->currentIndex());
    BookmarkFormat& source = importSources()[row];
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
    if (start.contains(u'*')) {
        // A pattern such as "*.html" is offered as the dialog's filter, not as a file name.
        filter = start + QStringLiteral(";;*");
        start.clear();
    }
    const QString chosen =
        m_app.prompter.chooseFileToOpen(this, text(Text::bookmarkPath), start, filter);
    if (chosen.isEmpty())
        return;
    source.defaultFile = chosen.toStdString();
    m_path->setText(chosen);
}

void ImportDialog::importFile() {
    if (m_reading)
        return;
    const BookmarkFormat& source = importSources()[m_sources->currentIndex()];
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
        m_list->addItems(names);
        m_importList.insert(m_importList.end(), std::make_move_iterator(sites.begin()),
                            std::make_move_iterator(sites.end()));
    }
    Q_EMIT fileRead();
}

void ImportDialog::addSelections() {
    bool duplicates = false;
    {
        // The table may not change under a verification run that walks it.
        const TryLockGuard running(m_app.table.runLock);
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
        ChangeSet changes = m_app.mergeImported(chosen, &added);
        duplicates = std::find(added.begin(), added.end(), false) != added.end();
        if (!changes.empty()) {
            m_hostsAdded = true;
            Q_EMIT hostsChosen(changes);
        }
    }
    if (duplicates)
        m_app.prompter.inform(this, text(Text::someHostsExist));
}

void ImportDialog::clearList() {
    m_list->clear();
    m_importList.clear();
}
