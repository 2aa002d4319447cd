/*
 * Drives the import dialog through its own widgets and checks what it lists, asks and hands over,
 * with a fixture that records prompts, opened pages and beeps. The usual path is to choose a
 * source, fill in the path, click the import button, wait for fileRead because the reading ends
 * later than the click, then select rows and add them. Additions leave the dialog through the
 * hostsChosen signal, so a test that expects the table to change has to call makeChosen before it
 * adds. Sources are addressed by their index in importSources(), a process-wide table that is
 * saved and restored around each test. The later tests also lay out browser profiles in a home
 * directory, which must be there before the dialog is constructed.
 */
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

// An index into importSources(), not a row of the combo box; rowOf() translates between the two. A
// source inserted ahead of it in the table shifts this number and the literal 7 used further down.
constexpr std::size_t kNetscape = 6;
// Yields four hosts in the order alpha, beta, alpha, gamma. Tests select rows 0 to 3 by number and
// use the repeated alpha.test as a duplicate within one selection, so changing the file changes
// their results.
const QString kBookmarks = QStringLiteral(HOSTKITE_TEST_DATA "/bookmark.htm");

// Browse... changes the process-wide source table: each test starts from its first values.
class ImportDialogTest : public testing::Test {
protected:
    // A derived fixture that overrides SetUp has to call this one, or m_defaults stays empty and
    // TearDown restores nothing.
    void SetUp() override {
        for (const auto& source : importSources())
            m_defaults.push_back(source.defaultFile);
    }
    // Runs after a failed assertion too, so a broken test does not pass its chosen files on to the
    // next. Values go back by position, which relies on the table keeping its order during a test.
    void TearDown() override {
        for (std::size_t i = 0; i < m_defaults.size(); ++i)
            importSources()[i].defaultFile = m_defaults[i];
    }

    // Reads the visible rows. The entries behind them are in importList(), and tests look at both
    // to see that the two stay in step.
    static QStringList listed(const ImportDialog& dialog) {
        QStringList names;
        for (int i = 0; i < dialog.listBox()->count(); ++i)
            names << dialog.listBox()->item(i)->text();
        return names;
    }
    // Chooses the row that reads with `source`, a row of importSources().
    static void choose(ImportDialog& dialog, std::size_t source) {
        const int row = dialog.rowOf(source);
        // A failed ASSERT returns from this helper alone; the calling test goes on with the row
        // that was chosen before.
        ASSERT_GE(row, 0) << source;
        dialog.sourceList()->setCurrentIndex(row);
    }
    // The lines between the groups are no rows of their own here.
    static bool isSeparator(const ImportDialog& dialog, int row) {
        // QComboBox::insertSeparator() marks its item with this text under this role. That tells a
        // line from a heading, since neither can be chosen.
        return dialog.sourceList()->itemData(row, Qt::AccessibleDescriptionRole).toString() ==
               QLatin1String("separator");
    }
    // Because separators are left out, a position in the result equals a combo box index only as
    // far as the first separator. Tests that use literal rows such as 1 to 3 stay within the first
    // group.
    static QStringList rows(const ImportDialog& dialog) {
        QStringList texts;
        for (int i = 0; i < dialog.sourceList()->count(); ++i) {
            if (!isSeparator(dialog, i))
                texts << dialog.sourceList()->itemText(i);
        }
        return texts;
    }
    // The rows that cannot be chosen (headings, notes), less the lines.
    static QStringList notChoosable(const ImportDialog& dialog) {
        QStringList texts;
        const QAbstractItemModel* model = dialog.sourceList()->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            const auto flags = model->flags(model->index(i, 0));
            // Both flags have to be off. A heading that lost just one of them would be missing
            // from the result and fail the comparison with the expected headings.
            if (!(flags & Qt::ItemIsEnabled) && !(flags & Qt::ItemIsSelectable) &&
                !isSeparator(dialog, i))
                texts << dialog.sourceList()->itemText(i);
        }
        return texts;
    }
    static void readFile(ImportDialog& dialog, std::size_t source, const QString& path) {
        // The source comes first, because choosing a browser profile's row fills the path field
        // and would overwrite a path set earlier.
        choose(dialog, source);
        dialog.pathField()->setText(path);
        // The spy is in place before the click so that the signal cannot be missed. It is new for
        // each call, so a count of 1 means this read, also when a dialog reads several files.
        QSignalSpy read(&dialog, &ImportDialog::fileRead);
        dialog.button(ImportDialog::ImportFile)->click();
        ASSERT_TRUE(DialogFixture::waitFor([&] { return read.count() == 1; }));
    }
    // What the window does with the change the dialog hands over: makes it, and the rows follow.
    void makeChosen(ImportDialog& dialog) {
        // The dialog is also the context object of the connection, so the slot goes away with the
        // dialog and is not called for it afterwards.
        QObject::connect(&dialog, &ImportDialog::hostsChosen, &dialog,
                         [this](const ChangeSet& changes) {
                             f.app->apply(changes);
                             // Each change is taken for an addition without asking adds(). That
                             // holds for what an import hands over, as
                             // HandsThePlannedChangeOverWithoutMakingIt checks, but not for change
                             // sets in general.
                             std::vector<HostEntry*> entries;
                             for (const EntryChange& change : changes)
                                 entries.push_back(change.entry);
                             f.model->appendEntries(entries);
                         });
    }
    // Shows the order of the rows in the model, whereas f.app->table tells what the table itself
    // holds; an addition has to reach both.
    static QStringList rowNames(const DialogFixture& f) {
        QStringList names;
        for (int row = 0; row < f.model->rowCount(); ++row)
            names << f.model->index(row, 0).data().toString();
        return names;
    }

    // Made anew for each test, and it outlives the dialogs, which are locals of the test bodies
    // and are constructed with a reference to f.app.
    DialogFixture f;

