/*
 * Drives the main window through its actions, buttons and close requests, and checks what comes
 * out: columns, row order, texts, prompts and the files left in the fixture's directory. A
 * WindowFixture supplies the application state, a window built on it and a prompter that records
 * what was asked. Rows appear once start() has loaded the hosts file, so tests that need them call
 * it first. Settings shape a window while it is built; tests of startup settings therefore change
 * f.app->settings and then build a second MainWindow on the same state. Saves and run reports
 * cross threads, so those tests wait for the result before they check it.
 */
#include "hosts/hosttable.h"
#include "mainwin/hosttablemodel.h"
#include "mainwin/style.h"
#include "resources/strings.h"
#include "support/windowfixture.h"
#include "verify/runreport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Walks the header by visual position and maps each position to its logical column, so the result
// is the order on screen. Going by logical index would miss a column that had moved.
QStringList shownColumns(MainWindow& w) {
    QStringList headings;
    QHeaderView* header = w.hostList()->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            headings << w.model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return headings;
}

// Reads column 0 of the window's own model in row order, so a sort or a refill shows up here
// directly.
QStringList rowNames(MainWindow& w) {
    QStringList names;
    for (int row = 0; row < w.model()->rowCount(); ++row)
        names << w.model()->index(row, 0).data().toString();
    return names;
}

// start() is not called: these are the values a window has before the hosts file is loaded.
TEST(MainWindow, IsBuiltFromItsParts) {
    WindowFixture f;
    MainWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Hostkite");
    ASSERT_NE(f.action("verifyAllAction"), nullptr);
    EXPECT_EQ(w.quickAddField()->maxLength(), 1024);
    EXPECT_EQ(w.quickAddButton()->text(), "Add!");
    // isHidden() rather than isVisible(): the window is not shown here, so isVisible() would be
    // false for every child, whatever its own state.
    EXPECT_TRUE(w.progressPanel()->isHidden());
    EXPECT_EQ(w.hostList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Sorting goes through the Sort By actions, so a click on a heading must not make the view
    // sort by itself.
    EXPECT_FALSE(w.hostList()->isSortingEnabled());
    EXPECT_EQ(shownColumns(w), (QStringList{"Host", "Status", "Address", "Aliases", "Comments"}));

    // Toolbar: texts, fly-over texts, none on the two verify buttons, one width for all.
    const QList<QPair<const char*, QString>> buttons = {
        {"addEntryButtonAction", "Add Entry"},
        {"changeEntryButtonAction", "Change Entry"},
        {"removeSelectedButtonAction", "Remove Selected"},
        {"verifySelectedButtonAction", "Verify Selected"},
        {"verifyAllButtonAction", "Verify All"}};
    // A separator becomes "-", so the place of the gap is checked along with the order of the
    // buttons.
    QStringList shownOnToolbar;
    for (QAction* action : w.toolbar()->actions())
        shownOnToolbar << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(shownOnToolbar, (QStringList{"Add Entry", "Change Entry", "Remove Selected", "-",
                                           "Verify Selected", "Verify All"}));
    int width = 0;
    // The first button's minimum width becomes the measure for the others; 0 means that none has
    // been taken yet.
    for (const auto& [name, caption] : buttons) {
        QAction* action = f.action(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), caption);
        QWidget* button = w.toolbar()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << name;
        if (width == 0)
            width = button->minimumWidth();
        EXPECT_EQ(button->minimumWidth(), width) << name;
    }
    EXPECT_EQ(w.toolbar()->iconSize(), QSize(40, 40));
}

