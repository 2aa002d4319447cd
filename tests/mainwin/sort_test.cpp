// Sorting: the model orders the table, the list and the find field's rows follow it, the
// selection stays on its entries, and a heading click sorts as the menu does.
#include "hosts/hosttable.h"
#include "mainwin/hostfiltermodel.h"
#include "mainwin/hosttablemodel.h"
#include "support/windowfixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>
#include <QUndoStack>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Every key orders these differently. gone.test is removed once the window has started.
const char* const kHosts = "192.0.2.20 delta.test d2 # b-note\n"
                           "10.0.0.3 Alpha.test # c-note\n"
                           "192.0.2.3 charlie.test a1 b1 # a-note\n"
                           "9.0.0.1 bravo.test z9\n"
                           "192.0.2.9 gone.test m1 # removed\n";

// The host names of the whole table, removed entries included.
std::vector<std::string> tableOrder(const WindowFixture& f) {
    std::vector<std::string> names;
    for (const auto& entry : f.app->table)
        names.push_back(entry->hostName());
    return names;
}

// The host names of the list's rows, as the view shows them (through the find field's filter).
std::vector<std::string> shownOrder(const WindowFixture& f) {
    std::vector<std::string> names;
    const QAbstractItemModel* shown = f.window->hostList()->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        names.push_back(
            shown->index(row, HostTableModel::HostColumn).data().toString().toStdString());
    return names;
}

std::vector<std::string> selectedNames(const WindowFixture& f) {
    std::vector<std::string> names;
    for (const HostEntry* entry : f.window->selectedEntries())
        names.push_back(entry->hostName());
    return names;
}

// A window over kHosts with a state for each status order and gone.test removed.
void startWithStates(WindowFixture& f) {
    f.start();
    HostTable& t = f.app->table;
    t.at(0)->setState(HostState::InvalidAddress); // delta
    t.at(2)->setState(HostState::InvalidHost);    // charlie
    t.at(3)->setState(HostState::Unresolved);     // bravo
    t.at(4)->setRemoved(true);                    // gone
    f.window->refillHostList();
}

struct SortCase {
    const char* name;
    int column;
    const char* action;
    std::vector<std::string> order; // of the whole table
};

void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class Sort : public testing::TestWithParam<SortCase> {};