private:
    // The default file of each source at the same index as in importSources().
    std::vector<std::string> m_defaults;
};

// Without a browser's profile in the home directory: a note where the browsers would be, any
// HTML page and another HOSTS file, the browsers to browse for, then the older programs under a
// heading of their own.
TEST_F(ImportDialogTest, OpensOnAnyHtmlPageWithTheOlderProgramsUnderTheirOwnHeading) {
    ImportDialog dialog(*f.app, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Import");
    const QStringList expected{"Browsers on this computer",
                               "No browser profile found in your home directory",
                               "Other sources",
                               "Other HTML (any HTML page)",
                               "Hosts file (another HOSTS file)",
                               "Firefox (no profile found; browse for its file)",
                               "Chromium (no profile found; browse for its file)",
                               "Google Chrome (no profile found; browse for its file)",
                               "Brave (no profile found; browse for its file)",
                               "Microsoft Edge (no profile found; browse for its file)",
                               "Vivaldi (no profile found; browse for its file)",
                               "Older programs",
                               "Connexion Collection 1.x",
                               "FTP Browser",
                               "IBM WebExplorer",
                               "Internet Explorer",
                               "Lookout/NetLookout",
                               "Netscape Navigator 2.x - 4.x",
                               "Opera Web Browser 2.x",
                               "Opera Web Browser 3.x",
                               "Powermarks 2.x",
                               "VxFTP",
                               "Web Navigator 1.x",
                               "Web Navigator 2.x"};
    EXPECT_EQ(rows(dialog), expected);
    // Three headings and one note cannot be chosen, which leaves 20 of the 24 rows as sources.
    EXPECT_EQ(notChoosable(dialog), (QStringList{"Browsers on this computer",
                                                 "No browser profile found in your home directory",
                                                 "Other sources", "Older programs"}));
    // Every source of the table has its row, and each row reads with the source it names.
    for (std::size_t source = 0; source < importSources().size(); ++source) {
        const int row = dialog.rowOf(source);
        ASSERT_GE(row, 0) << source;
        // Compares the beginning only, because a row may go on after the name with a remark such
        // as the one about browsing for the file.
        EXPECT_TRUE(dialog.sourceList()->itemText(row).startsWith(
            QString::fromStdString(importSources()[source].displayName)));
    }
    // Two headings and the note come before it, so with no profile found the dialog starts on the
    // first row that can be chosen.
    EXPECT_EQ(dialog.sourceList()->currentIndex(), dialog.rowOf(kOtherHtmlSource));
    EXPECT_EQ(dialog.currentSource(), kOtherHtmlSource);
    EXPECT_EQ(dialog.sourceList()->currentText(), "Other HTML (any HTML page)")
        << "the instruction above the list names it";
    EXPECT_TRUE(dialog.pathField()->text().isEmpty());
    // QLineEdit applies this limit to setText() as well, so a longer path would arrive cut off
    // even when it is not typed.
    EXPECT_EQ(dialog.pathField()->maxLength(), 512);
    // In this mode a selected row stays selected when another is added, which the tests that call
    // setSelected() on several rows depend on.
    EXPECT_EQ(dialog.listBox()->selectionMode(), QAbstractItemView::MultiSelection);
    QStringList captions;
    // Walks the enumerators from 0 to ButtonCount, so the captions below also fix the order of the
    // Button enum.
    for (int b = 0; b < ImportDialog::ButtonCount; ++b)
        captions << dialog.button(static_cast<ImportDialog::Button>(b))->text();
    EXPECT_EQ(captions, (QStringList{"Browse...", "Import file to list below", "Add Selections Now",
                                     "Select All", "Deselect All", "Clear List", "Close", "Help"}));

    // An empty path must still end in fileRead, or the wait inside readFile would fail; it simply
    // yields no entries.
    readFile(dialog, kHostsFileSource, QString());
    EXPECT_TRUE(listed(dialog).isEmpty());
    EXPECT_TRUE(dialog.importList().empty());
}

TEST_F(ImportDialogTest, ImportListsTheHostsInOrderAndTwiceWhenReadTwice) {
    ImportDialog dialog(*f.app, nullptr);
    readFile(dialog, kNetscape, kBookmarks);
    // The second alpha.test stays in the list. Duplicates are dropped when hosts are added, not
    // when a file is read.
    const QStringList once{"alpha.test", "beta.test", "alpha.test", "gamma.test"};
    EXPECT_EQ(listed(dialog), once);
    readFile(dialog, kNetscape, kBookmarks);
    EXPECT_EQ(listed(dialog), once + once);
    // The second read appends to the first, 4 + 4 = 8, and an index means the same host in
    // importList() as in the list box.
    ASSERT_EQ(dialog.importList().size(), 8u);
    EXPECT_EQ(dialog.importList()[3].hostName, "gamma.test");

    dialog.button(ImportDialog::ClearList)->click(); // Clear List
    EXPECT_TRUE(listed(dialog).isEmpty());
    EXPECT_TRUE(dialog.importList().empty());
}

TEST_F(ImportDialogTest, AddsTheSelectedHostsAsUnresolvedAndTellsOfDuplicatesOnce) {
    // One of the file's names is in the table beforehand, so the selection below holds both kinds
    // of duplicate: of a table entry and of an earlier row.
    f.addEntry("beta.test", "192.0.2.2");
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, kBookmarks);
    dialog.button(ImportDialog::SelectAll)->click(); // Select All
    dialog.button(ImportDialog::AddSelections)->click();
    // Of the four selected rows, beta.test repeats the table and the second alpha.test repeats the
    // first. One message covers both, and the other two rows are added all the same.
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::someHostsExist)});
    EXPECT_TRUE(dialog.hostsAdded());
    EXPECT_EQ(rowNames(f), (QStringList{"beta.test", "alpha.test", "gamma.test"}));
    ASSERT_EQ(f.app->table.size(), 3u);
    // Starts at 1 because entry 0 is the beta.test added by hand, which keeps its own address and
    // state.
    for (std::size_t i = 1; i < 3; ++i) {
        const HostEntry& added = *f.app->table.at(i);
        EXPECT_EQ(added.state(), HostState::Unresolved);
        EXPECT_EQ(added.statusText(), "Unresolved");
        EXPECT_EQ(added.address(), "");
    }
    EXPECT_TRUE(f.hostsPresent.empty()) << "no lookup is made";
    EXPECT_EQ(dialog.listBox()->selectedItems().size(), 4) << "the selection stays";

    dialog.button(ImportDialog::AddSelections)->click(); // all duplicates now
    // The prompter's list accumulates, so two entries mean one message per click. The four rows
    // are still selected and their three names are now in the table, hence nothing is added.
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
    // Takes the place of makeChosen and merely copies the change set, so whatever the table and
    // the rows show afterwards was done by the dialog alone.
    QObject::connect(&dialog, &ImportDialog::hostsChosen, &dialog,
                     [&](const ChangeSet& changes) { handed.push_back(changes); });
    readFile(dialog, kNetscape, kBookmarks);
    dialog.button(ImportDialog::SelectAll)->click();
    dialog.button(ImportDialog::AddSelections)->click();
    ASSERT_EQ(handed.size(), 1u);
    // Four rows are selected, but beta.test and the second alpha.test are sorted out before the
    // change is handed over, so the receiver need not look for duplicates.
    ASSERT_EQ(handed[0].size(), 2u);
    QStringList names;
    for (const EntryChange& change : handed[0]) {
        EXPECT_TRUE(change.adds());
        // A planned entry exists already but is marked as removed. What it is to become is
        // described in change.after, which is why the state and the name are read from there.
        EXPECT_TRUE(change.entry->removed()) << "not made yet";
        EXPECT_EQ(change.after.state, HostState::Unresolved);
        names << QString::fromStdString(change.after.texts.hostName);
    }
    EXPECT_EQ(names, (QStringList{"alpha.test", "gamma.test"}));
    EXPECT_EQ(rowNames(f), QStringList{"beta.test"});
    // Set by handing the change over. The receiver here applies nothing, and the flag is set
    // nevertheless.
    EXPECT_TRUE(dialog.hostsAdded());
}

