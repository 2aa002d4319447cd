// Another program changes the HOSTS file while the window shows it (the user's editor, a VPN
// client adding its lines): the window's next save must not undo that change.
#include "hosts/hosttable.h"
#include "mainwin/hosttablemodel.h"
#include "support/windowfixture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

const std::string kStart = "127.0.0.1\tlocalhost\n"
                           "127.0.1.1\tworkstation.example.org\tworkstation\n"
                           "192.0.2.1\tbuild.test\tbuild # the build server\n\n"
                           "# The following lines are desirable for IPv6 capable hosts\n"
                           "::1     localhost ip6-localhost ip6-loopback\n"
                           "ff02::1 ip6-allnodes\n"
                           "ff02::2 ip6-allrouters\n";
// What the other program leaves: one line more, and the build server's line kept.
const std::string kTheirs = kStart + "10.8.0.1\tvpn-gateway\t# added by the VPN client\n";

QStringList hostNames(const WindowFixture& f) {
    QStringList names;
    for (int row = 0; row < f.window->model()->rowCount(); ++row)
        names << f.window->model()->index(row, 0).data().toString();
    return names;
}

HostEntry* entryNamed(WindowFixture& f, const std::string& name) {
    for (const auto& entry : f.app->table) {
        if (!entry->removed() && entry->hostName() == name)
            return entry.get();
    }
    return nullptr;
}

// The user switches the build server off after the other program wrote the file.
void changeAfterTheOtherProgram(WindowFixture& f) {
    f.start();
    f.dir.write("hosts", kTheirs);
    HostEntry* build = entryNamed(f, "build.test");
    ASSERT_NE(build, nullptr);
    f.window->setEntryEnabled(build, false);
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !f.prompter.asked.isEmpty(); }));
    WindowFixture::process();
}

TEST(DiskChange, AnsweringDiscardShowsTheirFileAndTheNextChangeGoesOnTopOfIt) {
    WindowFixture f(kStart);
    f.prompter.saveAnswers = {SaveAnswer::Discard};
    changeAfterTheOtherProgram(f);

    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_TRUE(f.prompter.asked[0].contains("was changed by another program"))
        << f.prompter.asked[0].toStdString();
    EXPECT_EQ(f.dir.read("hosts"), kTheirs) << "their change is kept, byte for byte";
    EXPECT_TRUE(hostNames(f).contains("vpn-gateway"));
    EXPECT_FALSE(entryNamed(f, "build.test")->disabled()) << "the refused change is not shown";
    EXPECT_EQ(f.window->undoStack()->count(), 0) << "the history was about the old file";
    EXPECT_TRUE(f.window->statusLine()->text().startsWith("Reloaded "))
        << f.window->statusLine()->text().toStdString();

    f.window->setEntryEnabled(entryNamed(f, "build.test"), false);
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") != kTheirs; }));
    const std::string saved = f.dir.read("hosts");
    EXPECT_NE(saved.find("\n# 192.0.2.1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("vpn-gateway"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n# The following lines"), std::string::npos) << saved;
    EXPECT_EQ(f.prompter.asked.size(), 1) << "a change on top of the file read again is saved";
}

TEST(DiskChange, AnsweringCancelLeavesTheFileAloneUntilReload) {
    WindowFixture f(kStart);
    // Cancel: the file is left alone; then Yes to Reload's question whether to drop the change.
    f.prompter.saveAnswers = {SaveAnswer::Cancel};
    f.prompter.answers = {true};
    changeAfterTheOtherProgram(f);

    EXPECT_EQ(f.dir.read("hosts"), kTheirs);
    EXPECT_FALSE(hostNames(f).contains("vpn-gateway")) << "the window stays as it was";
    EXPECT_TRUE(entryNamed(f, "build.test")->disabled());
    EXPECT_TRUE(f.window->statusLine()->text().startsWith("Not saved: "))
        << f.window->statusLine()->text().toStdString();

    f.trigger("reloadAction");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return hostNames(f).contains("vpn-gateway"); }));
    ASSERT_EQ(f.prompter.asked.size(), 2);
    EXPECT_TRUE(f.prompter.asked[1].contains("not saved")) << f.prompter.asked[1].toStdString();
    EXPECT_FALSE(entryNamed(f, "build.test")->disabled());
    EXPECT_EQ(f.dir.read("hosts"), kTheirs) << "reading is no write";
    EXPECT_FALSE(f.app->table.at(0)->removed());
}

TEST(DiskChange, AChangeJustBeforeReloadIsSavedFirst) {
    WindowFixture f(kStart);
    f.start();
    // The window's own last write is no change by another program: nothing is asked, and
    // reading the file again shows what the window wrote.
    f.window->setEntryEnabled(entryNamed(f, "build.test"), false);
    f.trigger("reloadAction");
    ASSERT_TRUE(WindowFixture::waitFor(
        [&] { return f.window->statusLine()->text().startsWith("Reloaded "); }));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    EXPECT_TRUE(entryNamed(f, "build.test")->disabled());
    EXPECT_NE(f.dir.read("hosts").find("# 192.0.2.1"), std::string::npos);
    EXPECT_EQ(hostNames(f).size(), 6);
}