// The fixture's own window was built before these settings changed, so the checks look at w. That
// is also why actionOf() is told which window to search.
TEST(MainWindow, ShapesItselfFromTheSettings) {
    WindowFixture f;
    f.app->settings.showStatus = false;
    f.app->settings.showAddress = false;
    f.app->settings.showToolbar = false;
    f.app->settings.buttonView = ButtonView::TextOnly;
    MainWindow w(*f.app);
    EXPECT_EQ(shownColumns(w), (QStringList{"Host", "Aliases", "Comments"}));
    EXPECT_FALSE(WindowFixture::actionOf(w, "showStatusAction")->isChecked());
    EXPECT_TRUE(WindowFixture::actionOf(w, "showAliasesAction")->isChecked());
    EXPECT_FALSE(WindowFixture::actionOf(w, "showToolbarAction")->isChecked());
    EXPECT_TRUE(w.toolbar()->isHidden());
    // Switching the toolbar off must leave the quick add bar alone; the two are separate.
    EXPECT_FALSE(w.quickAddBar()->isHidden());
    EXPECT_TRUE(WindowFixture::actionOf(w, "textOnlyAction")->isChecked());
    EXPECT_FALSE(WindowFixture::actionOf(w, "textAndIconsAction")->isChecked());
    EXPECT_EQ(w.toolbar()->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

// A column that comes back takes its fixed place, not the end of the row. After the first three
// triggers just Host and Comments remain, so Aliases returns between them, and Address then goes
// in front of Aliases.
TEST(MainWindow, ColumnsKeepTheirFixedOrderWhateverIsShownWhen) {
    WindowFixture f;
    MainWindow& w = *f.window;
    f.trigger("showStatusAction");  // hide Status
    f.trigger("showAddressAction"); // hide Address
    f.trigger("showAliasesAction"); // hide Aliases
    f.trigger("showAliasesAction"); // show Aliases: right after Host
    EXPECT_EQ(shownColumns(w), (QStringList{"Host", "Aliases", "Comments"}));
    f.trigger("showAddressAction"); // show Address: before Aliases
    EXPECT_EQ(shownColumns(w), (QStringList{"Host", "Address", "Aliases", "Comments"}));
    f.trigger("showStatusAction");
    EXPECT_EQ(shownColumns(w), (QStringList{"Host", "Status", "Address", "Aliases", "Comments"}));
    // After being switched off and on again, the setting and the check mark must agree with the
    // column.
    EXPECT_TRUE(f.app->settings.showAddress);
    EXPECT_TRUE(f.action("showAddressAction")->isChecked());
}

TEST(MainWindow, StartupLoadsTheFileAndPutsTheCursorOnTheFirstRowWithoutSelectingIt) {
    // The comment line must give no row, and the alias a1 must not show up as a name: two entries,
    // two rows.
    WindowFixture f("# head\n192.0.2.1 alpha.test a1\n192.0.2.2 beta.test\n");
    // Attached before start(), so that the tester sees the model change while the file is loaded.
    // In Warning mode a broken model rule is logged and the test goes on.
    QAbstractItemModelTester tester(f.window->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    f.start();
    EXPECT_EQ(rowNames(*f.window), (QStringList{"alpha.test", "beta.test"}));
    // Qt keeps the current index apart from the selection: row 0 has the cursor while the
    // selection count stays 0.
    EXPECT_EQ(f.window->hostList()->currentIndex().row(), 0);
    EXPECT_EQ(f.window->selectionCount(), 0);
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

// The parameter goes to the fixture as its second argument; tests that pass "1" there start
// normally.
class ResolverCheck : public testing::TestWithParam<std::string> {};

TEST_P(ResolverCheck, RefusesAnythingButExactlyOne) {
    const std::string original = "192.0.2.1    alpha.test\n";
    WindowFixture f(original, GetParam());
    // Shown before start(), or the later check that the window is not visible would prove nothing.
    f.window->show();
    f.start();
    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_EQ(f.prompter.asked[0], text(Text::useHostsFirst));
    EXPECT_EQ(f.prompter.owners[0], f.window) << "the box is centred on the window";
    EXPECT_FALSE(f.window->isVisible()) << "the close request closed the window";
    // Compared byte for byte, including the run of four spaces, so even a rewrite that only
    // changed the spacing would be noticed.
    EXPECT_EQ(f.dir.read("hosts"), original) << "the file is read but not written";
    // This way of closing must not save the settings either, unlike the close button.
    EXPECT_FALSE(std::filesystem::exists(f.dir / "hostkite.ini"));
}

// Near misses as well as plain wrong values: "1 " and " 1" show that the value is not trimmed,
// "yes" that another word for true does not count, and "" that an empty value is refused too.
INSTANTIATE_TEST_SUITE_P(Values, ResolverCheck, testing::Values("", "0", "1 ", " 1", "yes"));

TEST(MainWindow, SortsTheListAndTheTable) {
    WindowFixture f("9.1.1.1 gamma\n10.0.0.1 alpha\n192.168.0.1 Beta\n192.0.2.9 removed\n");
    f.start();
    MainWindow& w = *f.window;
    // A removed entry stays in the table and leaves the list only when the list is refilled, so
    // three names remain from four entries.
    f.app->table.at(3)->setRemoved(true);
    w.refillHostList();
    f.trigger("sortByNameAction");
    // Capitals sort before small letters: "Beta" comes ahead of "alpha".
    EXPECT_EQ(rowNames(w), (QStringList{"Beta", "alpha", "gamma"}));
    f.trigger("sortByAddressAction");
    EXPECT_EQ(rowNames(w), (QStringList{"alpha", "Beta", "gamma"}));
    std::vector<std::string> tableOrder;
    for (const auto& e : f.app->table)
        tableOrder.push_back(e->address());
    EXPECT_EQ(tableOrder,
              (std::vector<std::string>{"10.0.0.1", "192.0.2.9", "192.168.0.1", "9.1.1.1"}))
        << "removed entries are sorted with the rest";
}

// The file has b before a, and both keep their state, so a coming first can only be the work of
// the second key, the name.
TEST(MainWindow, SortsByStatusHighestStateFirstThenByName) {
    WindowFixture f("192.0.2.1 b\n192.0.2.2 a\n192.0.2.3 invalid-host\n192.0.2.4 "
                    "invalid-address\n192.0.2.5 unresolved\n");
    f.start();
    auto& t = f.app->table;
    t.at(2)->setState(HostState::InvalidHost);
    t.at(3)->setState(HostState::InvalidAddress);
    t.at(4)->setState(HostState::Unresolved);
    // Row 0 is "b" at this point. The sort moves it to row 4, so a selection that stuck to the row
    // number would end up on "unresolved".
    f.window->hostList()->selectionModel()->select(f.window->hostList()->model()->index(0, 0),
                                                   QItemSelectionModel::Select |
                                                       QItemSelectionModel::Rows);
    f.trigger("sortByStatusAction");
    EXPECT_EQ(rowNames(*f.window),
              (QStringList{"unresolved", "invalid-address", "invalid-host", "a", "b"}));
    // The selection follows its entry.
    ASSERT_EQ(f.window->selectedEntries().size(), 1u);
    EXPECT_EQ(f.window->selectedEntries()[0]->hostName(), "b");
}

// A run changes entries on its own thread and reports them; the list shows each change once
// the report arrives, row by row, without being filled again.
TEST(MainWindow, ShowsChangesOfEntriesAsARunReportsThemFromAnotherThread) {
    WindowFixture f("192.0.2.1 alpha.test\n192.0.2.2 beta.test\n");
    f.start();
    // The spies start after the load, so they count just what the report causes.
    QSignalSpy changed(f.window->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(f.window->model(), &QAbstractItemModel::modelReset);
    HostEntry* beta = f.app->table.at(1);
    RunReporter& reporter = f.window->runReporter();
    // Plays the part of a run: it notes the texts and state before the change, alters the entry,
    // notes them again and emits the result. join() ends the thread before the test reads the
    // entry, so the two never touch it at once.
    std::thread([beta, &reporter] {
        EntryResult result;
        result.entry = beta;
        result.outcome = LookupOutcome::NewAddress;
        result.before = beta->texts();
        result.stateBefore = beta->state();
        beta->setStatusText("OK");
        beta->setAddress("192.0.2.99");
        result.texts = beta->texts();
        result.state = beta->state();
        result.found = "192.0.2.99";
        result.taken = true;
        Q_EMIT reporter.entryResults({result});
    }).join();
    ASSERT_TRUE(WindowFixture::waitFor([&] { return changed.count() > 0; }));
    // The two arguments are the top left and bottom right of the changed area. Row 1 in both means
    // that only beta's row is refreshed.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    // A reset would make the view drop its selection and current row, so a single changed entry
    // must not cause one.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(f.window->model()->index(1, HostTableModel::AddressColumn).data().toString(),
              "192.0.2.99");
}

// The counterpart of the close button's test: leaving through exitAction closes the window too,
// but no settings file may appear.
TEST(MainWindow, ExitClosesWithoutTheCloseTimeSaving) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.window->show();
    f.start();
    f.trigger("exitAction");
    WindowFixture::process();
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(f.dir / "hostkite.ini"));
}

TEST(MainWindow, TheCloseButtonSavesTheSettingsAndKeepsRunLock) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.window->show();
    f.start();
    // The window starts with Comments shown, so the false read back below must come from this
    // change having been saved.
    f.trigger("showCommentsAction"); // hide Comments
    f.window->close();
    EXPECT_TRUE(std::filesystem::exists(f.dir / "hostkite.ini"));
    Settings saved;
    ASSERT_TRUE(loadSettings(saved, f.dir / "hostkite.ini"));
    EXPECT_FALSE(saved.showComments);
    EXPECT_EQ(f.dir.read("hosts"), "192.0.2.1 alpha.test\n") << "no run: nothing written";
    // Starts as true, so that false can only come from a failed tryLock(). The attempt is made on
    // another thread, as the thread that closed the window is the one holding the lock.
    bool taken = true;
    std::thread([&] { taken = f.app->table.runLock.tryLock(); }).join();
    EXPECT_FALSE(taken) << "runLock stays held until the process ends";
}

TEST(MainWindow, TheCloseButtonDuringARunWritesTheHostsFileAtOnce) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.window->show();
    f.start();
    // The thread ends without unlocking, so close() finds the lock taken, just as it would with a
    // run under way.
    std::thread([&] { f.app->table.runLock.tryLock(); }).join(); // a run holds it
    // Changes the entry in memory only; the new name can reach the file only if close() writes it.
    f.app->table.at(0)->setHostName("changed.test");
    f.window->close();
    // There is no waiting here: the file must be written by the time close() returns.
    EXPECT_NE(f.dir.read("hosts").find("changed.test"), std::string::npos);
}