TEST_F(ImportDialogTest, OnlyDuplicatesAddNothingAndLeaveHostsAddedClear) {
    f.addEntry("alpha.test", "192.0.2.1");
    f.addEntry("beta.test", "192.0.2.2");
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, kBookmarks);
    // These rows are alpha, beta and alpha again. Row 3, gamma.test, is left out because it would
    // be new and set hostsAdded().
    for (int row : {0, 1, 2})
        dialog.listBox()->item(row)->setSelected(true);
    dialog.button(ImportDialog::AddSelections)->click();
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::someHostsExist)});
    // The flag tells whether something was handed over for adding, not whether the button was
    // clicked.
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
    // The comparison ignores case but the stored name keeps its own: the spelling met first,
    // Beta.test, goes into the table and BETA.TEST is dropped.
    EXPECT_EQ(rowNames(f), (QStringList{"alpha.test", "Beta.test", "gamma.test"}));
}

TEST_F(ImportDialogTest, ARemovedEntryIsNoDuplicate) {
    // A removed entry still takes up a place in the table, which is why the size goes from 1 to 2
    // below although both entries are named gamma.test.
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
    // With nothing selected the click passes without a message and without a change, just like an
    // import that was never begun.
    dialog.button(ImportDialog::AddSelections)->click();
    EXPECT_FALSE(dialog.hostsAdded());
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

TEST_F(ImportDialogTest, AddingWhileARunHoldsTheTableBeepsAndAddsNothing) {
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    readFile(dialog, kNetscape, kBookmarks);
    dialog.button(ImportDialog::SelectAll)->click();
    // The lock is taken on another thread, so the dialog's thread finds it held by someone else.
    // join() makes sure that this has happened before the click, and nothing in the test releases
    // it.
    std::thread([&] { f.app->table.runLock.tryLock(); }).join();
    dialog.button(ImportDialog::AddSelections)->click();
    // The refusal is a single beep, and the selected hosts are not kept for adding later: the
    // table stays empty.
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(f.app->table.size(), 0u);
    EXPECT_FALSE(dialog.hostsAdded());
}

TEST_F(ImportDialogTest, BrowseRemembersTheLastFileOfEachSource) {
    ImportDialog dialog(*f.app, nullptr);
    choose(dialog, kNetscape);
    // The scripted answers for two openings of the file prompt; the empty string stands for
    // cancelling.
    f.prompter.files = {"/home/user/bookmark.htm", QString()};
    dialog.button(ImportDialog::Browse)->click();
    EXPECT_EQ(dialog.pathField()->text(), "/home/user/bookmark.htm");
    dialog.button(ImportDialog::Browse)->click(); // cancelled: nothing changes
    EXPECT_EQ(dialog.pathField()->text(), "/home/user/bookmark.htm");
    // The first prompt starts at the table's default for the source, the second at the file chosen
    // in the first. Cancelling therefore also leaves the next starting point alone.
    EXPECT_EQ(f.prompter.starts, (QStringList{"bookmark.htm", "/home/user/bookmark.htm"}));
    EXPECT_EQ(f.prompter.asked, (QStringList{text(Text::bookmarkPath), text(Text::bookmarkPath)}));

    // Another source leaves the path as it is and offers its own file.
    choose(dialog, 7);
    EXPECT_EQ(dialog.pathField()->text(), "/home/user/bookmark.htm");
    // From here on the checks concern what the file prompt was offered, not what it answered.
    dialog.button(ImportDialog::Browse)->click();
    EXPECT_EQ(f.prompter.starts.back(), "opera.adr");

    // A pattern is offered as the filter.
    choose(dialog, kOtherHtmlSource);
    dialog.button(ImportDialog::Browse)->click();
    // This source's default is a pattern, not a file name, so it must not turn up as the starting
    // file; it leads the filter instead.
    EXPECT_EQ(f.prompter.starts.back(), "");
    EXPECT_TRUE(f.prompter.filters.back().startsWith("*.html"))
        << f.prompter.filters.back().toStdString();

    // The next dialog of the same run still offers the chosen file.
    ImportDialog next(*f.app, nullptr);
    // The chosen file was written into importSources(), which both dialogs share. It serves as the
    // starting point for browsing only, so the new dialog's path field stays empty.
    choose(next, kNetscape);
    next.button(ImportDialog::Browse)->click();
    EXPECT_EQ(f.prompter.starts.back(), "/home/user/bookmark.htm");
    EXPECT_TRUE(next.pathField()->text().isEmpty());
}

TEST_F(ImportDialogTest, ChoosingAnotherSourceReadsThePathWithThatSourcesReader) {
    // One line with an address, a name, an alias and a comment, so that the checks below can tell
    // which parts are carried into the entry.
    f.dir.write("other-hosts", "192.0.2.5 five.test f5 # from elsewhere\n");
    ImportDialog dialog(*f.app, nullptr);
    makeChosen(dialog);
    choose(dialog, kNetscape);
    dialog.pathField()->setText(QString::fromStdString((f.dir / "other-hosts").string()));
    // The same path is now read under another source: the row current at the click decides which
    // reader is used.
    readFile(dialog, kHostsFileSource, dialog.pathField()->text());
    EXPECT_EQ(listed(dialog), QStringList{"five.test"});
    dialog.listBox()->item(0)->setSelected(true);
    dialog.button(ImportDialog::AddSelections)->click();
    ASSERT_EQ(f.app->table.size(), 1u);
    const HostEntry& added = *f.app->table.at(0);
    EXPECT_EQ(added.address(), "192.0.2.5");
    // The trailing space belongs to the result. The alias text runs up to the # sign, so the blank
    // in front of the comment is kept.
    EXPECT_EQ(added.aliasesText(), "f5 ");
    EXPECT_EQ(added.state(), HostState::Unresolved) << "even with an address";
}

TEST_F(ImportDialogTest, BrowseForFavoritesAsksForTheDirectoryWithThePathPrompt) {
    ImportDialog dialog(*f.app, nullptr);
    choose(dialog, kFavoritesSource);
    QStringList shown;
    // The prompt is modal and Browse does not return until it closes, so the answers are laid down
    // beforehand. Each step serves one opening, in order: accept a directory, cancel, accept an
    // empty field.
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
    // A value that came from no prompt, so that a field changed by the cancelled or the empty
    // prompt would be noticed.
    dialog.pathField()->setText("typed");
    dialog.button(ImportDialog::Browse)->click(); // cancelled
    // Cancelling leaves the path field alone but empties the stored directory, and the third
    // prompt accordingly opens empty.
    EXPECT_TRUE(f.app->settings.favoritesPath.isEmpty());
    EXPECT_EQ(dialog.pathField()->text(), "typed");
    dialog.button(ImportDialog::Browse)->click(); // confirmed empty
    // The values the three prompts opened with. The last is empty although the table's row still
    // holds the directory, so the prompt does not take its starting text from the table.
    EXPECT_EQ(shown, (QStringList{"", "/home/user/Favorites", ""}));
    EXPECT_EQ(importSources()[kFavoritesSource].defaultFile, "/home/user/Favorites")
        << "the row keeps the path accepted before";
    EXPECT_EQ(dialog.pathField()->text(), "typed");
    // Fails if one of the three prompts never opened, in which case the checks inside its step
    // would not have run either.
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
    // Closing empties the list but not this flag, which the caller reads after the dialog has
    // closed.
    EXPECT_TRUE(dialog.hostsAdded());

    ImportDialog other(*f.app, nullptr);
    readFile(other, kNetscape, kBookmarks);
    // QDialog leads the Escape key here as well, so the list has to be emptied on this way out and
    // not just in the Close button's handler.
    other.reject(); // the frame's close control
    EXPECT_TRUE(other.importList().empty());
}

TEST_F(ImportDialogTest, AFileStillBeingReadWhenTheDialogEndsIsDropped) {
    // Held by pointer so that the test can choose the moment of destruction, as it does with the
    // second dialog.
    auto dialog = std::make_unique<ImportDialog>(*f.app, nullptr);
    choose(*dialog, kNetscape);
    dialog->pathField()->setText(kBookmarks);
    dialog->button(ImportDialog::ImportFile)->click();
    // The click only starts the reading. This check and the next rely on the end of it arriving
    // through the event loop, which does not run between the click and here.
    EXPECT_TRUE(dialog->isReading());
    EXPECT_FALSE(dialog->button(ImportDialog::ImportFile)->isEnabled()) << "one read at a time";
    dialog->button(ImportDialog::Close)->click();
    // The spy can be made this late because no events have been handled since the click, so the
    // signal is still to come.
    QSignalSpy read(dialog.get(), &ImportDialog::fileRead);
    ASSERT_TRUE(DialogFixture::waitFor([&] { return read.count() == 1; }));
    // fileRead is emitted even after closing, but what was read is thrown away; otherwise the
    // emptied list would fill up again.
    EXPECT_TRUE(dialog->importList().empty());
    EXPECT_EQ(dialog->listBox()->count(), 0);
    // The button comes back although the result was dropped, so the same dialog object can read
    // again.
    EXPECT_TRUE(dialog->button(ImportDialog::ImportFile)->isEnabled());

    // Destroyed while reading: it waits for the reader, and nothing arrives afterwards.
    auto second = std::make_unique<ImportDialog>(*f.app, nullptr);
    second->pathField()->setText(kBookmarks);
    choose(*second, kNetscape);
    second->button(ImportDialog::ImportFile)->click();
    second.reset();
    // Lets events run for a while after the destruction. A result still on its way to the deleted
    // dialog would show up here and not in some later test.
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
    // The fragment takes the reader to the import section; without it the help page would open at
    // its top.
    EXPECT_EQ(f.opened[0].fragment(), QStringLiteral("import"));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    // When the desktop has no browser either, the user is asked for one.
    f.desktopOpens = false;
    dialog.button(ImportDialog::Help)->click();
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::askChooseBrowser)});

    // A stand-in browser that writes down what it was given.
    const auto browser = f.dir / "browser.sh";
    // The script writes its arguments to a .part file and then renames it. The wait below looks
    // only for the final name, so it cannot find a file that is half written.
    const auto given = f.dir / "given";
    f.dir.write("browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + given.string() +
                                  ".part\"\nmv \"" + given.string() + ".part\" \"" +
                                  given.string() + "\"\n");
    // The file was written as plain text and needs the execute permission before it can be started
    // as a program.
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    f.app->settings.webBrowser = QString::fromStdString(browser.string());
    // Forgets the page opened by the first click, so that the last check speaks of this click
    // alone.
    f.opened.clear();
    dialog.button(ImportDialog::Help)->click();
    ASSERT_TRUE(DialogFixture::waitFor([&] { return std::filesystem::exists(given); }));
    const std::string argument = f.dir.read("given");
    // Where the help page lies differs between machines, so only the scheme and the fragment of
    // the address are looked for.
    EXPECT_NE(argument.find("file://"), std::string::npos) << argument;
    EXPECT_NE(argument.find("#import"), std::string::npos) << argument;
    EXPECT_TRUE(f.opened.isEmpty()) << "a browser of its own is not bypassed";
}

