/*
 * Drives the main window through verification runs, quick adds, removals and Save As, then checks
 * the widgets, the host table and the HOSTS file on disk. Each test builds a window fixture on a
 * given file text and starts it, with DNS records added first where a name is to resolve, and the
 * prompter's answers set before the command that asks. Runs report from a worker thread, so tests
 * poll with waitFor until an outcome holds and call process() to deliver what is still queued. Two
 * tests hold the table's run lock from another thread to stand in for a run in progress.
 */
#include "dialogs/verifyreviewdialog.h"
#include "hosts/hosttable.h"
#include "mainwin/hosttablemodel.h"
#include "mainwin/runs.h"
#include "resources/strings.h"
#include "support/windowfixture.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The menu items a run greys out: Import, Sort By, Add, Remove, Verify, Verify All.
constexpr const char* kRunActions[] = {"importAction",         "sortByMenuAction",
                                       "addEntryAction",       "removeEntryAction",
                                       "verifySelectedAction", "verifyAllAction"};

// Calls back when a widget is shown (in its window, which tests need not show).
class ShowWatch final : public QObject {
public:
    // The callback runs inside the show itself. It usually captures a test's locals by reference,
    // so declare the watch after them: it is then destroyed first, which also removes the filter.
    ShowWatch(QWidget* widget, std::function<void()> shown)
        : m_shown(std::move(shown)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // ShowToParent is sent even while the parents are hidden; a plain Show event would wait
        // for the window to be visible.
        if (event->type() == QEvent::ShowToParent)
            m_shown();
        // False passes the event on; true would swallow it before the widget sees it.
        return false;
    }

private:
    std::function<void()> m_shown;
};

// A whole run from a worker thread, seen from the window: every request arrives, in order, and
// the run ends with its review instead of a message; the HOSTS file is not changed by it.
TEST(RunBridge, AVerifyAllRunDrivesTheWindowAndEndsWithTheReview) {
    // One entry for each outcome: DNS has another address, DNS has no record, and a private
    // address that is not asked about.
    const std::string hosts =
        "192.0.2.1 moved.test\n192.0.2.2 gone.test\n192.168.1.1 private.test\n";
    WindowFixture f(hosts);
    f.dns.add("moved.test", "198.51.100.7");
    f.start();
    MainWindow& w = *f.window;
    bool progressSeen = false, menusGreyedSeen = false;
    // The panel is hidden again when the run ends, so its state has to be caught at the moment it
    // shows. This also fixes an order: the menus must be grey before the panel appears.
    ShowWatch watch(w.progressPanel(), [&] {
        progressSeen = true;
        menusGreyedSeen = !f.action("verifyAllAction")->isEnabled();
    });

    startRun(w, VerifyMode::All);
    ASSERT_TRUE(WindowFixture::waitFor([&] { return w.review() != nullptr; }));
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.action("verifyAllAction")->isEnabled(); }));
    WindowFixture::process();

    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(menusGreyedSeen);
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    EXPECT_EQ(w.review()->findings().newAddresses.size(), 1u);
    EXPECT_EQ(w.review()->findings().unknown.size(), 1u);
    // The bar counts entries, not names asked: the private one is passed over but still makes the
    // third step.
    EXPECT_EQ(w.progressBar()->maximum(), 3);
    EXPECT_EQ(w.progressBar()->value(), 3);
    EXPECT_TRUE(w.progressPanel()->isHidden());
    EXPECT_FALSE(w.statusLine()->isHidden());
    EXPECT_TRUE(w.quickAddButton()->isEnabled());
    for (const char* name : kRunActions)
        EXPECT_TRUE(f.action(name)->isEnabled()) << name;
    EXPECT_EQ(w.model()->index(1, HostTableModel::StatusColumn).data().toString(), "Invalid Host");
    // Closing the review without Apply must leave the file byte for byte as it was, although a new
    // address for moved.test was found.
    w.review()->reject();
    WindowFixture::process();
    EXPECT_EQ(f.dir.read("hosts"), hosts);
    EXPECT_TRUE(f.runLockFree());
}

