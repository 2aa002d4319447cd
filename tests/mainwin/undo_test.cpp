// Every change of entries is one undo step that makes its change: undo and redo rewrite the
// HOSTS file, and undo gives back the very bytes the file had.
#include "dialogs/hostentrydialog.h"
#include "dialogs/importdialog.h"
#include "dialogs/modalscript.h"
#include "dialogs/verifyreviewdialog.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "mainwin/adddialog.h"
#include "mainwin/debianhosts.h"
#include "mainwin/hosttablemodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct RoundTrip {
    const char* name;
    std::function<void(WindowFixture&)> change;
    int steps;         // undo steps the change makes
    int blocked;       // lines of a block list below the file's own
    std::string after; // a line the file has after the change
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class Undo : public testing::TestWithParam<RoundTrip> {};

TEST_P(Undo, GivesBackTheFilesBytesAndRedoDoesItAgain) {
    const RoundTrip& c = GetParam();
    const std::string original = withBlockList(c.blocked);
    WindowFixture f(original);
    f.dns.add("nas.test", "203.0.113.7");
    f.dns.add("new.test", "203.0.113.8");
    f.start();
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.runLockFree(); }));
    QUndoStack* stack = f.window->undoStack();
    ASSERT_EQ(stack->count(), 0);

    c.change(f);
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return stack->count() == c.steps && f.runLockFree() && f.action("undoAction")->isEnabled();
    })) << stack->count();
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return f.dir.read("hosts").find(c.after) != std::string::npos;
    })) << f.dir.read("hosts");
    const std::string after = f.dir.read("hosts");
    const int rows = f.window->model()->rowCount();

    for (int i = 0; i < c.steps; ++i)
        f.trigger("undoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == original; }))
        << f.dir.read("hosts").substr(0, 800);
    EXPECT_FALSE(f.action("undoAction")->isEnabled());

    for (int i = 0; i < c.steps; ++i)
        f.trigger("redoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == after; }))
        << f.dir.read("hosts").substr(0, 800);
    EXPECT_FALSE(f.action("redoAction")->isEnabled());
    EXPECT_EQ(f.window->model()->rowCount(), rows) << "the list follows";
}

void changeWithTheDialog(WindowFixture& f) {
    selectHost(f, "build.test");
    ModalScript script;
    script.then<HostEntryDialog>([](HostEntryDialog* d) {
        d->field(HostEntryDialog::Comments)->setText("the new build server");
        d->field(HostEntryDialog::Aliases)->setText("build ci  cd");
        d->okButton()->click();
    });
    f.trigger("changeEntryAction");
    EXPECT_TRUE(script.finished());
}

void removeFromTheBlockList(WindowFixture& f) {
    selectHost(f, "ads1500.example");
    f.prompter.answers = {true};
    f.trigger("removeEntryAction");
}

// Clears the row's check box, as a click on it does.
void switchOff(WindowFixture& f, const std::string& name) {
    HostTableModel* model = f.window->model();
    model->setData(model->index(model->rowOf(entryNamed(f, name)), HostTableModel::HostColumn),
                   Qt::Unchecked, Qt::CheckStateRole);
}

void quickAdd(WindowFixture& f) {
    f.window->quickAddField()->setText("new.test");
    f.window->quickAddButton()->click();
}

void import(WindowFixture& f) {
    f.dir.write("more", "203.0.113.9 imported.test\n");
    ModalScript script;
    script.then<ImportDialog>([&](ImportDialog* d) {
        // Another HOSTS file: the dialog opens on a browser found, or on any HTML page.
        d->sourceList()->setCurrentIndex(d->rowOf(kHostsFileSource));
        d->pathField()->setText(QString::fromStdString((f.dir / "more").string()));
        d->button(ImportDialog::ImportFile)->click();
        WindowFixture::waitFor([d] { return d->listBox()->count() > 0; });
        d->button(ImportDialog::SelectAll)->click();
        d->button(ImportDialog::AddSelections)->click();
        d->button(ImportDialog::Close)->click();
    });
    f.trigger("importAction");
    EXPECT_TRUE(script.finished());
}

// Apply in the review the run ends with.
void applyReview(WindowFixture& f) {
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.window->review() != nullptr; }));
    f.window->review()->applyButton()->click();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Undo,
    testing::Values(
        RoundTrip{"Add", addWithTheDialog, 1, 0, "\n203.0.113.8\tnew.test\n"},
        RoundTrip{"AddBelowABlockList", addWithTheDialog, 1, 3000, "\n203.0.113.8\tnew.test\n"},
        RoundTrip{"Change", changeWithTheDialog, 1, 0,
                  "\n192.0.2.10\tbuild.test build ci cd # the new build server\n"},
        RoundTrip{"RemoveFromABlockList", removeFromTheBlockList, 1, 3000,
                  "ads1499.example\n0.0.0.0 ads1501.example\n"},
        RoundTrip{"SwitchOff", [](WindowFixture& f) { switchOff(f, "nas.test"); }, 1, 0,
                  "\n# 198.51.100.20   nas.test  nas\n"},
        RoundTrip{"SwitchOffInABlockList",
                  [](WindowFixture& f) { switchOff(f, "ads2999.example"); }, 1, 3000,
                  "\n# 0.0.0.0 ads2999.example\n"},
        // The new host is one step, the run that looks it up another.
        RoundTrip{"QuickAdd", quickAdd, 2, 0, "\n203.0.113.8\tnew.test\n"},
        RoundTrip{"ImportBelowABlockList", import, 2, 3000, "\n203.0.113.9\timported.test\n"},
        // The run's statuses are one step, the new addresses applied in its review another.
        RoundTrip{"VerifyAll",
                  [](WindowFixture& f) {
                      f.trigger("verifyAllAction");
                      applyReview(f);
                  },
                  2, 0, "\n203.0.113.7\tnas.test nas\n"},
        RoundTrip{"VerifySelected",
                  [](WindowFixture& f) {
                      selectHost(f, "nas.test");
                      f.trigger("verifySelectedAction");
                      applyReview(f);
                  },
                  2, 0, "\n203.0.113.7\tnas.test nas\n"}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(Undo, IsGreyedWhileARunGoesOn) {
    WindowFixture f(kDebianHosts);
    f.start();
    selectHost(f, "nas.test");
    f.prompter.answers = {true};
    f.trigger("removeEntryAction");
    ASSERT_TRUE(f.action("undoAction")->isEnabled());
    f.window->setRunActionsEnabled(false); // what a run asks for when it starts
    EXPECT_FALSE(f.action("undoAction")->isEnabled());
    f.window->setRunActionsEnabled(true);
    EXPECT_TRUE(f.action("undoAction")->isEnabled());
}

} // namespace
