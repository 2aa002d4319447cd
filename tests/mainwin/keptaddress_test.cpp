// The Add and Change dialogs put an address the user keeps against the name service on the
// ignore list. That belongs to the change: a cancelled dialog takes it off again, Undo of the
// change takes it off, and Redo puts it back.
#include "dialogs/hostentrydialog.h"
#include "dialogs/modalscript.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "support/windowfixture.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using Field = HostEntryDialog::Field;

// Whether a line of the HOSTS file has `name` at `address`, however it is spaced.
bool fileLists(const WindowFixture& f, const std::string& address, const std::string& name) {
    std::istringstream lines(f.dir.read("hosts"));
    for (std::string line; std::getline(lines, line);) {
        const auto entry = parseHostsLine(line);
        if (entry && entry->address == address && entry->hostName == name)
            return true;
    }
    return false;
}

// A workstation's file with the NAS the user reaches at its own address; the name service
// has the NAS at another one.
const std::string kHosts = "127.0.0.1\tlocalhost\n"
                           "127.0.1.1\tworkstation.example.org\tworkstation\n"
                           "192.0.2.50\tnas.test\tnas # the file server\n"
                           "\n"
                           "# The following lines are desirable for IPv6 capable hosts\n"
                           "::1     localhost ip6-localhost ip6-loopback\n"
                           "ff02::1 ip6-allnodes\n"
                           "ff02::2 ip6-allrouters\n";
const char* const kOwnAddress = "198.51.100.7";

std::vector<std::string> ignored(const WindowFixture& f) {
    std::vector<std::string> texts;
    for (const IgnorePattern& pattern : f.app->ignores.patterns())
        texts.push_back(pattern.text);
    return texts;
}

void listAlready(WindowFixture& f, const char* text) {
    IgnorePattern pattern;
    ASSERT_TRUE(splitPattern(text, pattern));
    f.app->ignores.append(pattern);
}

// Types the name and the user's own address, presses Verify and waits for the answer (the
// scripted No to "Use the address from the name service?").
void typeOwnAddress(HostEntryDialog* d, const char* name) {
    d->field(Field::HostName)->setText(QString::fromUtf8(name));
    d->field(Field::Address)->setText(QString::fromUtf8(kOwnAddress));
    d->verifyButton()->click();
    EXPECT_TRUE(WindowFixture::waitFor([d] { return !d->isAsking(); }));
    EXPECT_EQ(d->field(Field::Address)->text(), kOwnAddress);
}

void selectHost(WindowFixture& f, const std::string& name) {
    QTreeView* list = f.window->hostList();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data().toString().toStdString() == name) {
            list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
            return;
        }
    }
    ADD_FAILURE() << name << " is not listed";
}

enum class Finish { Cancel, Escape, Ok };

