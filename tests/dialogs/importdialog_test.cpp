#include "dialogfixture.h"
#include "dialogs/favoritespathdialog.h"
#include "dialogs/importdialog.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "modalscript.h"
#include "resources/strings.h"
#include "support/browserfixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kNetscape = 6;
constexpr int kHostsFile = 0;
const QString kBookmarks = QStringLiteral(HOSTKITE_TEST_DATA "/bookmark.htm");

// Browse... changes the process-wide source table: each test starts from its first values.
class ImportDialogTest : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& source : importSources())
            m_defaults.push_back(source.defaultFile);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < m_defaults.size(); ++i)
            importSources()[i].defaultFile = m_defaults[i];
    }

    static QStringList listed(const ImportDialog& dialog) {
        QStringList names;
        for (int i = 0; i < dialog.listBox()->count(); ++i)
            names << dialog.listBox()->item(i)->text();
        return names;
    }
    static void readFile(ImportDialog& dialog, int source, const QString& path) {
        dialog.sourceList()->setCurrentIndex(source);
        dialog.pathField()->setText(path);
        QSignalSpy read(&dialog, &ImportDialog::fileRead);
        dialog.button(ImportDialog::ImportFile)->click();
        ASSERT_TRUE(DialogFixture::waitFor([&] { return read.count() == 1; }));
    }
    // What the window does with the change the dialog hands over: makes it, and the rows follow.
    void makeChosen(ImportDialog& dialog) {
        QObject::connect(&dialog, &ImportDialog::hostsChosen, &dialog,
                         [this](const ChangeSet& changes) {
                             f.app->apply(changes);
                             std::vector<HostEntry*> entries;
                             for (const EntryChange& change : changes)
                                 entries.push_back(change.entry);
                             f.model->appendEntries(entries);
                         });
    }
    static QStringList rowNames(const DialogFixture& f) {
        QStringList names;
        for (int row = 0; row < f.model->rowCount(); ++row)
            names << f.model->index(row, 0).data().toString();
        return names;
    }

    DialogFixture f;

private:
    std::vector<std::string> m_defaults;
};

TEST_F(ImportDialogTest, OpensWithTheFirstSourceAnEmptyPathAndTheFourteenSourcesThenBrowsers) {
    ImportDialog dialog(*f.app, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Import");
    ASSERT_EQ(dialog.sourceList()->count(), 20);
    EXPECT_EQ(dialog.sourceList()->itemText(14), "Firefox");
    EXPECT_EQ(dialog.sourceList()->itemText(19), "Vivaldi");
    EXPECT_TRUE(dialog.profileList()->isHidden()) << "the older sources have no profiles";
    EXPECT_EQ(dialog.sourceList()->currentIndex(), 0);
    EXPECT_EQ(dialog.sourceList()->currentText(), "Hosts file");
    EXPECT_EQ(dialog.sourceList()->itemText(4), "Internet Explorer");
    EXPECT_EQ(dialog.sourceList()->itemText(13), "Other HTML");
    EXPECT_TRUE(dialog.pathField()->text().isEmpty());
    EXPECT_EQ(dialog.pathField()->maxLength(), 512);
    EXPECT_EQ(dialog.listBox()->selectionMode(), QAbstractItemView::MultiSelection);
    QStringList captions;
    for (int b = 0; b < ImportDialog::ButtonCount; ++b)
        captions << dialog.button(static_cast<ImportDialog::Button>(b))->text();
    EXPECT_EQ(captions, (QStringList{"Browse...", "Import file to list below", "Add Selections Now",
                                     "Select All", "Deselect All", "Clear List", "Close", "Help"}));

    readFile(dialog, kHostsFile, QString());
    EXPECT_TRUE(listed(dialog).isEmpty());
    EXPECT_TRUE(dialog.importList().empty());
}

TEST_F(ImportDialogTest, ImportListsTheHostsInOrderAndTwiceWhenReadTwice) {
    ImportDialog dialog(*f.app, nullptr);
    readFile(dialog, kNetscape, kBookmarks);
    const QStringList once{"alpha.test", "beta.test", "alpha.test", "gamma.test"};
    EXPECT_EQ(listed(dialog), once);
    readFile(dialog, kNetscape, kBookmarks);
    EXPECT_EQ(listed(dialog), once + once);
    ASSERT_EQ(dialog.importList().size(), 8u);
    EXPECT_EQ(dialog.importList()[3].hostName, "gamma.test");

    dialog.button(ImportDialog::ClearList)->click(); // Clear List
    EXPECT_TRUE(listed(dialog).isEmpty());
    EXPECT_TRUE(dialog.importList().empty());
}

TEST_F(ImportDialogTest, AddsTheSelectedHostsAsUnresolvedAndTellsOfDuplicatesOnce) {
    f.addEntry("beta.test", "192.0.2.2");
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, kBookmarks);
    dialog.button(ImportDialog::SelectAll)->click(); // Select All
    dialog.button(ImportDialog::AddSelections)->click();
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::someHostsExist)});
    EXPECT_TRUE(dialog.hostsAdded());
    EXPECT_EQ(rowNames(f), (QStringList{"beta.test", "alpha.test", "gamma.test"}));
    ASSERT_EQ(f.app->table.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        const HostEntry& added = *f.app->table.at(i);
        EXPECT_EQ(added.state(), HostState::Unresolved);
        EXPECT_EQ(added.statusText(), "Unresolved");
        EXPECT_EQ(added.address(), "");
    }
    EXPECT_TRUE(f.hostsPresent.empty()) << "no lookup is made";
    EXPECT_EQ(dialog.listBox()->selectedItems().size(), 4) << "the selection stays";

    dialog.button(ImportDialog::AddSelections)->click(); // all duplicates now
    EXPECT_EQ(f.prompter.asked,
              (QStringList{text(Text::someHostsExist), text(Text::someHostsExist)}));
    EXPECT_EQ(f.app->table.size(), 3u);
}