TEST_F(ImportDialogTest, TheInstructionAndThePathLabelAreShown) {
    ImportDialog dialog(*f.app, nullptr);
    // The labels are found by their object names, so renaming them in the dialog breaks this test
    // even if the screen looks the same.
    EXPECT_EQ(dialog.findChild<QLabel*>("instructionLabel")->text(), text(Text::importInstruction));
    EXPECT_EQ(dialog.findChild<QLabel*>("pathLabel")->text(), "Select path to the bookmark file");
    EXPECT_TRUE(dialog.button(ImportDialog::ImportFile)->isDefault())
        << "Enter in the path field reads the file";
}

} // namespace

namespace {

// A home directory with browsers' profiles, made by the test.
class BrowserImportTest : public ImportDialogTest {
protected:
    void SetUp() override {
        // Comes first because it saves the source table's defaults, which the inherited TearDown
        // puts back.
        ImportDialogTest::SetUp();
        home = f.dir / "home";
        // Both directories are redirected: some tests put profiles below .config, others directly
        // below the home directory. This has to happen before a dialog is made, since its rows are
        // there once it is constructed.
        f.app->paths.homeDir = home;
        f.app->paths.configHome = home / ".config";
    }
    // Firefox as Debian's firefox-esr keeps it, in the XDG configuration directory: the profile
    // it starts with, and an older one listed first.
    void makeFirefox() {
        const auto root = firefoxRoot();
        ASSERT_EQ(browserfixtures::writePlaces(
                      root / "k3x9.default-esr/places.sqlite",
                      {{10, 3, 0, "https://toolbar.test/"}, {11, 2, 0, "https://menu.test/"}}),
                  "");
        ASSERT_EQ(browserfixtures::writePlaces(root / "a1b2.default/places.sqlite",
                                               {{10, 3, 0, "https://old.test/"}}),
                  "");
        // The two default marks disagree on purpose. Profile1 carries Default=1, but the Install
        // section names k3x9.default-esr, and that one has to win. IsRelative=1 makes each Path
        // relative to the directory of this file.
        browserfixtures::writeText(
            root / "profiles.ini",
            "[Profile1]\nName=default\nIsRelative=1\nPath=a1b2.default\nDefault=1\n\n"
            "[Profile0]\nName=default-esr\nIsRelative=1\nPath=k3x9.default-esr\n\n"
            "[Install3B6073811A6ABF12]\nDefault=k3x9.default-esr\nLocked=1\n");
    }
    void makeChromium() {
        // A Bookmarks file inside a profile directory is enough for a row, and the directory's
        // name becomes the profile's name in the label.
        browserfixtures::writeText(chromiumRoot() / "Default/Bookmarks",
                                   browserfixtures::chromiumBookmarksJson());
    }
    std::filesystem::path firefoxRoot() const { return home / ".config/mozilla/firefox"; }
    std::filesystem::path chromiumRoot() const { return home / ".config/chromium"; }
    static QString path(const std::filesystem::path& file) {
        return QString::fromStdString(file.string());
    }