// Cancel first, then close: Save at the close makes the change again on their file, as Save
// does when asked at once. Writing the window as it is would be refused again and again.
TEST(DiskChange, SaveWhenClosingMakesTheChangeOnTheirFileAndCloses) {
    WindowFixture f(kStart);
    f.window->show();
    f.prompter.saveAnswers = {SaveAnswer::Cancel};
    changeAfterTheOtherProgram(f);
    ASSERT_EQ(f.dir.read("hosts"), kTheirs);

    f.prompter.saveAnswers = {SaveAnswer::Save};
    f.window->close();
    EXPECT_TRUE(WindowFixture::waitFor([&] { return !f.window->isVisible(); }))
        << f.prompter.asked.join("\n|\n").toStdString();
    EXPECT_EQ(f.prompter.asked.size(), 2) << f.prompter.asked.join("\n|\n").toStdString();
    const std::string saved = f.dir.read("hosts");
    EXPECT_NE(saved.find("\n# 192.0.2.1\t"), std::string::npos) << saved;
    EXPECT_NE(saved.find("vpn-gateway"), std::string::npos) << saved;
}

// The refused change undone: the window holds nothing the file lacks, so it follows their
// file without asking again about changes that are no more.
TEST(DiskChange, ARefusedChangeUndoneFollowsTheirFileWithoutAsking) {
    WindowFixture f(kStart);
    f.prompter.saveAnswers = {SaveAnswer::Cancel};
    changeAfterTheOtherProgram(f);
    ASSERT_EQ(f.prompter.asked.size(), 1);

    f.trigger("undoAction");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return hostNames(f).contains("vpn-gateway"); }))
        << f.prompter.asked.join("\n|\n").toStdString();
    WindowFixture::process();
    EXPECT_EQ(f.prompter.asked.size(), 1) << f.prompter.asked.join("\n|\n").toStdString();
    EXPECT_EQ(f.dir.read("hosts"), kTheirs);
    EXPECT_FALSE(entryNamed(f, "build.test")->disabled());
    EXPECT_FALSE(f.app->hostsWriteFailed);
    EXPECT_TRUE(f.window->statusLine()->text().startsWith("Reloaded "))
        << f.window->statusLine()->text().toStdString();

    // Nothing is left unsaved: closing asks nothing.
    f.window->show();
    f.window->close();
    EXPECT_TRUE(WindowFixture::waitFor([&] { return !f.window->isVisible(); }));
    EXPECT_EQ(f.prompter.asked.size(), 1);
}

TEST(DiskChange, WithNothingUnsavedTheWindowFollowsTheFileWithoutAsking) {
    WindowFixture f(kStart);
    f.start();
    f.dir.write("hosts", kTheirs);
    ASSERT_TRUE(WindowFixture::waitFor([&] { return hostNames(f).contains("vpn-gateway"); }));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    EXPECT_EQ(f.dir.read("hosts"), kTheirs);
    EXPECT_TRUE(f.window->statusLine()->text().contains("another program changed it"))
        << f.window->statusLine()->text().toStdString();

    // Replaced by a rename, as editors and this program save: still followed.
    const std::string again = kTheirs + "10.8.0.2\tvpn-dns\n";
    f.dir.write("hosts.new", again);
    std::filesystem::rename(f.dir / "hosts.new", f.dir / "hosts");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return hostNames(f).contains("vpn-dns"); }));
    EXPECT_EQ(f.dir.read("hosts"), again);
}

TEST(DiskChange, ReadingAgainKeepsTheCursorOnItsHostAndTheListWhereItWas) {
    std::string block = kStart;
    for (int i = 0; i < 400; ++i)
        block += "0.0.0.0 ads" + std::to_string(i) + ".example\n";
    WindowFixture f(block);
    f.window->resize(600, 400);
    f.window->show();
    f.start();
    QTreeView* list = f.window->hostList();
    const QModelIndex ads200 = list->model()->index(206, 0);
    ASSERT_EQ(ads200.data().toString(), "ads200.example");
    list->selectionModel()->setCurrentIndex(ads200, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    list->scrollTo(ads200, QAbstractItemView::PositionAtCenter);
    WindowFixture::process();
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    // Another program puts a line at the top: the same host is a row further down now.
    f.dir.write("hosts", "10.8.0.1\tvpn-gateway\n" + block);
    ASSERT_TRUE(WindowFixture::waitFor([&] { return hostNames(f).contains("vpn-gateway"); }));
    EXPECT_EQ(list->currentIndex().data().toString(), "ads200.example");
    EXPECT_EQ(list->currentIndex().row(), 207);
    EXPECT_EQ(f.window->selectionCount(), 1);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
}

TEST(DiskChange, ItsOwnWritesAreNotTakenForAnotherProgramsChange) {
    WindowFixture f(kStart);
    f.start();
    f.window->setEntryEnabled(entryNamed(f, "build.test"), false);
    ASSERT_TRUE(WindowFixture::waitFor(
        [&] { return f.dir.read("hosts").find("# 192.0.2.1") != std::string::npos; }));
    // Longer than the window waits for a change to settle.
    QTest::qWait(800);
    EXPECT_EQ(f.window->undoStack()->count(), 1) << "not read again: the history is kept";
    EXPECT_FALSE(f.window->statusLine()->text().startsWith("Reloaded"));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

} // namespace