struct KeptCase {
    const char* name;
    bool change; // Change on the NAS's row; else Add of a new host
    Finish finish;
    std::deque<bool> answers; // to the dialog's question, then to Add's about a duplicate
    bool listedBefore;        // the pattern was on the list before the dialog
    std::vector<std::string> listedAfter;
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptAddress : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptAddress, StaysOnTheIgnoreListOnlyWithTheChange) {
    const KeptCase& c = GetParam();
    WindowFixture f(kHosts);
    f.dns.add("nas.test", "203.0.113.20");
    f.dns.add("backup.test", "203.0.113.21");
    f.start();
    if (c.listedBefore)
        listAlready(f, kOwnAddress);
    f.prompter.answers = c.answers;
    const std::size_t entries = f.app->table.size();
    ModalScript script;
    script.then<HostEntryDialog>([&](HostEntryDialog* d) {
        typeOwnAddress(d, "nas.test");
        EXPECT_EQ(ignored(f), std::vector<std::string>{kOwnAddress}) << "listed while open";
        switch (c.finish) {
        case Finish::Cancel:
            d->cancelButton()->click();
            break;
        case Finish::Escape:
            QTest::keyClick(d, Qt::Key_Escape);
            break;
        case Finish::Ok:
            d->okButton()->click();
            break;
        }
    });
    if (c.change) {
        selectHost(f, "nas.test");
        f.trigger("changeEntryAction");
    } else {
        f.trigger("addEntryAction");
    }
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(ignored(f), c.listedAfter);
    EXPECT_EQ(f.app->table.size(), entries) << "no entry was added";
    EXPECT_EQ(f.window->undoStack()->count(), 0);
    EXPECT_EQ(f.app->table.at(2)->address(), "192.0.2.50");
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, KeptAddress,
    testing::Values(
        KeptCase{"AddCancelled", false, Finish::Cancel, {false}, false, {}},
        KeptCase{"AddEscaped", false, Finish::Escape, {false}, false, {}},
        KeptCase{"ChangeCancelled", true, Finish::Cancel, {false}, false, {}},
        KeptCase{"ChangeEscaped", true, Finish::Escape, {false}, false, {}},
        // OK, then No to adding a second entry for the NAS: no entry, no pattern.
        KeptCase{"AddOfADuplicateRefused", false, Finish::Ok, {false, false}, false, {}},
        // Only what the dialog put there goes.
        KeptCase{"AddCancelledListedBefore", false, Finish::Cancel, {false}, true, {kOwnAddress}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UndoCase {
    const char* name;
    bool change;
};

class KeptAddressUndo : public testing::TestWithParam<UndoCase> {};

TEST_P(KeptAddressUndo, UndoTakesItOffAndRedoPutsItBack) {
    const UndoCase& c = GetParam();
    WindowFixture f(kHosts);
    f.dns.add("nas.test", "203.0.113.20");
    f.dns.add("backup.test", "203.0.113.21");
    f.start();
    f.prompter.answers = {false};
    ModalScript script;
    script.then<HostEntryDialog>([&](HostEntryDialog* d) {
        typeOwnAddress(d, c.change ? "nas.test" : "backup.test");
        d->okButton()->click();
    });
    if (c.change) {
        selectHost(f, "nas.test");
        f.trigger("changeEntryAction");
    } else {
        f.trigger("addEntryAction");
    }
    ASSERT_TRUE(script.finished());
    auto fileHasIt = [&] {
        return fileLists(f, kOwnAddress, c.change ? "nas.test" : "backup.test");
    };
    ASSERT_TRUE(WindowFixture::waitFor(fileHasIt)) << f.dir.read("hosts");
    EXPECT_EQ(ignored(f), std::vector<std::string>{kOwnAddress});
    ASSERT_EQ(f.window->undoStack()->count(), 1);

    f.trigger("undoAction");
    EXPECT_TRUE(ignored(f).empty());
    EXPECT_TRUE(WindowFixture::waitFor([&] { return !fileHasIt(); })) << f.dir.read("hosts");
    if (c.change) {
        EXPECT_TRUE(WindowFixture::waitFor([&] { return fileLists(f, "192.0.2.50", "nas.test"); }))
            << f.dir.read("hosts");
    }

    f.trigger("redoAction");
    EXPECT_EQ(ignored(f), std::vector<std::string>{kOwnAddress});
    EXPECT_TRUE(WindowFixture::waitFor(fileHasIt)) << f.dir.read("hosts");

    // Taken off by hand meanwhile: Undo leaves the list as it is, Redo lists it once.
    f.app->ignores.replace({});
    f.trigger("undoAction");
    EXPECT_TRUE(ignored(f).empty());
    f.trigger("redoAction");
    EXPECT_EQ(ignored(f), std::vector<std::string>{kOwnAddress});
}

INSTANTIATE_TEST_SUITE_P(Dialogs, KeptAddressUndo,
                         testing::Values(UndoCase{"Add", false}, UndoCase{"Change", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