    // Empty until SetUp has run; the root helpers build on it, so they are of use only after that.
    std::filesystem::path home;
};

TEST_F(BrowserImportTest, TheProfilesFoundComeFirstAndTheDefaultOneIsChosen) {
    makeFirefox();
    makeChromium();
    ImportDialog dialog(*f.app, nullptr);
    const QStringList all = rows(dialog);
    EXPECT_EQ(all.mid(0, 9),
              (QStringList{"Browsers on this computer", "Firefox \u2014 default-esr",
                           "Firefox \u2014 default", "Chromium \u2014 Default", "Other sources",
                           "Other HTML (any HTML page)", "Hosts file (another HOSTS file)",
                           "Google Chrome (no profile found; browse for its file)",
                           "Brave (no profile found; browse for its file)"}));
    // The sum is 3 profiles, 4 browsers not found, 3 headings, 2 other sources and 12 older
    // programs. It equals the count without profiles because three rows came in for the note and
    // two rows of browsers not found.
    EXPECT_EQ(all.size(), 24) << "three profiles, the four browsers not found, three headings";
    EXPECT_EQ(notChoosable(dialog),
              (QStringList{"Browsers on this computer", "Other sources", "Older programs"}));
    // Before it come a heading, 3 profiles, a heading, 2 other sources and 4 browsers not found,
    // 11 rows in all.
    EXPECT_EQ(all.indexOf("Older programs"), 11);
    EXPECT_EQ(all.last(), "Web Navigator 2.x");

    // Opened on the profile Firefox starts with, its file filled in and read.
    EXPECT_EQ(dialog.sourceList()->currentIndex(), 1);
    // Both Firefox profiles read with this same source, so the source alone does not tell them
    // apart; the path does.
    EXPECT_EQ(dialog.currentSource(), kFirefoxSource);
    EXPECT_EQ(dialog.pathField()->text(), path(firefoxRoot() / "k3x9.default-esr/places.sqlite"));
    EXPECT_EQ(dialog.sourceList()->itemData(1, Qt::ToolTipRole).toString(),
              dialog.pathField()->text());
    // This one spy serves the whole test, so the loop below compares its count with the count
    // before each click.
    QSignalSpy read(&dialog, &ImportDialog::fileRead);
    dialog.button(ImportDialog::ImportFile)->click();
    ASSERT_TRUE(DialogFixture::waitFor([&] { return read.count() == 1; }));
    // menu.test comes first although it was written second, so the list does not just follow the
    // order in which the rows were stored.
    EXPECT_EQ(listed(dialog), (QStringList{"menu.test", "toolbar.test"}));

    // Each profile row brings its own file; another source leaves the path as it is.
    struct Case {
        int row;
        std::filesystem::path file;
        QStringList hosts;
    };
    QStringList chromiumHosts;
    // The expected hosts come from the same helper set as the JSON, so the two can be changed
    // together without touching this test.
    for (const auto& host : browserfixtures::chromiumBookmarksHosts())
        chromiumHosts << QString::fromStdString(host);
    const Case cases[] = {
        {2, firefoxRoot() / "a1b2.default/places.sqlite", {"old.test"}},
        {3, chromiumRoot() / "Default/Bookmarks", chromiumHosts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Reading appends, so without clearing, the hosts of the row before would still be in the
        // list and the comparison would fail.
        dialog.button(ImportDialog::ClearList)->click();
        dialog.sourceList()->setCurrentIndex(c.row);
        EXPECT_EQ(dialog.pathField()->text(), path(c.file));
        const int reads = read.count();
        dialog.button(ImportDialog::ImportFile)->click();
        ASSERT_TRUE(DialogFixture::waitFor([&] { return read.count() == reads + 1; }));
        EXPECT_EQ(listed(dialog), c.hosts);
    }
    choose(dialog, kNetscape);
    // Still the path of the last profile row: a source without a profile does not clear or replace
    // what is in the field.
    EXPECT_EQ(dialog.pathField()->text(), path(chromiumRoot() / "Default/Bookmarks"));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

// The headings are passed over by the keys, as by the mouse: the choice moves from one source to
// the next, never onto a heading.
TEST_F(BrowserImportTest, TheKeysPassOverTheHeadings) {
    makeChromium();
    ImportDialog dialog(*f.app, nullptr);
    dialog.show();
    QComboBox* list = dialog.sourceList();
    ASSERT_EQ(list->itemText(0), "Browsers on this computer");
    ASSERT_EQ(list->currentIndex(), 1);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex(), 1) << "nothing to choose above the first profile";
    // One key press crosses the line and the Other sources heading and lands on the first row
    // behind them.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentText(), "Other HTML (any HTML page)");
    // From the last browser not found down to the first of the older programs.
    list->setCurrentIndex(list->findText("Vivaldi (no profile found; browse for its file)"));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentText(), "Connexion Collection 1.x");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentText(), "Vivaldi (no profile found; browse for its file)");
    // Home would lead to index 0 in a plain list. That row is a heading, so the choice stops at 1.
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_TRUE(dialog.currentSource().has_value());
}

