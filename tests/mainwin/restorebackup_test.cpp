// A write in place cut short, found by the window's start (finished there, or through the helper
// with the user's consent), and File > Restore Backup, which puts hosts.hkbak back as one undo
// step.

#include "hosts/hostsjournal.h"
#include "mainwin/helperwindow.h"
#include "mainwin/hosttablemodel.h"
#include "services/privilegedwrite.h"
#include "support/windowfixture.h"

#include <QLabel>
#include <QUndoStack>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::string kOld = "# mine\n192.0.2.1 alpha.test\n192.0.2.2 beta.test\n";
const std::string kNew = "# mine\n192.0.2.1 alpha.test a1\n192.0.2.2 beta.test\n"
                         "192.0.2.3 gamma.test\n";
// Killed midway: the new text over the start of the old one.
const std::string kCut = kNew.substr(0, 30) + kOld.substr(30);

// The directory as the killed writer left it.
void leaveCutShort(const TempDir& dir) {
    dir.write("hosts", kCut);
    dir.write("hosts.hkbak", kOld);
    ASSERT_TRUE(
        writeJournal(dir / "hosts.hkjournal", FileText::of(kNew), journalAttributes(dir / "hosts"))
            .ok);
}

bool asked(const WindowFixture& f, qsizetype i, const char* part) {
    return f.prompter.asked.size() > i && f.prompter.asked[i].contains(QLatin1String(part));
}

// A user who may write the file: the session's start finishes the write, the window says so,
// and Restore Backup then offers the file as it was before that write, as an undo step among
// the others.
TEST(RestoreBackup, PutsTheFileBeforeAWriteCutShortBackAsOneStep) {
    WindowFixture f;
    leaveCutShort(f.dir);
    f.app->open(std::time(nullptr));
    f.start();
    EXPECT_EQ(f.dir.read("hosts"), kNew);
    EXPECT_FALSE(f.dir.exists("hosts.hkjournal"));
    ASSERT_TRUE(asked(f, 0, "It is finished now")) << f.prompter.asked.join(u'|').toStdString();
    EXPECT_TRUE(f.app->hostsFile.backupTaken());
    EXPECT_EQ(f.dir.read("hosts.hkbak"), kOld) << "the start took no backup of its own";

    // Asked, and No: nothing changes.
    f.trigger("restoreBackupAction");
    f.process();
    ASSERT_TRUE(asked(f, 1,
                      "- 192.0.2.1 alpha.test a1\n- 192.0.2.3 gamma.test\n"
                      "+ 192.0.2.1 alpha.test"))
        << f.prompter.asked.join(u'|').toStdString();
    EXPECT_EQ(f.dir.read("hosts"), kNew);
    EXPECT_EQ(f.window->undoStack()->count(), 0);

    f.prompter.answers = {true};
    f.trigger("restoreBackupAction");
    ASSERT_TRUE(f.waitFor([&] { return f.dir.read("hosts") == kOld; }));
    EXPECT_EQ(f.app->table.size(), 2u);
    // A change after it, made on the entries the backup gave the table.
    f.window->setEntryEnabled(f.app->table.at(1), false);
    ASSERT_TRUE(
        f.waitFor([&] { return f.dir.read("hosts").find("# 192.0.2.2") != std::string::npos; }));
    const std::string both = f.dir.read("hosts");

    // Undone step by step to the file as the start left it, and made again.
    f.trigger("undoAction");
    ASSERT_TRUE(f.waitFor([&] { return f.dir.read("hosts") == kOld; }));
    f.trigger("undoAction");
    ASSERT_TRUE(f.waitFor([&] { return f.dir.read("hosts") == kNew; }));
    EXPECT_EQ(f.window->model()->rowCount(), 3);
    f.trigger("redoAction");
    ASSERT_TRUE(f.waitFor([&] { return f.dir.read("hosts") == kOld; }));
    f.trigger("redoAction");
    ASSERT_TRUE(f.waitFor([&] { return f.dir.read("hosts") == both; }));
    EXPECT_EQ(f.window->model()->rowCount(), 2);
    EXPECT_EQ(f.dir.read("hosts.hkbak"), kOld);
}

