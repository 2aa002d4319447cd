// A change whose write failed stays in the window, marked "Not saved": Reload and closing ask
// before they drop it, File > Save writes it again, and the status line says when it is saved.
// The writes go through pkexec, whose password dialog the user cancels, as on a desktop where
// /etc/hosts belongs to root.
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "mainwin/helperwindow.h"
#include "mainwin/hosttablemodel.h"

#include <QLabel>
#include <QUndoStack>
#include <algorithm>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

const std::string kDebianHosts = "127.0.0.1\tlocalhost\n"
                                 "127.0.1.1\tworkstation.example.org\tworkstation\n"
                                 "192.0.2.10\tbuild.test\tbuild ci # the build server\n"
                                 "\n"
                                 "# The following lines are desirable for IPv6 capable hosts\n"
                                 "::1     localhost ip6-localhost ip6-loopback\n"
                                 "ff02::1 ip6-allnodes\n"
                                 "ff02::2 ip6-allrouters\n";

HostEntry* entryNamed(WindowFixture& f, const std::string& name) {
    for (const auto& entry : f.app->table) {
        if (!entry->removed() && entry->hostName() == name)
            return entry.get();
    }
    return nullptr;
}

// Clears the entry's check box in the list, as a click on it does.
void switchOff(WindowFixture& f, const std::string& name) {
    HostTableModel* model = f.window->model();
    const int row = model->rowOf(entryNamed(f, name));
    ASSERT_GE(row, 0) << name;
    model->setData(model->index(row, HostTableModel::HostColumn), Qt::Unchecked,
                   Qt::CheckStateRole);
    EXPECT_TRUE(entryNamed(f, name)->disabled()) << name;
}

bool switchedOffOnDisk(WindowFixture& f, const std::string& line) {
    return f.dir.read("hosts").find("# " + line) != std::string::npos;
}

// A window whose user switched the build server off and cancelled the password dialog: the
// window holds a change that the file does not.
struct UnsavedWindow {
    UnsavedWindow() {
        w.f.window->show();
        pkexec.setMode("cancel");
        switchOff(w.f, "build.test");
        EXPECT_TRUE(WindowFixture::waitFor([&] { return w.status().startsWith("Not saved: "); }))
            << w.status().toStdString();
        EXPECT_EQ(w.f.dir.read("hosts"), kDebianHosts);
        pkexec.setMode("accept");
    }
    int pkexecCalls() const {
        const std::string calls = pkexec.calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), '\n'));
    }

    FakePkexec pkexec;
    HelperWindow w{kDebianHosts};
};

struct ReloadCase {
    const char* name;
    bool yes;
};

class ReloadWithUnsavedChange : public testing::TestWithParam<ReloadCase> {};