// The dialog only plans: the entries it hands over are in no row and no file until whoever
// keeps the undo steps makes the change.
TEST_F(ImportDialogTest, HandsThePlannedChangeOverWithoutMakingIt) {
    f.addEntry("beta.test", "192.0.2.2");
    ImportDialog dialog(*f.app, nullptr);
    std::vector<ChangeSet> handed;
    QObject::connect(&dialog, &ImportDialog::hostsChosen, &dialog,
                     [&](const ChangeSet& changes) { handed.push_back(changes); });
    readFile(dialog, kNetscape, kBookmarks);
    dialog.button(ImportDialog::SelectAll)->click();
    dialog.button(ImportDialog::AddSelections)->click();
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_EQ(handed[0].size(), 2u);
    QStringList names;
    for (const EntryChange& change : handed[0]) {
        EXPECT_TRUE(change.adds());
        EXPECT_TRUE(change.entry->removed()) << "not made yet";
        EXPECT_EQ(change.after.state, HostState::Unresolved);
        names << QString::fromStdString(change.after.texts.hostName);
    }
    EXPECT_EQ(names, (QStringList{"alpha.test", "gamma.test"}));
    EXPECT_EQ(rowNames(f), QStringList{"beta.test"});
    EXPECT_TRUE(dialog.hostsAdded());
}

TEST_F(ImportDialogTest, OnlyDuplicatesAddNothingAndLeaveHostsAddedClear) {
    f.addEntry("alpha.test", "192.0.2.1");
    f.addEntry("beta.test", "192.0.2.2");
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, kBookmarks);
    for (int row : {0, 1, 2})
        dialog.listBox()->item(row)->setSelected(true);
    dialog.button(ImportDialog::AddSelections)->click();
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::someHostsExist)});
    EXPECT_FALSE(dialog.hostsAdded());
    EXPECT_EQ(f.app->table.size(), 2u);
}

TEST_F(ImportDialogTest, NamesDifferingOnlyInLetterCaseAreDuplicates) {
    f.addEntry("alpha.test", "192.0.2.1");
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, QStringLiteral(HOSTKITE_TEST_DATA "/mixedcase.htm"));
    dialog.button(ImportDialog::SelectAll)->click(); // Select All
    dialog.button(ImportDialog::AddSelections)->click();
    // "Alpha.Test" is in the table already, "BETA.TEST" earlier in the same selection.
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::someHostsExist)});
    EXPECT_EQ(rowNames(f), (QStringList{"alpha.test", "Beta.test", "gamma.test"}));
}

