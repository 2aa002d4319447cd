// Another program changes the HOSTS file under changes the window has not saved yet (its write
// was refused): on Save the window reads the file again, makes the user's changes on it, tells
// which no longer apply, and writes. Undo then takes the user's changes back off the other
// program's file, byte for byte.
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
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Edit = std::function<std::string(const std::string&)>;

// The text with its first `from` replaced by `to`.
Edit replacing(std::string from, std::string to) {
    return [from, to](std::string text) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
}

Edit appending(std::string line) {
    return [line](const std::string& text) { return text + line; };
}

Edit both(Edit first, Edit second) {
    return [first, second](const std::string& text) { return second(first(text)); };
}

const std::string kBuildLine = "192.0.2.10\tbuild.test\tbuild ci # the build server\n";
const std::string kNasLine = "198.51.100.20   nas.test  nas\n";
const std::string kVpnLine = "10.8.0.1\tvpn-gateway\t# added by the VPN client\n";

// The user's changes, each as a person makes it in the window.
void switchOff(WindowFixture& f, const std::string& name) {
    HostTableModel* model = f.window->model();
    model->setData(model->index(model->rowOf(entryNamed(f, name)), HostTableModel::HostColumn),
                   Qt::Unchecked, Qt::CheckStateRole);
}

void editComment(WindowFixture& f, const std::string& name) {
    selectHost(f, name);
    ModalScript script;
    script.then<HostEntryDialog>([](HostEntryDialog* d) {
        d->field(HostEntryDialog::Comments)->setText("edited");
        d->okButton()->click();
    });
    f.trigger("changeEntryAction");
    EXPECT_TRUE(script.finished());
}

void removeHost(WindowFixture& f, const std::string& name) {
    selectHost(f, name);
    f.prompter.answers.push_back(true);
    f.trigger("removeEntryAction");
}

struct ReplayCase {
    const char* name;
    int blocked; // lines of a block list in the file
    Edit theirs; // what the other program makes of the file
    // The user's changes: each one's write is refused and asked about; the last answer is Save,
    // those before it Cancel.
    std::vector<std::function<void(WindowFixture&)>> ours;
    Edit want; // what the file is afterwards, from theirs
    QStringList passedOver;
};

void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.name;
}

class Replay : public testing::TestWithParam<ReplayCase> {};

