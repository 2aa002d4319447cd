// Entries switched off and duplicate names in the window: the check box goes through the undo
// stack and rewrites the file, undo gives back the very bytes; duplicates are marked, can be
// shown alone, and quick add refuses to make one.
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "mainwin/hostfiltermodel.h"
#include "mainwin/hosttablemodel.h"
#include "resources/strings.h"
#include "support/windowfixture.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <set>

namespace {

const char* const kHosts = "# head\n"
                           "#\t192.0.2.1 off.test # note\n"
                           "192.0.2.2 Twice.test\n"
                           "192.0.2.3 once.test\n"
                           "198.51.100.4 twice.TEST\n"
                           "# 192.0.2.5 twice.test\n"
                           "192.0.2.6 dual.test\n"
                           "2001:db8::6 Dual.test\n";

QModelIndex hostCell(MainWindow& w, const char* name) {
    HostTableModel* model = w.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, HostTableModel::HostColumn);
        if (cell.data().toString() == QLatin1String(name))
            return cell;
    }
    return {};
}

// The box clicked twice, or clicked and undone, gives the file back byte for byte; in
// between the line has lost its comment sign or has "# " before it.
TEST(SwitchOff, TheCheckBoxRewritesTheLineAndBackGivesBackItsBytes) {
    struct Case {
        const char* line;
        const char* name;
        const char* between;
    };
    const Case cases[] = {
        {"#\t192.0.2.1 off.test # note\n", "off.test", "192.0.2.1 off.test # note\n"},
        {"#198.51.100.4 off.test a b\n", "off.test", "198.51.100.4 off.test a b\n"},
        {"192.0.2.3     on.test          #\n", "on.test", "# 192.0.2.3     on.test          #\n"},
    };
    const std::string head = "# head\n192.0.2.9     other.test          # x\n";
    for (const Case& c : cases) {
        for (const std::string back : {"click", "undoAction"}) {
            SCOPED_TRACE(c.line + back);
            const std::string file = head + c.line;
            WindowFixture f(file);
            QAbstractItemModelTester tester(
                f.window->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
            f.start();
            const QModelIndex cell = hostCell(*f.window, c.name);
            ASSERT_TRUE(cell.isValid());
            const auto checked = [&] {
                return cell.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            };
            const bool wasOn = checked();
            EXPECT_EQ(wasOn, c.line[0] != '#');

            f.window->model()->setData(cell, wasOn ? Qt::Unchecked : Qt::Checked,
                                       Qt::CheckStateRole);
            EXPECT_TRUE(WindowFixture::waitFor([&] {
                return f.dir.read("hosts") == head + c.between;
            })) << f.dir.read("hosts");
            EXPECT_NE(checked(), wasOn);
            EXPECT_EQ(f.window->undoStack()->count(), 1);

            if (back == "click")
                f.window->model()->setData(cell, wasOn ? Qt::Checked : Qt::Unchecked,
                                           Qt::CheckStateRole);
            else
                f.trigger(back.c_str());
            EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == file; }))
                << f.dir.read("hosts");
            EXPECT_EQ(checked(), wasOn);
        }
    }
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
    // One IPv4 and one IPv6 line: the name service answers each family from its own line.
    EXPECT_FALSE(duplicate("dual.test"));
    EXPECT_FALSE(duplicate("Dual.test"));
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