TEST_F(ImportDialogTest, ARemovedEntryIsNoDuplicate) {
    f.addEntry("gamma.test", "192.0.2.3").setRemoved(true);
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, kBookmarks);
    dialog.listBox()->item(3)->setSelected(true);
    dialog.button(ImportDialog::AddSelections)->click();
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    EXPECT_TRUE(dialog.hostsAdded());
    EXPECT_EQ(f.app->table.size(), 2u);
}

TEST_F(ImportDialogTest, SelectAllDeselectAllAndNothingSelected) {
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    dialog.button(ImportDialog::SelectAll)->click(); // empty list: nothing to select
    readFile(dialog, kNetscape, kBookmarks);
    dialog.button(ImportDialog::SelectAll)->click();
    EXPECT_EQ(dialog.listBox()->selectedItems().size(), 4);
    dialog.button(ImportDialog::DeselectAll)->click();
    EXPECT_TRUE(dialog.listBox()->selectedItems().isEmpty());
    dialog.button(ImportDialog::AddSelections)->click();
    EXPECT_FALSE(dialog.hostsAdded());
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

TEST_F(ImportDialogTest, AddingWhileARunHoldsTheTableBeepsAndAddsNothing) {
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, kBookmarks);
    dialog.button(ImportDialog::SelectAll)->click();
    std::thread([&] { f.app->table.runLock.tryLock(); }).join();
    dialog.button(ImportDialog::AddSelections)->click();
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(f.app->table.size(), 0u);
    EXPECT_FALSE(dialog.hostsAdded());
}

TEST_F(ImportDialogTest, BrowseRemembersTheLastFileOfEachSource) {
    ImportDialog dialog(*f.app, nullptr);
    dialog.sourceList()->setCurrentIndex(kNetscape);
    f.prompter.files = {"/home/user/bookmark.htm", QString()};
    dialog.button(ImportDialog::Browse)->click();
    EXPECT_EQ(dialog.pathField()->text(), "/home/user/bookmark.htm");
    dialog.button(ImportDialog::Browse)->click(); // cancelled: nothing changes
    EXPECT_EQ(dialog.pathField()->text(), "/home/user/bookmark.htm");
    EXPECT_EQ(f.prompter.starts, (QStringList{"bookmark.htm", "/home/user/bookmark.htm"}));
    EXPECT_EQ(f.prompter.asked, (QStringList{text(Text::bookmarkPath), text(Text::bookmarkPath)}));

    // Another source leaves the path as it is and offers its own file.
    dialog.sourceList()->setCurrentIndex(7);
    EXPECT_EQ(dialog.pathField()->text(), "/home/user/bookmark.htm");
    dialog.button(ImportDialog::Browse)->click();
    EXPECT_EQ(f.prompter.starts.back(), "opera.adr");

    // A pattern is offered as the filter.
    dialog.sourceList()->setCurrentIndex(13);
    dialog.button(ImportDialog::Browse)->click();
    EXPECT_EQ(f.prompter.starts.back(), "");
    EXPECT_TRUE(f.prompter.filters.back().startsWith("*.html"))
        << f.prompter.filters.back().toStdString();

    // The next dialog of the same run still offers the chosen file.
    ImportDialog next(*f.app, nullptr);
    next.sourceList()->setCurrentIndex(kNetscape);
    next.button(ImportDialog::Browse)->click();
    EXPECT_EQ(f.prompter.starts.back(), "/home/user/bookmark.htm");
    EXPECT_TRUE(next.pathField()->text().isEmpty());
}

TEST_F(ImportDialogTest, ChoosingAnotherSourceReadsThePathWithThatSourcesReader) {
    f.dir.write("other-hosts", "192.0.2.5 five.test f5 # from elsewhere\n");
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    dialog.sourceList()->setCurrentIndex(kNetscape);
    dialog.pathField()->setText(QString::fromStdString((f.dir / "other-hosts").string()));
    readFile(dialog, kHostsFile, dialog.pathField()->text());
    EXPECT_EQ(listed(dialog), QStringList{"five.test"});
    dialog.listBox()->item(0)->setSelected(true);
    dialog.button(ImportDialog::AddSelections)->click();
    ASSERT_EQ(f.app->table.size(), 1u);
    const HostEntry& added = *f.app->table.at(0);
    EXPECT_EQ(added.address(), "192.0.2.5");
    EXPECT_EQ(added.aliasesText(), "f5 ");
    EXPECT_EQ(added.state(), HostState::Unresolved) << "even with an address";
}