TEST(MainWindow, EveryMirrorThatFailedIsInTheStatusLine) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    // A directory named "hosts" stands where the mirror's file would go, so opening it for writing
    // fails, whoever runs the test.
    for (const char* mirror : {"first", "second"})
        std::filesystem::create_directories(f.dir / mirror / "hosts"); // no file can go there
    // The good mirror stands between the two bad ones, so the first failure must not stop the
    // rest. A mirror that is a directory gets a "hosts" file inside it, while "good", which does
    // not exist yet, is written as the file itself.
    f.app->mirrors = {(f.dir / "first").string(), (f.dir / "good").string(),
                      (f.dir / "second").string()};
    f.start();
    f.app->table.at(0)->setHostName("changed.test");
    f.window->saveHosts();
    // The write ends on another thread, so the test waits for the message that sums it up before
    // reading its details.
    ASSERT_TRUE(WindowFixture::waitFor(
        [&] { return f.window->statusLine()->text().startsWith(QStringLiteral("Hosts file")); }));
    const QString line = f.window->statusLine()->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Hosts file saved; 2 mirror(s) could not be "
                                               "updated: cannot write ")))
        << line.toStdString();
    for (const char* mirror : {"first", "second"})
        EXPECT_TRUE(line.contains(QString::fromStdString((f.dir / mirror / "hosts").string())))
            << line.toStdString();
    EXPECT_NE(f.dir.read("good").find("changed.test"), std::string::npos);
}

