// The find field: which rows it lets through, what the status line says, and that commands
// act on the rows shown.
#include "hosts/hosttable.h"
#include "mainwin/hostfiltermodel.h"
#include "mainwin/hosttablemodel.h"
#include "support/windowfixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Rows 0 to 3 in this order. "beta" occurs in one name and, in capitals, in another entry's alias.
// The addresses already ascend, while by name delta.test comes before gamma.test, so the two sort
// orders differ.
const char* const kHosts = "192.0.2.1 alpha.test a-one # first\n"
                           "192.0.2.2 beta.test\n"
                           "198.51.100.3 gamma.test # Office printer\n"
                           "203.0.113.4 delta.test BETA-alias\n";

// Reads the model the view itself uses, so the names come filtered and in display order, unlike a
// walk over the app's table.
QStringList shownNames(MainWindow& w) {
    QStringList names;
    const QAbstractItemModel* shown = w.hostList()->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        names << shown->index(row, 0).data().toString();
    return names;
}

// Types into the find field and waits for the filter to follow.
void typeFind(WindowFixture& f, const QString& text) {
    f.window->findField()->setText(text);
    // The field's text is set at once but the filter may take it over later; rows read before then
    // could still belong to the former text.
    WindowFixture::waitFor([&] { return f.window->filterModel()->text() == text; });
}

struct FindCase {
    const char* name;
    const char* typed;
    // Expected names in display order; the size also gives the first number of the status line.
    QStringList shown;
};

class Find : public testing::TestWithParam<FindCase> {};

TEST_P(Find, LetsThroughTheRowsThatContainTheText) {
    const FindCase& c = GetParam();
    WindowFixture f(kHosts);
    // Attached before the start and the typing so that it watches the changes both make. In
    // Warning mode a broken model rule is logged instead of ending the test.
    QAbstractItemModelTester tester(f.window->filterModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    f.start();
    typeFind(f, QString::fromUtf8(c.typed));
    EXPECT_EQ(shownNames(*f.window), c.shown);
    EXPECT_EQ(f.window->statusLine()->text(),
              QStringLiteral("%1 of 4 entries").arg(c.shown.size()));
}

// The first field becomes part of the test's name, so it must be unique and without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, Find,
    testing::Values(FindCase{"HostName", "gamma", {"gamma.test"}},
                    FindCase{"AnyCase", "ALPHA", {"alpha.test"}},
                    FindCase{"Address", "198.51.100", {"gamma.test"}},
                    FindCase{"Alias", "a-one", {"alpha.test"}},
                    FindCase{"Comment", "printer", {"gamma.test"}},
                    FindCase{"NameOrAlias", "beta", {"beta.test", "delta.test"}},
                    FindCase{"Nothing", "nowhere", {}}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(FindField, FindsTextBeyondAsciiAsTheListShowsIt) {
    // The literal is split after \x9f because the e that follows is a hex digit and would be read
    // as part of the escape. The lone \xe9 is not valid UTF-8.
    WindowFixture f("192.0.2.1 buero.test # B\xc3\xbcro Stra\xc3\x9f"
                    "e\n"
                    "192.0.2.2 plain.test # STRASSE\n"
                    "192.0.2.3 bad.test # caf\xe9 au lait\n");
    f.start();
    // Case is ignored beyond ASCII too, but ß is not taken for "ss": "straße" finds only the first
    // entry, while "STRA" finds both. A typed é does not match the invalid byte, which is shown as
    // the replacement character.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("BUERO"), {"buero.test"}},
        {QStringLiteral("B\u00dcRO"), {"buero.test"}},
        {QStringLiteral("stra\u00dfe"), {"buero.test"}},
        {QStringLiteral("STRA"), {"buero.test", "plain.test"}},
        {QStringLiteral("CAF"), {"bad.test"}},
        {QStringLiteral("caf\ufffd au"), {"bad.test"}}, // the byte that is no UTF-8, as shown
        {QStringLiteral("caf\u00e9"), {}},
    };
    for (const auto& [typed, shown] : cases) {
        typeFind(f, typed);
        EXPECT_EQ(shownNames(*f.window), shown) << typed.toStdString();
    }
}

TEST(FindField, TheSelectionStaysOnItsEntryWhileTheTextChanges) {
    WindowFixture f(kHosts);
    f.start();
    QTreeView* list = f.window->hostList();
    // Nothing is filtered yet, so row 3 is delta.test.
    list->selectionModel()->select(list->model()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // delta.test moves from row 3 to row 1, then to row 0 and back to row 3, so a selection kept
    // by row number would end up on another entry or none.
    for (const char* typed : {"beta", "delta", ""}) {
        typeFind(f, QString::fromLatin1(typed));
        ASSERT_EQ(f.window->selectedEntries().size(), 1u) << typed;
        EXPECT_EQ(f.window->selectedEntries()[0]->hostName(), "delta.test") << typed;
        EXPECT_EQ(f.window->selectionCount(), 1) << typed;
    }
    // A text that hides the selected row leaves nothing selected for the commands.
    typeFind(f, QStringLiteral("gamma"));
    EXPECT_TRUE(f.window->selectedEntries().empty());
    EXPECT_EQ(f.window->selectionCount(), 0);
}

TEST(FindField, EscapeAndAnEmptyFieldShowEveryRowAgain) {
    WindowFixture f(kHosts);
    f.window->show();
    f.window->activateWindow();
    // A widget has keyboard focus only in an active window, so the focus check below depends on
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window));
    f.start();
    // Focus starts elsewhere, so that finding it in the field proves the shortcut moved it.
    f.window->hostList()->setFocus();
    QTest::keySequence(f.window, QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_TRUE(f.window->findField()->hasFocus()) << "Ctrl+F goes to the find field";
    QTest::keyClicks(f.window->findField(), "gamma");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return shownNames(*f.window).size() == 1; }));
    QTest::keyClick(f.window->findField(), Qt::Key_Escape);
    EXPECT_TRUE(f.window->findField()->text().isEmpty());
    EXPECT_EQ(shownNames(*f.window).size(), 4) << "at once, without waiting";
    EXPECT_TRUE(f.window->statusLine()->text().isEmpty());
}