TEST_F(ImportDialogTest, BrowseForFavoritesAsksForTheDirectoryWithThePathPrompt) {
    ImportDialog dialog(*f.app, nullptr);
    dialog.sourceList()->setCurrentIndex(kFavoritesSource);
    QStringList shown;
    ModalScript script;
    script
        .then<FavoritesPathDialog>([&](FavoritesPathDialog* prompt) {
            EXPECT_EQ(prompt->parentWidget(), &dialog);
            shown << prompt->pathField()->text();
            prompt->pathField()->setText("/home/user/Favorites");
            prompt->okButton()->click();
        })
        .then<FavoritesPathDialog>([&](FavoritesPathDialog* prompt) {
            shown << prompt->pathField()->text();
            prompt->cancelButton()->click();
        })
        .then<FavoritesPathDialog>([&](FavoritesPathDialog* prompt) {
            shown << prompt->pathField()->text();
            prompt->pathField()->clear();
            prompt->okButton()->click();
        });
    dialog.button(ImportDialog::Browse)->click();
    EXPECT_EQ(dialog.pathField()->text(), "/home/user/Favorites");
    EXPECT_EQ(importSources()[kFavoritesSource].defaultFile, "/home/user/Favorites");
    dialog.pathField()->setText("typed");
    dialog.button(ImportDialog::Browse)->click(); // cancelled
    EXPECT_TRUE(f.app->settings.favoritesPath.isEmpty());
    EXPECT_EQ(dialog.pathField()->text(), "typed");
    dialog.button(ImportDialog::Browse)->click(); // confirmed empty
    EXPECT_EQ(shown, (QStringList{"", "/home/user/Favorites", ""}));
    EXPECT_EQ(importSources()[kFavoritesSource].defaultFile, "/home/user/Favorites")
        << "the row keeps the path accepted before";
    EXPECT_EQ(dialog.pathField()->text(), "typed");
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(f.prompter.starts.isEmpty()) << "no file dialog";
}

TEST_F(ImportDialogTest, ClosingEmptiesTheListHoweverItCloses) {
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, kBookmarks);
    dialog.listBox()->item(1)->setSelected(true);
    dialog.button(ImportDialog::AddSelections)->click();
    dialog.button(ImportDialog::Close)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the caller looks at hostsAdded() instead";
    EXPECT_TRUE(dialog.importList().empty());
    EXPECT_EQ(dialog.listBox()->count(), 0);
    EXPECT_TRUE(dialog.hostsAdded());

    ImportDialog other(*f.app, nullptr);
    readFile(other, kNetscape, kBookmarks);
    other.reject(); // the frame's close control
    EXPECT_TRUE(other.importList().empty());
}

TEST_F(ImportDialogTest, AFileStillBeingReadWhenTheDialogEndsIsDropped) {
    auto dialog = std::make_unique<ImportDialog>(*f.app, nullptr);
    dialog->sourceList()->setCurrentIndex(kNetscape);
    dialog->pathField()->setText(kBookmarks);
    dialog->button(ImportDialog::ImportFile)->click();
    EXPECT_TRUE(dialog->isReading());
    EXPECT_FALSE(dialog->button(ImportDialog::ImportFile)->isEnabled()) << "one read at a time";
    dialog->button(ImportDialog::Close)->click();
    QSignalSpy read(dialog.get(), &ImportDialog::fileRead);
    ASSERT_TRUE(DialogFixture::waitFor([&] { return read.count() == 1; }));
    EXPECT_TRUE(dialog->importList().empty());
    EXPECT_EQ(dialog->listBox()->count(), 0);
    EXPECT_TRUE(dialog->button(ImportDialog::ImportFile)->isEnabled());

    // Destroyed while reading: it waits for the reader, and nothing arrives afterwards.
    auto second = std::make_unique<ImportDialog>(*f.app, nullptr);
    second->pathField()->setText(kBookmarks);
    second->sourceList()->setCurrentIndex(kNetscape);
    second->button(ImportDialog::ImportFile)->click();
    second.reset();
    QTest::qWait(50);
}