TEST(MainWindow, AFailedWriteIsShownOnceAndInTheStatusLine) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.start();
    std::filesystem::remove(f.dir / "hosts");
    std::filesystem::create_directory(f.dir / "hosts"); // cannot be written as a file
    f.window->saveHosts();
    // The second save fails in the same way, but the box must not come up again: one question for
    // two failures.
    f.window->saveHosts();
    // The writes run on the writer's thread; their results come back as events.
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.app->hostsWriteFailed; }));
    // Handles events still pending, so that a second box would have its chance to appear before
    // the count is taken.
    WindowFixture::process();
    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_TRUE(f.window->statusLine()->text().contains((f.dir / "hosts").c_str()))
        << f.window->statusLine()->text().toStdString();
    EXPECT_TRUE(f.app->hostsWriteFailed);
    // A directory in the file's place: root's rights would not help.
    const QString& advice = f.prompter.asked[0];
    EXPECT_TRUE(advice.contains((f.dir / "hosts").c_str())) << advice.toStdString();
    EXPECT_FALSE(advice.contains(QStringLiteral("sudo"))) << advice.toStdString();
}

// Root's rights are the way out only where rights were missing, for a user who is not root;
// then the command opens this window's file (never /etc opened to a user, never the system's
// file instead).
TEST(MainWindow, AWriteFailureOffersRootsRightsOnlyWhereTheyWouldHelp) {
    // The space in the path makes quoting necessary: without the quotes a shell would split the
    // command after "/srv/my".
    const std::filesystem::path etc = "/srv/my etc";
    struct Case {
        const char* name;
        // Built from an errno value, as the advice depends on the kind of failure and not only on
        // its message.
        Result failure;
        bool asRoot;
        bool offersSudo;
    };
    // Only EACCES for an ordinary user earns the sudo command. A read-only file system or a full
    // disk would stop root as well, and root already has the rights.
    const Case cases[] = {
        {"no permission", Result::fromErrno(EACCES, "write", etc / "hosts"), false, true},
        {"no permission, as root", Result::fromErrno(EACCES, "write", etc / "hosts"), true, false},
        {"read-only file system", Result::fromErrno(EROFS, "write", etc / "hosts"), false, false},
        {"disk full", Result::fromErrno(ENOSPC, "write", etc / "hosts"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString advice = MainWindow::writeFailureAdvice(c.failure, etc, c.asRoot);
        EXPECT_TRUE(advice.contains(QString::fromStdString(c.failure.message)))
            << advice.toStdString();
        // Comparing with the flag checks both directions: the command must be there where it helps
        // and absent where it does not.
        EXPECT_EQ(advice.contains(QStringLiteral(
                      "sudo env ETC='/srv/my etc' USE_HOSTS_FIRST=1 hostkite-launch")),
                  c.offersSudo)
            << advice.toStdString();
        // The word "copy" must come and go together with the command.
        EXPECT_EQ(advice.contains(QStringLiteral("copy")), c.offersSudo) << advice.toStdString();
        EXPECT_FALSE(advice.contains(QStringLiteral("ETC=/etc "))) << advice.toStdString();
        EXPECT_FALSE(advice.contains(QStringLiteral("chmod"))) << advice.toStdString();
    }
}

TEST(MainWindow, PopupMenuOpensOnlyOverARow) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.window->resize(600, 400);
    f.window->show();
    f.start();
    QTreeView* list = f.window->hostList();
    // Ten pixels in and five above the bottom edge: with a single row in a window 400 high this
    // lies below it, which the next line confirms.
    const QPoint empty(10, list->viewport()->height() - 5);
    ASSERT_FALSE(list->indexAt(empty).isValid());
    bool opened = false;
    // Set before the signal is emitted, because an open menu runs its own event loop and the emit
    // does not return until it closes. With no menu open the timer finds no popup, and opened
    // stays false.
    QTimer::singleShot(100, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = true;
            menu->close();
        }
    });
    Q_EMIT list->customContextMenuRequested(empty);
    WindowFixture::process();
    EXPECT_FALSE(opened);

    QTimer::singleShot(100, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QStringList texts;
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text().remove(u'&'));
            // Becomes true only for exactly these items in this order, so a wrong menu fails the
            // test as well as a missing one.
            opened = texts == QStringList{"Add", "Change", "Remove", "-", "Verify Address"};
            EXPECT_TRUE(opened) << texts.join(u'|').toStdString();
            menu->close();
        }
    });
    // The signal carries viewport coordinates, which is what visualRect() gives. The result can be
    // checked straight afterwards, since the menu has closed by then.
    Q_EMIT list->customContextMenuRequested(list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(opened);
}

} // namespace

