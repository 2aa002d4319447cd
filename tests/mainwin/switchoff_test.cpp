// Entries switched off and duplicate names in the window: the check box goes through the undo
// stack and rewrites the file, undo gives back the very bytes; duplicates are marked, can be
// shown alone, and Add asks before making one.
#include "hosts/hosttable.h"
#include "mainwin/hostfiltermodel.h"
#include "mainwin/hosttablemodel.h"
#include "resources/strings.h"
#include "support/windowfixture.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QTreeView>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

const char* const kHosts = "# head\n"
                           "#\t192.0.2.1 off.test # note\n"
                           "192.0.2.2 Twice.test\n"
                           "192.0.2.3 once.test\n"
                           "198.51.100.4 twice.TEST\n"
                           "# 192.0.2.5 twice.test\n";

QModelIndex hostCell(MainWindow& w, const char* name) {
    HostTableModel* model = w.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, HostTableModel::HostColumn);
        if (cell.data().toString() == QLatin1String(name))
            return cell;
    }
    return {};
}

TEST(SwitchOff, TheCheckBoxRewritesTheFileAndUndoGivesBackItsBytes) {
    WindowFixture f(kHosts);
    QAbstractItemModelTester tester(f.window->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    f.start();
    const QModelIndex off = hostCell(*f.window, "off.test");
    ASSERT_TRUE(off.isValid());
    EXPECT_EQ(off.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);

    f.window->model()->setData(off, Qt::Checked, Qt::CheckStateRole);
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return f.dir.read("hosts").find("\n192.0.2.1     off.test          # note\n") !=
               std::string::npos;
    })) << f.dir.read("hosts");
    EXPECT_TRUE(WindowFixture::waitFor(
        [&] { return off.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked; }));
    EXPECT_EQ(f.window->undoStack()->count(), 1);

    f.trigger("undoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] {
        return f.dir.read("hosts").find("\n#\t192.0.2.1 off.test # note\n") != std::string::npos;
    })) << f.dir.read("hosts");
}

TEST(Duplicates, AreMarkedAmongSwitchedOnEntriesAndCanBeShownAlone) {
    WindowFixture f(kHosts);
    f.start();
    HostTableModel* model = f.window->model();
    auto duplicate = [&](const char* name) {
        return hostCell(*f.window, name).data(HostTableModel::DuplicateRole).toBool();
    };
    EXPECT_TRUE(duplicate("Twice.test"));
    EXPECT_TRUE(duplicate("twice.TEST"));
    EXPECT_FALSE(duplicate("once.test"));
    EXPECT_FALSE(duplicate("twice.test")); // switched off
    EXPECT_EQ(model->duplicatedNames(), 1u);
    EXPECT_TRUE(hostCell(*f.window, "Twice.test")
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(text(Text::duplicateHost)));

    f.window->duplicatesOnlyBox()->setChecked(true);
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.window->filterModel()->rowCount() == 2; }));

    // Switching one of them off leaves no duplicate, and the other row follows.
    model->setData(hostCell(*f.window, "twice.TEST"), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(WindowFixture::waitFor([&] { return !duplicate("Twice.test"); }));
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.window->filterModel()->rowCount() == 0; }));
}

TEST(Duplicates, QuickAddRefusesAndAddAsksFirst) {
    WindowFixture f(kHosts);
    f.start();
    f.window->quickAddField()->setText(QStringLiteral("ONCE.test"));
    f.window->quickAdd();
    EXPECT_EQ(f.prompter.asked.value(0), text(Text::hostExists));
    // A name only a switched-off entry has is no duplicate.
    f.window->quickAddField()->setText(QStringLiteral("off.test"));
    f.window->quickAdd();
    EXPECT_TRUE(f.app->table.hostExists("off.test"));
    EXPECT_EQ(f.prompter.asked.size(), 1);
}

} // namespace