TEST_F(ImportDialogTest, HelpOpensTheBrowserAtTheImportSection) {
    ImportDialog dialog(*f.app, nullptr);
    dialog.button(ImportDialog::Help)->click();
    // Without a browser of its own the desktop's opens the page, and nothing is asked.
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].scheme(), QStringLiteral("file"));
    EXPECT_TRUE(f.opened[0].toLocalFile().endsWith(QStringLiteral("/hostkite.html")))
        << f.opened[0].toString().toStdString();
    EXPECT_EQ(f.opened[0].fragment(), QStringLiteral("import"));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    // When the desktop has no browser either, the user is asked for one.
    f.desktopOpens = false;
    dialog.button(ImportDialog::Help)->click();
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::askChooseBrowser)});

    // A stand-in browser that writes down what it was given.
    const auto browser = f.dir / "browser.sh";
    const auto given = f.dir / "given";
    f.dir.write("browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + given.string() +
                                  ".part\"\nmv \"" + given.string() + ".part\" \"" +
                                  given.string() + "\"\n");
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    f.app->settings.webBrowser = QString::fromStdString(browser.string());
    f.opened.clear();
    dialog.button(ImportDialog::Help)->click();
    ASSERT_TRUE(DialogFixture::waitFor([&] { return std::filesystem::exists(given); }));
    const std::string argument = f.dir.read("given");
    EXPECT_NE(argument.find("file://"), std::string::npos) << argument;
    EXPECT_NE(argument.find("#import"), std::string::npos) << argument;
    EXPECT_TRUE(f.opened.isEmpty()) << "a browser of its own is not bypassed";
}

TEST_F(ImportDialogTest, TheInstructionAndThePathLabelAreShown) {
    ImportDialog dialog(*f.app, nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>("instructionLabel")->text(), text(Text::importInstruction));
    EXPECT_EQ(dialog.findChild<QLabel*>("pathLabel")->text(), "Select path to the bookmark file");
    EXPECT_TRUE(dialog.button(ImportDialog::ImportFile)->isDefault())
        << "Enter in the path field reads the file";
}

} // namespace