// A native and a snap Firefox may both have a "default-release": the rows say where each is.
TEST_F(BrowserImportTest, TwoProfilesOfOneNameSayWhereTheyAre) {
    for (const char* root : {".mozilla/firefox", "snap/firefox/common/.mozilla/firefox"}) {
        // The content is no database, and the row appears all the same: the dialog does not need
        // to open the file to list the profile.
        browserfixtures::writeText(home / root / "p.default-release/places.sqlite", "x");
        browserfixtures::writeText(home / root / "profiles.ini",
                                   "[Profile0]\nName=default-release\nIsRelative=1\n"
                                   "Path=p.default-release\nDefault=1\n");
    }
    ImportDialog dialog(*f.app, nullptr);
    // The directory is added because the names clash; default-esr and default in the test above
    // show without it. The home directory is shortened to ~.
    EXPECT_EQ(rows(dialog).mid(1, 2),
              (QStringList{"Firefox \u2014 default-release (~/.mozilla/firefox/p.default-release)",
                           "Firefox \u2014 default-release "
                           "(~/snap/firefox/common/.mozilla/firefox/p.default-release)"}));
}

TEST_F(BrowserImportTest, BrowsingFromAProfileStartsAtItsFileThenAtTheFileChosen) {
    const auto root = home / ".config/BraveSoftware/Brave-Browser";
    browserfixtures::writeText(root / "Default/Bookmarks", "{}");
    browserfixtures::writeText(root / "Profile 3/Bookmarks", "{}");
    ImportDialog dialog(*f.app, nullptr);
    EXPECT_EQ(rows(dialog).mid(0, 3),
              (QStringList{"Browsers on this computer", "Brave \u2014 Default",
                           "Brave \u2014 Profile 3"}));
    // Row 0 is the heading and row 1 Default, so this is Profile 3. A profile other than the first
    // shows that browsing follows the chosen row.
    dialog.sourceList()->setCurrentIndex(2);
    EXPECT_EQ(dialog.pathField()->text(), path(root / "Profile 3/Bookmarks"));
    f.prompter.files = {"/backup/Bookmarks", QString()};
    dialog.button(ImportDialog::Browse)->click();
    EXPECT_EQ(dialog.pathField()->text(), "/backup/Bookmarks");
    dialog.button(ImportDialog::Browse)->click();
    // The profile's own file is offered first, then the file picked in its place, so the choice of
    // a profile does not hide a later choice by hand.
    EXPECT_EQ(f.prompter.starts,
              (QStringList{path(root / "Profile 3/Bookmarks"), "/backup/Bookmarks"}));
}

