// New entries go after the file's last line, and the window shows them: the new row (every
// row an import added) is selected, with the cursor on it, and scrolled into view, wherever
// the list's order and the find field put it.
#include "dialogs/hostentrydialog.h"
#include "dialogs/importdialog.h"
#include "dialogs/modalscript.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "mainwin/adddialog.h"
#include "mainwin/hostfiltermodel.h"
#include "support/windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A Debian workstation's file with an ad-blocking list below: a long list, whose end is far
// out of sight.
std::string blockListHosts() {
    std::string text = "127.0.0.1\tlocalhost\n"
                       "127.0.1.1\tworkstation.example.org\tworkstation\n"
                       "\n"
                       "# The following lines are desirable for IPv6 capable hosts\n"
                       "::1     localhost ip6-localhost ip6-loopback\n"
                       "ff02::1 ip6-allnodes\n"
                       "ff02::2 ip6-allrouters\n"
                       "\n"
                       "# blocked\n";
    for (int i = 0; i < 300; ++i)
        text += "0.0.0.0 ads" + std::to_string(i) + ".example\n";
    return text;
}

// The host names of the file's entry lines, in file order.
std::vector<std::string> hostsInFile(const WindowFixture& f) {
    std::vector<std::string> names;
    std::istringstream lines(f.dir.read("hosts"));
    for (std::string line; std::getline(lines, line);) {
        if (const auto entry = parseHostsLine(line))
            names.emplace_back(entry->hostName);
    }
    return names;
}

std::vector<std::string> selectedHosts(const WindowFixture& f) {
    std::vector<std::string> names;
    for (const HostEntry* entry : f.window->selectedEntries())
        names.push_back(entry->hostName());
    return names;
}

// The row is in the list's visible part.
bool inView(QTreeView* list, const QModelIndex& index) {
    const QRect row = list->visualRect(index);
    return row.isValid() && list->viewport()->rect().contains(row.center());
}

void quickAdd(WindowFixture& f) {
    f.window->quickAddField()->setText("new.test");
    f.window->quickAddButton()->click();
}

void import(WindowFixture& f) {
    f.dir.write("more", "203.0.113.9\tnew.test\n203.0.113.10\tnewer.test\n");
    ModalScript script;
    script.then<ImportDialog>([&](ImportDialog* d) {
        // Another HOSTS file: the dialog opens on a browser found, or on any HTML page.
        d->sourceList()->setCurrentIndex(d->rowOf(kHostsFileSource));
        d->pathField()->setText(QString::fromStdString((f.dir / "more").string()));
        d->button(ImportDialog::ImportFile)->click();
        WindowFixture::waitFor([d] { return d->listBox()->count() == 2; });
        d->button(ImportDialog::SelectAll)->click();
        d->button(ImportDialog::AddSelections)->click();
        d->button(ImportDialog::Close)->click();
    });
    f.trigger("importAction");
    EXPECT_TRUE(script.finished());
}

struct NewRowCase {
    const char* name;
    std::function<void(WindowFixture&)> add;
    std::vector<std::string> added;
    const char* sort;     // a Sort By action first, or none
    const char* findText; // typed into the find field first, or none
};

void PrintTo(const NewRowCase& c, std::ostream* os) {
    *os << c.name;
}

class NewRows : public testing::TestWithParam<NewRowCase> {};

TEST_P(NewRows, GoAfterTheLastLineAndAreSelectedInView) {
    const NewRowCase& c = GetParam();
    WindowFixture f(blockListHosts());
    f.dns.add("new.test", "203.0.113.8");
    f.dns.add("newer.test", "203.0.113.10");
    f.window->resize(700, 400);
    f.window->show();
    f.start();
    QTreeView* list = f.window->hostList();
    if (c.sort)
        f.trigger(c.sort);
    if (c.findText) {
        f.window->findField()->setText(QString::fromUtf8(c.findText));
        ASSERT_TRUE(WindowFixture::waitFor([&] { return f.window->filterModel()->isFiltering(); }));
    }
    // The user is at the top of the list, on its first row.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    list->scrollToTop();

    c.add(f);
    // Written after the file's last line: at once, or once the run that looks the new hosts
    // up has ended.
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        const auto names = hostsInFile(f);
        return names.size() > c.added.size() &&
               std::equal(c.added.rbegin(), c.added.rend(), names.rbegin());
    })) << f.dir.read("hosts");
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return f.window->progressPanel()->isHidden() && f.action("verifyAllAction")->isEnabled();
    }));
    WindowFixture::process();

    // In the table after every entry of the file, in the order added.
    const std::size_t size = f.app->table.size();
    ASSERT_GT(size, c.added.size());
    for (std::size_t i = 0; i < c.added.size(); ++i)
        EXPECT_EQ(f.app->table.at(size - c.added.size() + i)->hostName(), c.added[i]);

    EXPECT_EQ(selectedHosts(f), c.added);
    EXPECT_EQ(f.window->selectionCount(), static_cast<int>(c.added.size()));
    const QModelIndex current = list->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.data().toString().toStdString(), c.added.front());
    EXPECT_TRUE(inView(list, current))
        << "row " << current.row() << " of " << list->model()->rowCount();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NewRows,
    testing::Values(
        NewRowCase{"Add", addWithTheDialog, {"new.test"}, nullptr, nullptr},
        NewRowCase{"QuickAdd", quickAdd, {"new.test"}, nullptr, nullptr},
        NewRowCase{"Import", import, {"new.test", "newer.test"}, nullptr, nullptr},
        // Sorted by name, the list is not sorted again: the row stays at the end.
        NewRowCase{
            "AddAfterSortingByName", addWithTheDialog, {"new.test"}, "sortByNameAction", nullptr},
        NewRowCase{"ImportAfterSortingByAddress",
                   import,
                   {"new.test", "newer.test"},
                   "sortByAddressAction",
                   nullptr},
        // The find field lets the new rows through: they are among the rows it shows.
        NewRowCase{"QuickAddWhileFinding", quickAdd, {"new.test"}, nullptr, "new"},
        NewRowCase{"ImportWhileFinding", import, {"new.test", "newer.test"}, nullptr, "test"}),
    [](const auto& info) { return std::string(info.param.name); });

// The find field hides the new row: nothing the user cannot see is selected, and the row is
// there once the field is emptied.
TEST(NewRows, HiddenByTheFindFieldSelectNothingUnseen) {
    WindowFixture f(blockListHosts());
    f.window->resize(700, 400);
    f.window->show();
    f.start();
    f.window->findField()->setText("ads1");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.window->filterModel()->isFiltering(); }));
    quickAdd(f);
    WindowFixture::process();
    EXPECT_TRUE(selectedHosts(f).empty());
    f.window->findField()->clear();
    WindowFixture::process();
    const QAbstractItemModel* shown = f.window->hostList()->model();
    EXPECT_EQ(shown->index(shown->rowCount() - 1, 0).data().toString(), "new.test");
}

} // namespace
