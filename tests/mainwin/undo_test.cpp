// Every change of entries is one undo step, and undo and redo rewrite the HOSTS file.
#include "dialogs/hostentrydialog.h"
#include "dialogs/importdialog.h"
#include "dialogs/modalscript.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "mainwin/hosttablemodel.h"
#include "support/windowfixture.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

const char* const kHosts = "192.0.2.1 alpha.test a1\n"
                           "192.0.2.2 beta.test\n"
                           "198.51.100.3 moved.test\n";

// What the program writes for the table as it is now, written to a file of its own.
std::string rendered(WindowFixture& f) {
    const auto etc = f.dir / "rendered";
    std::filesystem::create_directories(etc);
    HostsFile file(etc);
    file.writeHostsFile(f.app->table, MirrorList{});
    return f.dir.read("rendered/hosts");
}

bool runLockFree(WindowFixture& f) {
    bool free = false;
    std::thread([&] {
        free = f.app->table.runLock.tryLock();
        if (free)
            f.app->table.runLock.unlock();
    }).join();
    return free;
}

void selectRow(WindowFixture& f, int row) {
    f.window->hostList()->selectionModel()->setCurrentIndex(
        f.window->hostList()->model()->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

struct RoundTrip {
    const char* name;
    std::function<void(WindowFixture&)> change;
    int steps; // undo steps the change makes
};

class Undo : public testing::TestWithParam<RoundTrip> {};

TEST_P(Undo, PutsTheFileBackAndRedoDoesItAgain) {
    const RoundTrip& c = GetParam();
    WindowFixture f(kHosts);
    f.dns.add("moved.test", "203.0.113.7");
    f.dns.add("new.test", "203.0.113.8");
    f.start();
    ASSERT_TRUE(WindowFixture::waitFor([&] { return runLockFree(f); }));
    QUndoStack* stack = f.window->undoStack();
    ASSERT_EQ(stack->count(), 0);
    const std::string before = rendered(f);

    c.change(f);
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return stack->count() == c.steps && runLockFree(f) && f.action("undoAction")->isEnabled();
    })) << stack->count();
    const std::string after = rendered(f);
    ASSERT_NE(after, before);
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == after; }))
        << f.dir.read("hosts");

    for (int i = 0; i < c.steps; ++i)
        f.trigger("undoAction");
    EXPECT_EQ(rendered(f), before);
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == before; }))
        << f.dir.read("hosts");
    EXPECT_FALSE(f.action("undoAction")->isEnabled());

    for (int i = 0; i < c.steps; ++i)
        f.trigger("redoAction");
    EXPECT_EQ(rendered(f), after);
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == after; }))
        << f.dir.read("hosts");
    EXPECT_FALSE(f.action("redoAction")->isEnabled());
}

void typeInto(HostEntryDialog* d, const char* name, const char* address) {
    d->field(HostEntryDialog::HostName)->setText(QString::fromUtf8(name));
    d->field(HostEntryDialog::Address)->setText(QString::fromUtf8(address));
    // A typed name and address wait for Verify before OK.
    d->verifyButton()->click();
    WindowFixture::waitFor([d] { return !d->isAsking(); });
    d->okButton()->click();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Undo,
    testing::Values(RoundTrip{"Add",
                              [](WindowFixture& f) {
                                  ModalScript script;
                                  script.then<HostEntryDialog>([](HostEntryDialog* d) {
                                      typeInto(d, "new.test", "203.0.113.8");
                                  });
                                  f.trigger("addEntryAction");
                              },
                              1},
                    RoundTrip{"Change",
                              [](WindowFixture& f) {
                                  selectRow(f, 0);
                                  ModalScript script;
                                  script.then<HostEntryDialog>([](HostEntryDialog* d) {
                                      d->field(HostEntryDialog::Comments)->setText("# edited");
                                      d->field(HostEntryDialog::Aliases)->setText("a2 a3");
                                      d->okButton()->click();
                                  });
                                  f.trigger("changeEntryAction");
                              },
                              1},
                    RoundTrip{"Remove",
                              [](WindowFixture& f) {
                                  selectRow(f, 1);
                                  f.prompter.answers = {true};
                                  f.trigger("removeEntryAction");
                              },
                              1},
                    // The new host is one step, the run that looks it up another.
                    RoundTrip{"QuickAdd",
                              [](WindowFixture& f) {
                                  f.window->quickAddField()->setText("new.test");
                                  f.window->quickAddButton()->click();
                              },
                              2},
                    RoundTrip{"Import",
                              [](WindowFixture& f) {
                                  f.dir.write("more", "203.0.113.9 imported.test\n");
                                  ModalScript script;
                                  script.then<ImportDialog>([&](ImportDialog* d) {
                                      d->pathField()->setText(
                                          QString::fromStdString((f.dir / "more").string()));
                                      d->button(ImportDialog::ImportFile)->click();
                                      WindowFixture::waitFor(
                                          [d] { return d->listBox()->count() > 0; });
                                      d->button(ImportDialog::SelectAll)->click();
                                      d->button(ImportDialog::AddSelections)->click();
                                      d->button(ImportDialog::Close)->click();
                                  });
                                  f.trigger("importAction");
                              },
                              2},
                    RoundTrip{"VerifyAll", [](WindowFixture& f) { f.trigger("verifyAllAction"); },
                              1},
                    RoundTrip{"VerifySelected",
                              [](WindowFixture& f) {
                                  selectRow(f, 2);
                                  f.trigger("verifySelectedAction");
                              },
                              1}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(Undo, IsGreyedWhileARunGoesOn) {
    WindowFixture f(kHosts);
    f.start();
    selectRow(f, 1);
    f.prompter.answers = {true};
    f.trigger("removeEntryAction");
    ASSERT_TRUE(f.action("undoAction")->isEnabled());
    f.window->setRunActionsEnabled(false); // what a run asks for when it starts
    EXPECT_FALSE(f.action("undoAction")->isEnabled());
    f.window->setRunActionsEnabled(true);
    EXPECT_TRUE(f.action("undoAction")->isEnabled());
}

} // namespace