TEST_P(Replay, MakesTheUnsavedChangesOnTheirFileAndUndoTakesThemOff) {
    const ReplayCase& c = GetParam();
    const std::string start = withBlockList(c.blocked);
    const std::string theirs = c.theirs(start);
    const std::string want = c.want(theirs);
    WindowFixture f(start);
    f.dns.add("new.test", "203.0.113.8");
    f.start();
    f.dir.write("hosts", theirs);
    for (std::size_t i = 0; i < c.ours.size(); ++i) {
        f.prompter.saveAnswers = {i + 1 == c.ours.size() ? SaveAnswer::Save : SaveAnswer::Cancel};
        c.ours[i](f);
        ASSERT_TRUE(WindowFixture::waitFor([&] { return f.prompter.saveAnswers.empty(); })) << i;
    }
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return f.window->statusLine()->text().startsWith("Reloaded ") &&
               f.dir.read("hosts") == want;
    })) << f.dir.read("hosts").substr(0, 1200);
    WindowFixture::process();

    // Asked once for each refused write; then told what no longer applies, if anything.
    QStringList asked = f.prompter.asked;
    asked.removeAll(text(Text::confirmRemove));
    ASSERT_EQ(asked.size(), c.ours.size() + (c.passedOver.isEmpty() ? 0 : 1))
        << asked.join("\n|\n").toStdString();
    EXPECT_TRUE(asked.front().contains("was changed by another program"))
        << asked.front().toStdString();
    if (!c.passedOver.isEmpty()) {
        EXPECT_EQ(asked.back(), text(Text::replayPassedOver).arg(c.passedOver.join(u'\n')));
    }
    EXPECT_FALSE(f.app->hostsWriteFailed);

    const bool replayed = want != theirs;
    ASSERT_EQ(f.window->undoStack()->count(), replayed ? 1 : 0);
    if (!replayed)
        return;
    const qsizetype questions = f.prompter.asked.size();
    f.trigger("undoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == theirs; }))
        << f.dir.read("hosts").substr(0, 1200);
    f.trigger("redoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == want; }))
        << f.dir.read("hosts").substr(0, 1200);
    EXPECT_EQ(f.prompter.asked.size(), questions) << "undo and redo ask nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Replay,
    testing::Values(
        ReplayCase{"TheyAppendedALine",
                   0,
                   appending(kVpnLine),
                   {[](WindowFixture& f) { switchOff(f, "build.test"); }},
                   replacing(kBuildLine, "# " + kBuildLine),
                   {}},
        // Two changes made while the question was answered Cancel: both are made again.
        ReplayCase{"TheyAppendedALineAndWeChangedTwice",
                   0,
                   appending(kVpnLine),
                   {[](WindowFixture& f) { editComment(f, "build.test"); },
                    [](WindowFixture& f) { removeHost(f, "nas.test"); }},
                   both(replacing(kBuildLine, "192.0.2.10\tbuild.test build ci # edited\n"),
                        replacing(kNasLine, "")),
                   {}},
        ReplayCase{
            "TheyAppendedToABlockList",
            3000,
            appending("0.0.0.0 tracker.example\n"),
            {[](WindowFixture& f) { removeHost(f, "ads1500.example"); }, addWithTheDialog},
            both(replacing("0.0.0.0 ads1500.example\n", ""), appending("203.0.113.8\tnew.test\n")),
            {}},
        // Their line is kept; our change of it is passed over and listed, the other made.
        ReplayCase{"TheyChangedTheEntryWeChanged",
                   0,
                   replacing(kBuildLine, "192.0.2.99\tbuild.test\tbuild ci # moved by ops\n"),
                   {[](WindowFixture& f) { switchOff(f, "build.test"); },
                    [](WindowFixture& f) { switchOff(f, "nas.test"); }},
                   replacing(kNasLine, "# " + kNasLine),
                   {"build.test: switched off"}},
        ReplayCase{"TheyRemovedTheEntryWeChanged",
                   0,
                   replacing(kBuildLine, ""),
                   {[](WindowFixture& f) { editComment(f, "build.test"); }},
                   [](const std::string& text) { return text; },
                   {"build.test: changed to 192.0.2.10 build.test build ci # edited"}},
        ReplayCase{"TheyAddedWhatWeAdded",
                   0,
                   appending("203.0.113.8 new.test\n"),
                   {addWithTheDialog},
                   [](const std::string& text) { return text; },
                   {"new.test: added as 203.0.113.8 new.test"}},
        // A change taken back before it was saved is no change: the entry keeps its place.
        // (With nothing else unsaved, the Undo itself would just follow their file.)
        ReplayCase{"WeRemovedAndUndid",
                   0,
                   appending(kVpnLine),
                   {[](WindowFixture& f) { switchOff(f, "build.test"); },
                    [](WindowFixture& f) { removeHost(f, "nas.test"); },
                    [](WindowFixture& f) { f.trigger("undoAction"); }},
                   replacing(kBuildLine, "# " + kBuildLine),
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An address the Add dialog put on the ignore list goes with the change made again: Undo of
// that step takes it off, Redo puts it back.
TEST(Replay, AKeptAddressGoesWithTheChangeMadeAgain) {
    WindowFixture f(kDebianHosts);
    f.dns.add("new.test", "192.0.2.200");
    f.start();
    f.dir.write("hosts", kDebianHosts + kVpnLine);
    f.prompter.answers = {false}; // No: keep the typed address, not the name service's
    f.prompter.saveAnswers = {SaveAnswer::Save};
    addWithTheDialog(f);
    const std::string want = kDebianHosts + kVpnLine + "203.0.113.8\tnew.test\n";
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == want; }))
        << f.dir.read("hosts");
    auto listed = [&] {
        std::vector<std::string> texts;
        for (const IgnorePattern& pattern : f.app->ignores.patterns())
            texts.push_back(pattern.text);
        return texts;
    };
    EXPECT_EQ(listed(), std::vector<std::string>{"203.0.113.8"});
    f.trigger("undoAction");
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(
        WindowFixture::waitFor([&] { return f.dir.read("hosts") == kDebianHosts + kVpnLine; }));
    f.trigger("redoAction");
    EXPECT_EQ(listed(), std::vector<std::string>{"203.0.113.8"});
}

// The other answers stay as they were: Discard loads their file without the user's change,
// Cancel leaves both alone (diskchange_test.cpp).

} // namespace