// Aliases count: a name that is an alias of one line and the host name of another is marked
// on both, the tooltip names the other line, and a line the resolver does not read is no
// duplicate of anything: its tooltip says why the machine ignores it.
TEST(Duplicates, AliasesCountAndTheTooltipNamesTheOtherLine) {
    WindowFixture f("192.0.2.1 nas.test files.test\n"
                    "192.0.2.2 other.test FILES.test\n"
                    "192.0.2.3 single.test\n"
                    "127.1 single.test\n");
    f.start();
    HostTableModel* model = f.window->model();
    const auto duplicate = [&](const char* name) {
        return hostCell(*f.window, name).data(HostTableModel::DuplicateRole).toBool();
    };
    EXPECT_TRUE(duplicate("nas.test"));
    EXPECT_TRUE(duplicate("other.test"));
    EXPECT_FALSE(duplicate("single.test"));
    EXPECT_EQ(model->duplicatedNames(), 1u);
    const QString tip = hostCell(*f.window, "nas.test").data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(text(Text::duplicateHost))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("192.0.2.2 other.test FILES.test")))
        << tip.toStdString();

    const QModelIndex notRead = model->index(3, HostTableModel::StatusColumn);
    EXPECT_EQ(notRead.data().toString(), QStringLiteral("Not read by the resolver"));
    EXPECT_TRUE(notRead.data(Qt::ForegroundRole).isValid()) << "greyed";
    EXPECT_FALSE(model->index(2, HostTableModel::StatusColumn).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(notRead.data(Qt::ToolTipRole).toString().contains(QStringLiteral("127.0.0.1")))
        << notRead.data(Qt::ToolTipRole).toString().toStdString();

    // The check box switches the line with its alias, as its tooltip and the undo step say:
    // no duplicate is left.
    const QString sharing = text(Text::sharedLineSwitched)
                                .arg(QStringLiteral("other.test"), QStringLiteral("FILES.test"));
    EXPECT_TRUE(
        hostCell(*f.window, "other.test").data(Qt::ToolTipRole).toString().contains(sharing));
    model->setData(hostCell(*f.window, "other.test"), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(WindowFixture::waitFor([&] { return !duplicate("nas.test"); }));
    EXPECT_TRUE(f.window->undoStack()->undoText().contains(sharing))
        << f.window->undoStack()->undoText().toStdString();
    // A line the resolver does not read has no check box.
    EXPECT_FALSE(model->index(3, HostTableModel::HostColumn).data(Qt::CheckStateRole).isValid());
    // Quick add finds an alias as it finds a host name.
    f.window->quickAddField()->setText(QStringLiteral("Files.test"));
    f.window->quickAdd();
    EXPECT_EQ(f.prompter.asked.value(0), text(Text::hostExists));
}

// Quick add refuses a host that a switched-on entry has; Add asks (the dialogs' tests).
TEST(Duplicates, QuickAddRefusesOnlyASwitchedOnHost) {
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

const char* const kTwice = "192.0.2.2 Twice.test\n"
                           "192.0.2.3 once.test\n"
                           "198.51.100.4 twice.TEST\n";

// An entry removed or put back, once the model is told, changes its rows at once, before anyone
// fills the rows again: the other line's name stops or starts being a duplicate.
TEST(Duplicates, ARemovalIsToldToTheRows) {
    HostTable table;
    HostsFile::parseInto(table, kTwice, nullptr);
    HostTableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.refill();
    ASSERT_TRUE(model.isDuplicate(0));
    ASSERT_TRUE(model.isDuplicate(2));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    table.at(2)->setRemoved(true);
    model.entriesChanged({table.at(2)});
    ASSERT_FALSE(model.isDuplicate(0));
    EXPECT_EQ(model.duplicatedNames(), 0u);
    std::set<int> told;
    for (const QList<QVariant>& signal : changed) {
        for (int row = signal.at(0).toModelIndex().row(); row <= signal.at(1).toModelIndex().row();
             ++row)
            told.insert(row);
    }
    EXPECT_EQ(told, (std::set<int>{0, 2}));

    table.at(2)->setRemoved(false);
    model.entriesChanged({table.at(2)});
    EXPECT_TRUE(model.isDuplicate(0) && model.isDuplicate(2));
    EXPECT_EQ(model.duplicatedNames(), 1u);
}

// Remove, Undo and Redo of one of two lines with the same name: the rows and the marks follow
// each step, and stay right once the entries' own notifications have arrived too.
TEST(Duplicates, FollowARemovalItsUndoAndItsRedo) {
    WindowFixture f(kTwice);
    QAbstractItemModelTester tester(f.window->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.start();
    HostTableModel* model = f.window->model();
    const auto rows = [&] {
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, HostTableModel::HostColumn).data().toString();
        return names;
    };
    const auto duplicate = [&](const char* name) {
        return hostCell(*f.window, name).data(HostTableModel::DuplicateRole).toBool();
    };
    QTreeView* list = f.window->hostList();
    list->selectionModel()->select(list->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.prompter.answers = {true};
    f.trigger("removeEntryAction");
    WindowFixture::process();
    EXPECT_EQ(rows(), (QStringList{"Twice.test", "once.test"}));
    EXPECT_FALSE(duplicate("Twice.test"));
    EXPECT_EQ(model->duplicatedNames(), 0u);

    f.trigger("undoAction");
    WindowFixture::process();
    EXPECT_EQ(rows(), (QStringList{"Twice.test", "once.test", "twice.TEST"}));
    EXPECT_TRUE(duplicate("Twice.test"));
    EXPECT_TRUE(duplicate("twice.TEST"));
    EXPECT_EQ(model->duplicatedNames(), 1u);

    f.trigger("redoAction");
    WindowFixture::process();
    EXPECT_EQ(rows(), (QStringList{"Twice.test", "once.test"}));
    EXPECT_FALSE(duplicate("Twice.test"));
    EXPECT_EQ(model->duplicatedNames(), 0u);
}

} // namespace