TEST(FindField, CommandsActOnTheRowsShown) {
    WindowFixture f(kHosts);
    f.start();
    typeFind(f, "beta");
    QTreeView* list = f.window->hostList();
    // Row 1 of the filtered list is delta.test, but row 1 of the table is beta.test; a command
    // that mixed up the two would remove the wrong entry.
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(f.window->selectedEntries().size(), 1u);
    EXPECT_EQ(f.window->selectedEntries()[0]->hostName(), "delta.test");

    // Yes to the question asked before removing.
    f.prompter.answers = {true};
    f.trigger("removeEntryAction");
    EXPECT_FALSE(f.app->table.hostExists("delta.test"));
    EXPECT_TRUE(f.app->table.hostExists("beta.test"));
    EXPECT_EQ(shownNames(*f.window), QStringList{"beta.test"});
    // The total falls with the removal, from 4 to 3, and beta.test is the one match left.
    EXPECT_EQ(f.window->statusLine()->text(), "1 of 3 entries");
}

TEST(FindField, AHeadingClickSortsTheTableAsTheMenuDoes) {
    WindowFixture f(kHosts);
    f.start();
    f.window->hostList()->header()->sectionClicked(HostTableModel::AddressColumn);
    std::vector<std::string> order;
    // Read from the table itself, not the view: the click reorders the entries, not only their
    // display.
    for (const auto& e : f.app->table)
        order.push_back(e->hostName());
    EXPECT_EQ(order,
              (std::vector<std::string>{"alpha.test", "beta.test", "gamma.test", "delta.test"}));
    f.window->hostList()->header()->sectionClicked(HostTableModel::HostColumn);
    EXPECT_EQ(shownNames(*f.window),
              (QStringList{"alpha.test", "beta.test", "delta.test", "gamma.test"}));

    // While these actions are off a heading click must change nothing; a sort by address would put
    // gamma.test before delta.test again.
    f.window->setRunActionsEnabled(false); // a run walks the table
    f.window->hostList()->header()->sectionClicked(HostTableModel::AddressColumn);
    EXPECT_EQ(shownNames(*f.window),
              (QStringList{"alpha.test", "beta.test", "delta.test", "gamma.test"}));
}

} // namespace