TEST_F(BrowserImportTest, ABrowserNotFoundLeavesThePath) {
    ImportDialog dialog(*f.app, nullptr);
    // Set before the source is chosen, so that a row which filled in or cleared the field would be
    // noticed.
    dialog.pathField()->setText(QStringLiteral("/somewhere/Bookmarks"));
    choose(dialog, kImportSourceCount - 1); // the table's last row
    EXPECT_EQ(dialog.sourceList()->currentText(),
              "Vivaldi (no profile found; browse for its file)");
    EXPECT_EQ(dialog.pathField()->text(), QStringLiteral("/somewhere/Bookmarks"));
}

TEST_F(BrowserImportTest, AFileThatCannotBeReadIsExplainedAndAddsNothing) {
    // Valid JSON, but with an array under "roots". That counts as having no "roots", so the
    // message tells more than that parsing failed.
    browserfixtures::writeText(home / "Bookmarks", "{\"roots\": [] }");
    browserfixtures::writeText(home / "places.sqlite", "not a database");
    struct Case {
        std::size_t source;
        std::filesystem::path file;
        QString reason;
    };
    const Case cases[] = {
        {kChromiumSource, home / "Bookmarks", QStringLiteral("no \"roots\"")},
        {kFirefoxSource, home / "places.sqlite", QStringLiteral("is not an SQLite database")},
        {kChromiumSource, home / "missing", QStringLiteral("is no file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        // The prompter is shared by the cases, so its messages are cleared to let the count of 1
        // below mean this case.
        f.prompter.asked.clear();
        ImportDialog dialog(*f.app, nullptr);
        // A failed read has to emit fileRead too, since readFile waits for it; the message has
        // been given by the time the wait is over.
        readFile(dialog, c.source, path(c.file));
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
    // The same kind of missing file as in the third case above, so the difference lies in the
    // source alone: browser sources explain a failure, this one just lists nothing.
    readFile(dialog, kNetscape, path(home / "missing"));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

} // namespace