// The menu item, a click on the column's heading and the model's own sort give one order, the
// removed entry sorted with the rest; descending is that order reversed.
TEST_P(Sort, TheHeadingAndTheMenuGiveTheSameOrder) {
    const SortCase& c = GetParam();
    std::vector<std::string> rows = c.order;
    std::erase(rows, "gone.test");

    // One window at a time: the last one made gets the entries' notifications.
    {
        WindowFixture f(kHosts);
        startWithStates(f);
        f.trigger(c.action);
        EXPECT_EQ(tableOrder(f), c.order);
        EXPECT_EQ(shownOrder(f), rows);
    }
    {
        WindowFixture f(kHosts);
        startWithStates(f);
        f.window->hostList()->header()->sectionClicked(c.column);
        EXPECT_EQ(tableOrder(f), c.order);
        EXPECT_EQ(shownOrder(f), rows);
    }
    {
        WindowFixture f(kHosts);
        startWithStates(f);
        f.window->model()->sort(c.column, Qt::DescendingOrder);
        EXPECT_EQ(tableOrder(f), std::vector<std::string>(c.order.rbegin(), c.order.rend()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Sort,
    testing::Values(
        // Bytes: capitals before small letters.
        SortCase{"Name",
                 HostTableModel::HostColumn,
                 "sortByNameAction",
                 {"Alpha.test", "bravo.test", "charlie.test", "delta.test", "gone.test"}},
        // Unresolved, InvalidAddress, InvalidHost, then OK by name.
        SortCase{"Status",
                 HostTableModel::StatusColumn,
                 "sortByStatusAction",
                 {"bravo.test", "delta.test", "charlie.test", "Alpha.test", "gone.test"}},
        // Addresses as text, not as numbers.
        SortCase{"Address",
                 HostTableModel::AddressColumn,
                 "sortByAddressAction",
                 {"Alpha.test", "delta.test", "charlie.test", "gone.test", "bravo.test"}},
        SortCase{"Aliases",
                 HostTableModel::AliasesColumn,
                 "sortByAliasesAction",
                 {"Alpha.test", "charlie.test", "delta.test", "gone.test", "bravo.test"}},
        SortCase{"Comments",
                 HostTableModel::CommentsColumn,
                 "sortByCommentsAction",
                 {"bravo.test", "charlie.test", "delta.test", "Alpha.test", "gone.test"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the find field hiding rows, the selected rows and the cursor keep their entries through
// a sort, the field's rows come in the table's new order (the filter never sorts on its own),
// and the hidden rows are sorted too.
TEST(Sort, TheSelectionAndTheCursorKeepTheirEntriesBehindTheFindField) {
    WindowFixture f("192.0.2.1 delta.test\n"
                    "192.0.2.2 alpha.test\n"
                    "192.0.2.3 echo.other\n"
                    "192.0.2.4 charlie.test\n"
                    "192.0.2.5 bravo.other\n"
                    "192.0.2.6 foxtrot.test\n");
    QAbstractItemModelTester modelTester(f.window->model(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester filterTester(f.window->filterModel(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.start();
    f.window->findField()->setText(QStringLiteral(".test"));
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.window->filterModel()->isFiltering(); }));
    ASSERT_EQ(shownOrder(f), (std::vector<std::string>{"delta.test", "alpha.test", "charlie.test",
                                                       "foxtrot.test"}));
    QTreeView* list = f.window->hostList();
    QItemSelectionModel* selection = list->selectionModel();
    const QAbstractItemModel* shown = list->model();
    selection->select(shown->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(shown->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(shown->index(3, HostTableModel::AddressColumn),
                               QItemSelectionModel::NoUpdate);
    ASSERT_EQ(selectedNames(f), (std::vector<std::string>{"delta.test", "charlie.test"}));

    f.trigger("sortByNameAction");
    EXPECT_EQ(shownOrder(f), (std::vector<std::string>{"alpha.test", "charlie.test", "delta.test",
                                                       "foxtrot.test"}));
    EXPECT_EQ(selectedNames(f), (std::vector<std::string>{"charlie.test", "delta.test"}));
    EXPECT_EQ(f.window->selectionCount(), 2);
    EXPECT_EQ(list->currentIndex().row(), 3);
    EXPECT_EQ(list->currentIndex().column(), HostTableModel::AddressColumn);
    EXPECT_EQ(f.window->filterModel()->sortColumn(), -1);

    f.window->findField()->clear();
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !f.window->filterModel()->isFiltering(); }));
    EXPECT_EQ(shownOrder(f),
              (std::vector<std::string>{"alpha.test", "bravo.other", "charlie.test", "delta.test",
                                        "echo.other", "foxtrot.test"}));
    EXPECT_EQ(selectedNames(f), (std::vector<std::string>{"charlie.test", "delta.test"}));
}

// Sorting changes only the order: no write, no undo step. The next write has the new order,
// each line with the comment lines before it.
TEST(Sort, WritesNothingUntilTheNextWriteWhichHasTheNewOrder) {
    const std::string original = "# head\n"
                                 "192.0.2.2 beta.test\n"
                                 "# about alpha\n"
                                 "192.0.2.1 alpha.test\n";
    WindowFixture f(original);
    f.start();
    f.trigger("sortByNameAction");
    WindowFixture::process();
    EXPECT_EQ(f.dir.read("hosts"), original);
    EXPECT_EQ(f.window->undoStack()->count(), 0);
    EXPECT_FALSE(f.action("undoAction")->isEnabled());

    f.trigger("saveAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] {
        return f.dir.read("hosts") == "# head\n"
                                      "# about alpha\n"
                                      "192.0.2.1 alpha.test\n"
                                      "192.0.2.2 beta.test\n";
    })) << f.dir.read("hosts");
}

} // namespace

// Entries of one key keep the order they had, in either direction: the file's order of two
// lines for one name is what the resolver goes by, and a sort must not shuffle it.
TEST(Sort, EntriesOfEqualKeysKeepTheirOrder) {
    WindowFixture f("192.0.2.7 same.test # first\n"
                    "192.0.2.1 other.test\n"
                    "192.0.2.5 same.test # second\n"
                    "192.0.2.6 same.test # third\n");
    f.start();
    auto sameOrder = [&] {
        std::vector<std::string> addresses;
        for (const auto& entry : f.app->table)
            if (entry->hostName() == "same.test")
                addresses.push_back(entry->address());
        return addresses;
    };
    const std::vector<std::string> fileOrder{"192.0.2.7", "192.0.2.5", "192.0.2.6"};
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        f.window->model()->sort(HostTableModel::HostColumn, order);
        EXPECT_EQ(sameOrder(), fileOrder) << "order " << order;
    }
}