// Started from the menu, a run counts its entries on the bar, can be stopped, and sums up.
TEST(RunBridge, VerifyAllShowsItsCountAndSumsUp) {
    WindowFixture f("192.0.2.1 moved.test\n192.0.2.2 gone.test\n192.168.1.1 private.test\n");
    f.dns.add("moved.test", "198.51.100.7");
    f.start();
    MainWindow& w = *f.window;
    QString format;
    bool shown = false;
    ShowWatch watch(w.progressPanel(), [&] {
        shown = true;
        format = w.progressBar()->format();
        // Stop is clicked from within the panel's show, the earliest moment a user could reach it.
        w.stopButton()->click();
    });
    f.trigger("verifyAllAction");
    // However far the run got before Stop, it ends as usual.
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        // Before the run begins the action is enabled and the panel hidden, so without the shown
        // flag this wait would succeed at once.
        return shown && f.action("verifyAllAction")->isEnabled() && w.progressPanel()->isHidden();
    }));
    EXPECT_EQ(format, "%v of %m");
    EXPECT_EQ(w.progressBar()->maximum(), 3);
    EXPECT_TRUE(w.runControl().stop) << "Stop reached the run";
    EXPECT_FALSE(w.stopButton()->isEnabled());
    const QRegularExpression summary(
        QStringLiteral("^(Stopped|Done Verifying): [0-2] names? asked, 0 addresses changed"));
    EXPECT_TRUE(summary.match(w.statusLine()->text()).hasMatch())
        << w.statusLine()->text().toStdString();
}

TEST(RunBridge, ASecondRunWhileOneIsGoingOnlyBeeps) {
    WindowFixture f("192.0.2.1 a.test\n");
    f.start();
    // The join guarantees the lock is taken before the action is triggered, and it stays held
    // after the thread has ended.
    std::thread([&] { f.app->table.runLock.tryLock(); }).join(); // a run holds it
    f.trigger("verifyAllAction");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.beeps > 0; }));
    // Lets a second beep or a late message arrive, so that the exact count below means something.
    WindowFixture::process();
    EXPECT_EQ(f.beeps, 1);
    EXPECT_TRUE(f.window->statusLine()->text().isEmpty());
    EXPECT_EQ(f.dns.forwardCalls, 0);
}

TEST(RunBridge, QuickAddVerifiesTheNewHostAndWritesTheFile) {
    WindowFixture f("192.0.2.1 a.test\n");
    f.dns.add("new.test", "198.51.100.9");
    f.start();
    MainWindow& w = *f.window;
    w.quickAddField()->setText(QStringLiteral("HTTP://new.test:8080/path"));
    f.window->quickAddButton()->click();
    // Read before events are processed: the run that follows is queued, and its own messages come
    // later.
    EXPECT_EQ(w.statusLine()->text(), "Host added.");
    EXPECT_TRUE(w.quickAddField()->text().isEmpty());
    ASSERT_TRUE(WindowFixture::waitFor(
        [&] { return f.dir.read("hosts").find("new.test") != std::string::npos; }));
    // Compared as soon as the name turns up in the file, so the new line is expected to carry its
    // address already. The old line keeps its space; the new one is written with a tab.
    EXPECT_EQ(f.dir.read("hosts"), "192.0.2.1 a.test\n"
                                   "198.51.100.9\tnew.test\n");
    EXPECT_EQ(w.model()->index(1, 0).data().toString(), "new.test");
}

// Three outcomes: the host is added, refused with a message as a duplicate, or, for empty input,
// ignored without a word.
struct QuickAddCase {
    const char* typed;
    const char* added; // nullptr: nothing is added
    bool duplicateMessage;
};

class QuickAdd : public testing::TestWithParam<QuickAddCase> {};

TEST_P(QuickAdd, TakesTheHostOfAUrlAndRefusesDuplicates) {
    const auto& c = GetParam();
    WindowFixture f("192.0.2.1 a.test\n");
    f.start();
    MainWindow& w = *f.window;
    w.quickAddField()->setText(QString::fromUtf8(c.typed));
    f.window->quickAddButton()->click();
    EXPECT_EQ(f.prompter.asked,
              c.duplicateMessage ? QStringList{text(Text::hostExists)} : QStringList{});
    if (c.added) {
        ASSERT_EQ(f.app->table.size(), 2u);
        const HostEntry* added = f.app->table.at(1); // after the file's last line
        EXPECT_EQ(added->hostName(), c.added);
        // No events have been processed since the click, so the queued run cannot have given the
        // entry an address yet.
        EXPECT_EQ(added->state(), HostState::Unresolved);
        EXPECT_EQ(added->statusText(), "Unresolved");
    } else {
        EXPECT_EQ(f.app->table.size(), 1u);
        // Refused text stays in the field as typed, whereas a successful add clears it.
        EXPECT_EQ(w.quickAddField()->text(), QString::fromUtf8(c.typed));
    }
    EXPECT_TRUE(w.quickAddButton()->isEnabled());
    EXPECT_FALSE(w.quickAddField()->isReadOnly());
}

