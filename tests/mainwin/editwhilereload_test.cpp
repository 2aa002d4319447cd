// Another program changes the HOSTS file while an entry dialog is open. Change holds only the
// entry's lock: the window follows the file at once, and on OK the edit goes to the entry as
// the file has it now, or the user decides what becomes of it. Add holds runLock: the window
// reads the file only after the dialog, and the new entry goes on top of the other program's.
#include "dialogs/hostentrydialog.h"
#include "dialogs/modalscript.h"
#include "hosts/hosttable.h"
#include "mainwin/adddialog.h"
#include "mainwin/debianhosts.h"
#include "mainwin/hosttablemodel.h"
#include "resources/strings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <deque>
#include <gtest/gtest.h>

namespace {

const std::string kBuildLine = "192.0.2.10\tbuild.test\tbuild ci # the build server\n";
const std::string kEdited = "192.0.2.10\tbuild.test build ci # edited\n";
const std::string kVpnLine = "10.8.0.1\tvpn-gateway\t# added by the VPN client\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

bool listed(const WindowFixture& f, const QString& name) {
    const HostTableModel* model = f.window->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return true;
    }
    return false;
}

struct EditCase {
    const char* name;
    std::string theirs;       // what the other program writes while the dialog is open
    std::deque<bool> answers; // to "add your version as a new entry?"
    std::string want;         // the file after OK
    bool asked;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeWhileReloaded : public testing::TestWithParam<EditCase> {};

TEST_P(ChangeWhileReloaded, KeepsTheUsersEditAndNeverDropsItSilently) {
    const EditCase& c = GetParam();
    WindowFixture f(kDebianHosts);
    f.start();
    selectHost(f, "build.test");
    f.prompter.answers = c.answers;
    ModalScript script;
    script.then<HostEntryDialog>([&](HostEntryDialog* d) {
        d->field(HostEntryDialog::Comments)->setText("edited");
        f.dir.write("hosts", c.theirs);
        // The window follows the other program while the dialog is open, and the dialog keeps
        // what the user typed.
        EXPECT_TRUE(WindowFixture::waitFor(
            [&] { return f.window->statusLine()->text().contains("another program changed it"); }));
        EXPECT_TRUE(listed(f, "vpn-gateway"));
        EXPECT_EQ(d->field(HostEntryDialog::Comments)->text(), "edited");
        d->okButton()->click();
    });
    f.trigger("changeEntryAction");
    ASSERT_TRUE(script.finished());
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == c.want; }))
        << f.dir.read("hosts");
    WindowFixture::process();
    EXPECT_EQ(f.prompter.asked, c.asked
                                    ? QStringList{text(Text::askAddEditedEntry).arg("build.test")}
                                    : QStringList{});
    EXPECT_EQ(f.dir.read("hosts"), c.want) << "nothing more is written";

    // The edit, where it was made, is a step of its own on the file as it is now.
    const bool made = c.want != c.theirs;
    ASSERT_EQ(f.window->undoStack()->count(), made ? 1 : 0);
    if (made) {
        f.trigger("undoAction");
        EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == c.theirs; }))
            << f.dir.read("hosts");
    }
}

const std::string kAppended = kDebianHosts + kVpnLine;
const std::string kMoved =
    replaced(kDebianHosts, kBuildLine, "192.0.2.99\tbuild.test\tbuild ci # moved by ops\n") +
    kVpnLine;
const std::string kGone = replaced(kDebianHosts, kBuildLine, "") + kVpnLine;

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeWhileReloaded,
    testing::Values(
        // Their line is still the one the dialog opened with: the edit is made there.
        EditCase{
            "EntryStillAsItWas", kAppended, {}, replaced(kAppended, kBuildLine, kEdited), false},
        EditCase{"EntryChangedAndOursAdded", kMoved, {true}, kMoved + kEdited, true},
        EditCase{"EntryChangedAndOursDiscarded", kMoved, {false}, kMoved, true},
        EditCase{"EntryRemovedAndOursAdded", kGone, {true}, kGone + kEdited, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Add holds runLock while its dialog is open: the window does not read the file under it,
// and the new entry, refused on the changed file, goes on top of it on Save.
TEST(AddWhileTheFileChanges, WaitsForTheDialogAndPutsTheEntryOnTheirFile) {
    WindowFixture f(kDebianHosts);
    f.dns.add("new.test", "203.0.113.8");
    f.start();
    const HostEntry* first = f.app->table.at(0);
    f.prompter.saveAnswers = {SaveAnswer::Save};
    ModalScript script;
    script.then<HostEntryDialog>([&](HostEntryDialog* d) {
        f.dir.write("hosts", kAppended);
        // Longer than the window waits for a change to settle.
        QTest::qWait(800);
        EXPECT_FALSE(listed(f, "vpn-gateway")) << "read again under the open dialog";
        EXPECT_FALSE(first->removed());
        typeNewEntry(d);
    });
    f.trigger("addEntryAction");
    ASSERT_TRUE(script.finished());
    const std::string want = kAppended + "203.0.113.8\tnew.test\n";
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == want; }))
        << f.dir.read("hosts");
    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_TRUE(f.prompter.asked[0].contains("was changed by another program"));
    EXPECT_TRUE(listed(f, "vpn-gateway"));
    EXPECT_TRUE(listed(f, "new.test"));
    f.trigger("undoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == kAppended; }))
        << f.dir.read("hosts");
}

} // namespace