TEST_P(ReloadWithUnsavedChange, AsksFirstAndDropsItOnlyOnYes) {
    const ReloadCase& c = GetParam();
    UnsavedWindow u;
    WindowFixture& f = u.w.f;
    const int calls = u.pkexecCalls();
    f.prompter.answers = {c.yes};
    f.trigger("reloadAction");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !f.prompter.asked.isEmpty(); }));
    WindowFixture::process();

    ASSERT_EQ(f.prompter.asked.size(), 1);
    const QString& question = f.prompter.asked[0];
    EXPECT_TRUE(question.contains("not saved")) << question.toStdString();
    EXPECT_TRUE(question.contains("password was not given")) << question.toStdString();
    EXPECT_EQ(f.dir.read("hosts"), kDebianHosts) << "neither answer writes";
    EXPECT_EQ(u.pkexecCalls(), calls);
    if (c.yes) {
        EXPECT_FALSE(entryNamed(f, "build.test")->disabled()) << "the file's state is shown";
        EXPECT_TRUE(u.w.status().startsWith("Reloaded ")) << u.w.status().toStdString();
        EXPECT_EQ(f.window->undoStack()->count(), 0);
    } else {
        EXPECT_TRUE(entryNamed(f, "build.test")->disabled()) << "the change is kept";
        EXPECT_TRUE(u.w.status().startsWith("Not saved: ")) << u.w.status().toStdString();
        EXPECT_EQ(f.window->undoStack()->count(), 1);
        // Kept means still unsaved: the next Reload asks again.
        f.trigger("reloadAction");
        EXPECT_TRUE(WindowFixture::waitFor([&] { return f.prompter.asked.size() == 2; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ReloadWithUnsavedChange,
                         testing::Values(ReloadCase{"Yes", true}, ReloadCase{"No", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CloseCase {
    const char* name;
    bool viaExit; // File > Exit rather than the window's close button
    std::deque<SaveAnswer> answers;
    const char* pkexecAtSave; // what the password dialog does at Save
    bool closes;
    bool saved;
    int questions;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseWithUnsavedChange : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseWithUnsavedChange, AsksToSaveDiscardOrCancel) {
    const CloseCase& c = GetParam();
    UnsavedWindow u;
    WindowFixture& f = u.w.f;
    const int calls = u.pkexecCalls();
    u.pkexec.setMode(c.pkexecAtSave);
    f.prompter.saveAnswers = c.answers;
    if (c.viaExit)
        f.trigger("exitAction");
    else
        f.window->close();
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return f.prompter.asked.size() == c.questions && f.prompter.saveAnswers.empty() &&
               f.window->isVisible() != c.closes;
    })) << f.prompter.asked.size();
    WindowFixture::process();

    ASSERT_EQ(f.prompter.asked.size(), c.questions);
    const QString& question = f.prompter.asked[0];
    EXPECT_TRUE(question.contains((f.dir / "hosts").c_str())) << question.toStdString();
    EXPECT_TRUE(question.contains("password was not given")) << question.toStdString();
    EXPECT_EQ(f.window->isVisible(), !c.closes);
    EXPECT_EQ(switchedOffOnDisk(f, "192.0.2.10"), c.saved) << f.dir.read("hosts");
    if (c.answers.front() == SaveAnswer::Discard) {
        EXPECT_EQ(u.pkexecCalls(), calls) << "nothing is written";
    }
    // Whatever happened, the window still holds the change while it is open.
    EXPECT_TRUE(entryNamed(f, "build.test")->disabled());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloseWithUnsavedChange,
    testing::Values(
        CloseCase{
            "CancelKeepsTheWindowOpen", false, {SaveAnswer::Cancel}, "accept", false, false, 1},
        CloseCase{
            "DiscardClosesWithoutWriting", false, {SaveAnswer::Discard}, "accept", true, false, 1},
        CloseCase{"SaveWritesItAndCloses", false, {SaveAnswer::Save}, "accept", true, true, 1},
        // The password dialog cancelled again: the window stays and asks again.
        CloseCase{"SaveThatFailsAsksAgain",
                  false,
                  {SaveAnswer::Save, SaveAnswer::Cancel},
                  "cancel",
                  false,
                  false,
                  2},
        CloseCase{"ExitAsksToo", true, {SaveAnswer::Discard}, "accept", true, false, 1},
        CloseCase{"ExitThenSave", true, {SaveAnswer::Save}, "accept", true, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The second write goes through, by File > Save or with the next change; the status line,
// which said "Not saved", now says that the file holds the window's changes.
struct RetryCase {
    const char* name;
    const char* firstFailure; // what pkexec did at the first write
    bool bySave;              // File > Save; else another change
    int boxes;                // message boxes about the failure
};

void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteAgain : public testing::TestWithParam<RetryCase> {};

TEST_P(WriteAgain, SavesAndTheStatusLineSaysSo) {
    const RetryCase& c = GetParam();
    FakePkexec pkexec;
    HelperWindow w(kDebianHosts);
    WindowFixture& f = w.f;
    w.f.window->show();
    pkexec.setMode(c.firstFailure);
    switchOff(f, "build.test");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return w.status().startsWith("Not saved: "); }));
    ASSERT_EQ(f.dir.read("hosts"), kDebianHosts);

    pkexec.setMode("accept");
    if (c.bySave)
        f.trigger("saveAction");
    else
        switchOff(f, "workstation.example.org");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return switchedOffOnDisk(f, "192.0.2.10"); }))
        << f.dir.read("hosts");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !w.status().startsWith("Not saved"); }));
    EXPECT_EQ(w.status(), QStringLiteral("Saved %1").arg((f.dir / "hosts").c_str()));
    EXPECT_FALSE(f.app->hostsWriteFailed);
    EXPECT_EQ(switchedOffOnDisk(f, "127.0.1.1"), !c.bySave);
    EXPECT_EQ(f.prompter.asked.size(), c.boxes);

    // Nothing is left to ask about: closing closes.
    f.window->close();
    EXPECT_TRUE(WindowFixture::waitFor([&] { return !f.window->isVisible(); }));
    EXPECT_EQ(f.prompter.asked.size(), c.boxes);
}

INSTANTIATE_TEST_SUITE_P(Retries, WriteAgain,
                         testing::Values(RetryCase{"PasswordCancelledThenSave", "cancel", true, 0},
                                         RetryCase{"RefusedThenSave", "refuse", true, 1},
                                         RetryCase{"PasswordCancelledThenNextChange", "cancel",
                                                   false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The entries of HOSTS text as address and names, however the lines are spaced.
std::vector<std::string> entries(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const auto entry = parseHostsLine(line)) {
            std::string names(entry->hostName);
            for (const auto alias : entry->aliases)
                names.append(" ").append(alias);
            found.push_back(std::string(entry->address) + " " + names);
        }
    }
    return found;
}

TEST(WriteAgain, WithNothingUnsavedSaveWritesTheSameText) {
    WindowFixture f(kDebianHosts);
    f.start();
    f.trigger("saveAction");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !f.window->statusLine()->text().isEmpty(); }));
    EXPECT_EQ(f.window->statusLine()->text(),
              QStringLiteral("Saved %1").arg((f.dir / "hosts").c_str()));
    const std::string first = f.dir.read("hosts");
    EXPECT_EQ(entries(first), entries(kDebianHosts));
    EXPECT_NE(first.find("# The following lines are desirable"), std::string::npos);

    f.window->setStatusLine({});
    f.trigger("saveAction");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !f.window->statusLine()->text().isEmpty(); }));
    EXPECT_EQ(f.dir.read("hosts"), first) << "the same text again, byte for byte";
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    EXPECT_EQ(f.window->undoStack()->count(), 0);
}

// The user closes the window while the password dialog of a save is still open: the window
// waits for that write before it decides whether there is anything to ask.
TEST(CloseWithUnsavedChange, WaitsForTheWriteInProgress) {
    FakePkexec pkexec;
    const auto gate = pkexec.bin / "gate";
    qputenv("FAKE_PKEXEC_GATE", gate.c_str());
    HelperWindow w(kDebianHosts);
    WindowFixture& f = w.f;
    f.window->show();
    switchOff(f, "build.test");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !pkexec.calls().empty(); }));
    f.window->close();
    WindowFixture::process();
    EXPECT_TRUE(f.window->isVisible()) << "the write has not answered yet";
    std::ofstream(gate).put('\n');
    EXPECT_TRUE(WindowFixture::waitFor([&] { return !f.window->isVisible(); }));
    EXPECT_TRUE(switchedOffOnDisk(f, "192.0.2.10")) << f.dir.read("hosts");
    EXPECT_TRUE(f.prompter.asked.isEmpty()) << "saved: nothing to ask";
}

} // namespace