INSTANTIATE_TEST_SUITE_P(Table, QuickAdd,
                         testing::Values(QuickAddCase{"b.test", "b.test", false},
                                         QuickAddCase{" b.test", " b.test", false},
                                         QuickAddCase{"hTtP://b.test/x", "b.test", false},
                                         QuickAddCase{"https://b.test/x", "b.test", false},
                                         QuickAddCase{"FTP://user:pw@b.test:21/", "b.test", false},
                                         QuickAddCase{"gopher://b.test:70/1", "b.test", false},
                                         QuickAddCase{"B.Test", "B.Test", false},
                                         QuickAddCase{"a.test", nullptr, true},
                                         QuickAddCase{"A.TEST", nullptr, true},
                                         QuickAddCase{"http://a.test/", nullptr, true},
                                         QuickAddCase{"http://A.Test/x@y", nullptr, true},
                                         QuickAddCase{"http://jo:pw@a.test/", nullptr, true},
                                         QuickAddCase{"", nullptr, false}));

TEST(RemoveCommand, RemovesTheSelectedRowsAfterYesOnly) {
    WindowFixture f("192.0.2.1 a.test\n192.0.2.2 b.test\n192.0.2.3 c.test\n");
    f.start();
    MainWindow& w = *f.window;
    // The index comes from the view's own model, because a selection model accepts only indexes of
    // the model it works on. Row 1 is b.test.
    w.hostList()->selectionModel()->select(w.hostList()->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.prompter.answers = {false};
    f.trigger("removeEntryAction");
    WindowFixture::process();
    EXPECT_EQ(w.model()->rowCount(), 3);

    // The selection survives the No, so the second command needs no new one. It goes through the
    // button's action, which must ask the same question as the menu's.
    f.prompter.answers = {true};
    f.trigger("removeSelectedButtonAction");
    WindowFixture::process();
    EXPECT_EQ(f.prompter.asked,
              (QStringList{text(Text::confirmRemove), text(Text::confirmRemove)}));
    EXPECT_EQ(w.model()->rowCount(), 2);
    EXPECT_FALSE(f.app->table.hostExists("b.test"));
    const std::string expected = "192.0.2.1 a.test\n"
                                 "192.0.2.3 c.test\n";
    // The table changes at once but the write follows later, hence the wait.
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == expected; }))
        << f.dir.read("hosts");
}

TEST(RemoveCommand, BeepsWhileARunHoldsTheTable) {
    WindowFixture f("192.0.2.1 a.test\n");
    f.start();
    std::thread([&] { f.app->table.runLock.tryLock(); }).join();
    f.trigger("removeSelectedButtonAction");
    // Checked without waiting: the refusal happens within the trigger, before any question is
    // asked.
    EXPECT_EQ(f.beeps, 1);
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

TEST(SaveAs, CopiesTheFileAndAddsAMirrorOnlyAfterYes) {
    WindowFixture f("192.0.2.1 a.test\n");
    f.start();
    const std::string no = (f.dir / "copy-no").string(), yes = (f.dir / "copy-yes").string();
    // Files and answers are used up in order: copy-no with No, copy-yes with Yes, then mirrored,
    // which takes no answer. That is why there are three files but two answers.
    f.prompter.files = {QString::fromStdString(no), QString::fromStdString(yes),
                        QString::fromStdString((f.dir / "mirrored").string())};
    f.prompter.answers = {false, true};
    f.trigger("saveAsAction");
    f.trigger("saveAsAction");
    f.trigger("mirrorToAction"); // Mirror To Other Directories: no question
    EXPECT_EQ(f.dir.read("copy-no"), "192.0.2.1 a.test\n");
    EXPECT_EQ(f.dir.read("copy-yes"), "192.0.2.1 a.test\n");
    // The refused copy exists on disk but is no mirror; the other two are listed in the order they
    // were added.
    EXPECT_EQ(f.app->mirrors, (MirrorList{yes, (f.dir / "mirrored").string()}));
}

} // namespace