namespace {

// A home directory with a Firefox and a Chromium profile, made by the test.
class BrowserImportTest : public ImportDialogTest {
protected:
    void SetUp() override {
        ImportDialogTest::SetUp();
        home = f.dir / "home";
        f.app->paths.homeDir = home;
        f.app->paths.configHome = home / ".config";
    }
    std::filesystem::path home;
};

TEST_F(BrowserImportTest, ABrowsersProfilesAreListedAndTheFirstOneIsRead) {
    const auto firefoxRoot = home / ".mozilla/firefox";
    ASSERT_EQ(browserfixtures::writePlaces(
                  firefoxRoot / "p.default-release/places.sqlite",
                  {{10, 3, 0, "https://toolbar.test/"}, {11, 2, 0, "https://menu.test/"}}),
              "");
    browserfixtures::writeText(firefoxRoot / "profiles.ini",
                               "[Profile0]\nName=default-release\nIsRelative=1\n"
                               "Path=p.default-release\n");
    const auto chromiumRoot = home / ".config/chromium";
    browserfixtures::writeText(chromiumRoot / "Default/Bookmarks",
                               browserfixtures::chromiumBookmarksJson());
    browserfixtures::writeText(chromiumRoot / "Profile 1/Bookmarks", "{}");

    struct Case {
        int source;
        QStringList profiles;
        std::filesystem::path first;
        QStringList hosts;
    };
    QStringList chromiumHosts;
    for (const auto& host : browserfixtures::chromiumBookmarksHosts())
        chromiumHosts << QString::fromStdString(host);
    const Case cases[] = {
        {static_cast<int>(kFirefoxSource),
         {"default-release"},
         firefoxRoot / "p.default-release/places.sqlite",
         {"menu.test", "toolbar.test"}},
        {static_cast<int>(kChromiumSource),
         {"Default", "Profile 1"},
         chromiumRoot / "Default/Bookmarks",
         chromiumHosts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ImportDialog dialog(*f.app, nullptr);
        dialog.sourceList()->setCurrentIndex(c.source);
        QComboBox* profiles = dialog.profileList();
        EXPECT_FALSE(profiles->isHidden());
        EXPECT_TRUE(profiles->isEnabled());
        ASSERT_EQ(profiles->count(), c.profiles.size());
        for (int i = 0; i < profiles->count(); ++i)
            EXPECT_TRUE(profiles->itemText(i).startsWith(c.profiles[i]))
                << profiles->itemText(i).toStdString();
        EXPECT_EQ(dialog.pathField()->text().toStdString(), c.first.string());

        QSignalSpy read(&dialog, &ImportDialog::fileRead);
        dialog.button(ImportDialog::ImportFile)->click();
        ASSERT_TRUE(DialogFixture::waitFor([&] { return read.count() == 1; }));
        EXPECT_EQ(listed(dialog), c.hosts);
        EXPECT_TRUE(f.prompter.asked.isEmpty());
    }
}

TEST_F(BrowserImportTest, PickingAnotherProfileFillsThePath) {
    const auto root = home / ".config/BraveSoftware/Brave-Browser";
    browserfixtures::writeText(root / "Default/Bookmarks", "{}");
    browserfixtures::writeText(root / "Profile 3/Bookmarks", "{}");
    ImportDialog dialog(*f.app, nullptr);
    dialog.sourceList()->setCurrentIndex(dialog.sourceList()->findText("Brave"));
    ASSERT_EQ(dialog.profileList()->count(), 2);
    dialog.profileList()->setCurrentIndex(1);
    Q_EMIT dialog.profileList()->activated(1);
    EXPECT_EQ(dialog.pathField()->text().toStdString(), (root / "Profile 3/Bookmarks").string());
    // Back to an older source: the path stays as it is, the profile list goes.
    dialog.sourceList()->setCurrentIndex(kNetscape);
    EXPECT_TRUE(dialog.profileList()->isHidden());
    EXPECT_EQ(dialog.pathField()->text().toStdString(), (root / "Profile 3/Bookmarks").string());
}

TEST_F(BrowserImportTest, NoProfileFoundLeavesThePathAndSaysSo) {
    ImportDialog dialog(*f.app, nullptr);
    dialog.pathField()->setText(QStringLiteral("/somewhere/Bookmarks"));
    dialog.sourceList()->setCurrentIndex(dialog.sourceList()->findText("Vivaldi"));
    EXPECT_FALSE(dialog.profileList()->isHidden());
    EXPECT_FALSE(dialog.profileList()->isEnabled());
    ASSERT_EQ(dialog.profileList()->count(), 1);
    EXPECT_TRUE(dialog.profileList()->itemText(0).startsWith(QStringLiteral("No profile found")));
    EXPECT_EQ(dialog.pathField()->text(), QStringLiteral("/somewhere/Bookmarks"));
}

TEST_F(BrowserImportTest, AFileThatCannotBeReadIsExplainedAndAddsNothing) {
    browserfixtures::writeText(home / "Bookmarks", "{\"roots\": [] }");
    browserfixtures::writeText(home / "places.sqlite", "not a database");
    struct Case {
        int source;
        std::filesystem::path file;
        QString reason;
    };
    const Case cases[] = {
        {static_cast<int>(kChromiumSource), home / "Bookmarks", QStringLiteral("no \"roots\"")},
        {static_cast<int>(kFirefoxSource), home / "places.sqlite",
         QStringLiteral("is not an SQLite database")},
        {static_cast<int>(kChromiumSource), home / "missing", QStringLiteral("is no file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        f.prompter.asked.clear();
        ImportDialog dialog(*f.app, nullptr);
        readFile(dialog, c.source, QString::fromStdString(c.file.string()));
        ASSERT_EQ(f.prompter.asked.size(), 1);
        EXPECT_TRUE(
            f.prompter.asked[0].startsWith(QStringLiteral("The bookmarks could not be read")));
        EXPECT_TRUE(f.prompter.asked[0].contains(c.reason)) << f.prompter.asked[0].toStdString();
        EXPECT_TRUE(listed(dialog).isEmpty());
        EXPECT_TRUE(dialog.importList().empty());
    }
    // An older source's missing file stays silent, as it always was.
    f.prompter.asked.clear();
    ImportDialog dialog(*f.app, nullptr);
    readFile(dialog, kNetscape, QString::fromStdString((home / "missing").string()));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

} // namespace