namespace {

TEST(MainWindow, SaysAtStartWhenTheHostsFileCannotBeWritten) {
    // With a directory that does not exist the file cannot be written. start() must say so by
    // itself, before any save is tried.
    WindowFixture f({}, "1", "no-such-directory");
    f.start();
    EXPECT_TRUE(f.window->statusLine()->text().startsWith("Read-only: cannot write"))
        << f.window->statusLine()->text().toStdString();
}

TEST(MainWindow, FlyOverTextsWakeUpAfterATenthOfASecond) {
    // The style is asked for through QApplication, so it applies to the whole application and not
    // to one window. The delay is in milliseconds: 100 is a tenth of a second.
    installHostkiteStyle();
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
}

TEST(MainWindow, SaysNothingWhenTheHostsFileCanBeWritten) {
    WindowFixture f("192.0.2.1 a.test\n");
    f.start();
    EXPECT_TRUE(f.window->statusLine()->text().isEmpty());
}

} // namespace

namespace {

// The list takes the desktop's colours unless the user chose some, and keeps the desktop's
// out of the profile.
struct ColourCase {
    // Also used as the last part of the test's name.
    const char* name;
    // Black on white stands for no choice: the "Desktop" case starts with it and expects the
    // palette's colours on screen.
    RgbColor fore, back; // the settings at start
    QColor shownText, shownBase;
    // What the settings file must hold after closing. In the "Desktop" case this is still black on
    // white, although the list showed 220 on 30.
    RgbColor savedFore, savedBack;
};

class ListColours : public testing::TestWithParam<ColourCase> {};

TEST_P(ListColours, FollowTheDesktopUnlessChosen) {
    const ColourCase& c = GetParam();
    // The palette belongs to the whole application, so the old one is kept and put back at the end
    // for the tests that follow.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    QApplication::setPalette(dark);
    {
        // The inner block destroys the window and the fixture before the old palette is restored,
        // so they see only the dark one.
        WindowFixture f("192.0.2.1 a.test\n");
        f.app->settings.foreColor = c.fore;
        f.app->settings.backColor = c.back;
        MainWindow w(*f.app);
        EXPECT_EQ(w.hostList()->palette().color(QPalette::Text), c.shownText);
        EXPECT_EQ(w.hostList()->palette().color(QPalette::Base), c.shownBase);
        w.show();
        // Closing is what writes the settings, so the file read next holds what this window saved.
        w.close();
        Settings saved;
        ASSERT_TRUE(loadSettings(saved, f.dir / "hostkite.ini"));
        EXPECT_EQ(saved.foreColor, c.savedFore);
        EXPECT_EQ(saved.backColor, c.savedBack);
    }
    QApplication::setPalette(before);
}

// "Desktop" must follow the dark palette, 220 on 30. "Chosen" must keep its dark blue on pale
// yellow against that same palette, both on screen and in the file.
INSTANTIATE_TEST_SUITE_P(Themes, ListColours,
                         testing::Values(ColourCase{"Desktop",
                                                    {0, 0, 0},
                                                    {255, 255, 255},
                                                    QColor(220, 220, 220),
                                                    QColor(30, 30, 30),
                                                    {0, 0, 0},
                                                    {255, 255, 255}},
                                         ColourCase{"Chosen",
                                                    {0, 0, 128},
                                                    {255, 255, 224},
                                                    QColor(0, 0, 128),
                                                    QColor(255, 255, 224),
                                                    {0, 0, 128},
                                                    {255, 255, 224}}),
                         [](const testing::TestParamInfo<ColourCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique within the suite.
                             return std::string(info.param.name);
                         });

// Before start() the title is just "Hostkite"; the path joins it once the file is loaded, and the
// read-only mark goes at the very end.
TEST(MainWindow, TheTitleNamesTheFileAndSaysWhenItIsReadOnly) {
    WindowFixture writable("192.0.2.1 a.test\n");
    writable.start();
    EXPECT_EQ(writable.window->windowTitle(),
              QStringLiteral("Hostkite \u2014 %1").arg((writable.dir / "hosts").c_str()));

    WindowFixture readOnly({}, "1", "no-such-directory");
    readOnly.start();
    EXPECT_TRUE(readOnly.window->windowTitle().endsWith(" (read-only)"))
        << readOnly.window->windowTitle().toStdString();
}

} // namespace