// Another program writes the file in the moment the restore's write replaces it: the write is
// refused and asked about, and Save puts the backup back on that program's file, as a whole.
// Undo then gives back that program's file.
TEST(RestoreBackup, IsMadeAgainOnAFileAnotherProgramChanged) {
    WindowFixture f;
    leaveCutShort(f.dir);
    f.app->open(std::time(nullptr));
    f.start();
    const std::string theirs = kNew + "198.51.100.7\ttheirs.test\n";
    std::atomic<bool> struck{false};
    f.app->hostsFile.setAfterComparison([&] {
        if (!struck.exchange(true))
            std::ofstream(f.dir / "hosts", std::ios::app) << "198.51.100.7\ttheirs.test\n";
    });
    f.prompter.answers = {true};
    f.prompter.saveAnswers = {SaveAnswer::Save};
    f.trigger("restoreBackupAction");
    ASSERT_TRUE(f.waitFor([&] { return f.prompter.saveAnswers.empty(); }));
    ASSERT_TRUE(f.waitFor([&] { return f.dir.read("hosts") == kOld; })) << f.dir.read("hosts");
    EXPECT_TRUE(asked(f, 2, "was changed by another program"))
        << f.prompter.asked.join(u'|').toStdString();
    ASSERT_EQ(f.window->undoStack()->count(), 1);
    f.trigger("undoAction");
    ASSERT_TRUE(f.waitFor([&] { return f.dir.read("hosts") == theirs; })) << f.dir.read("hosts");
    f.trigger("redoAction");
    ASSERT_TRUE(f.waitFor([&] { return f.dir.read("hosts") == kOld; }));
}

TEST(RestoreBackup, SaysWhenThereIsNothingToPutBack) {
    WindowFixture f(kOld);
    f.start();
    ASSERT_TRUE(f.app->hostsFile.backupTaken());
    f.trigger("restoreBackupAction");
    f.process();
    ASSERT_TRUE(asked(f, 0, "there is nothing to put back"))
        << f.prompter.asked.join(u'|').toStdString();
    fs::remove(f.dir / "hosts.hkbak");
    f.trigger("restoreBackupAction");
    f.process();
    ASSERT_TRUE(asked(f, 1, "there is no backup")) << f.prompter.asked.join(u'|').toStdString();
    EXPECT_EQ(f.dir.read("hosts"), kOld);
    EXPECT_EQ(f.window->undoStack()->count(), 0);
}

// A user who may not write the file: the window asks before it reads the file, and finishes the
// write through the helper when the answer is yes; its first save then keeps that backup.
TEST(InterruptedWriteAsRoot, FinishedThroughTheHelperWithConsent) {
    for (const bool consent : {true, false}) {
        SCOPED_TRACE(consent ? "yes" : "no");
        FakePkexec pkexec;
        WindowFixture f;
        qputenv("HOSTKITE_APPLY_TEST_ETC", f.dir.path().c_str());
        leaveCutShort(f.dir);
        writeThroughHelper(f.app->hostsFile,
                           {QStringLiteral("pkexec"), QStringLiteral(HOSTKITE_APPLY_TEST_PROGRAM),
                            f.dir / "hosts"});
        // The password dialog stays open until the gate appears.
        const fs::path gate = pkexec.bin / "gate";
        qputenv("FAKE_PKEXEC_GATE", gate.c_str());
        if (consent)
            f.prompter.answers = {true};
        f.start();
        ASSERT_TRUE(asked(f, 0, "Finish that write now?"));
        if (!consent) {
            EXPECT_EQ(pkexec.calls(), "");
            EXPECT_EQ(f.dir.read("hosts"), kCut);
            EXPECT_TRUE(f.window->statusLine()->text().startsWith(QStringLiteral("Not finished")))
                << f.window->statusLine()->text().toStdString();
            EXPECT_EQ(HostsFile::formatTable(f.app->table), kCut) << "the file as it is";
            continue;
        }
        EXPECT_FALSE(f.window->isEnabled()) << "nothing to change before the file is read";
        std::ofstream(gate).put('\n');
        ASSERT_TRUE(f.waitFor([&] { return asked(f, 1, "It is finished now"); }));
        EXPECT_TRUE(f.window->isEnabled());
        EXPECT_EQ(pkexec.calls(),
                  std::string("--disable-internal-agent " HOSTKITE_APPLY_TEST_PROGRAM) +
                      " --finish\n");
        EXPECT_EQ(f.dir.read("hosts"), kNew);
        EXPECT_EQ(f.app->table.size(), 3u) << "read once the write was finished";

        f.app->table.at(0)->setHostName("changed.test");
        f.window->saveHosts();
        ASSERT_TRUE(f.waitFor(
            [&] { return f.dir.read("hosts").find("changed.test") != std::string::npos; }));
        EXPECT_EQ(pkexec.calls().find("--backup"), std::string::npos) << pkexec.calls();
        EXPECT_EQ(f.dir.read("hosts.hkbak"), kOld);
    }
}

} // namespace
