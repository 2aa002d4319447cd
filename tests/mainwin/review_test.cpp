// A Verify run in the window ends with a review of what it found, before anything is written:
// the user ticks the new addresses to take, keeps their own, applies them as one undo step and
// one write on the file as it is then, or closes the review and nothing changes.
#include "dialogs/verifyreviewdialog.h"
#include "hosts/hosttable.h"
#include "mainwin/debianhosts.h"
#include "mainwin/hosttablemodel.h"
#include "session/hostswriter.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QUndoStack>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// An office's file: a box of the user's own that DNS knows elsewhere, a moved host, one DNS
// confirms, a VPN address and the broadcast line of a block list's header, a sinkhole, a host
// DNS does not know and one whose name server never answers.
const std::string kOffice = "# office\n"
                            "203.0.113.50 dev.example.test # dev box\n"
                            "192.0.2.1\tmoved.test\n"
                            "192.0.2.5 same.test\n"
                            "10.8.0.5 intranet.corp\n"
                            "255.255.255.255 broadcasthost\n"
                            "0.0.0.0 ads.test\n"
                            "192.0.2.9 gone.test\n"
                            "192.0.2.10 silent.test\n";

void officeRecords(FakeResolver& dns) {
    dns.add("dev.example.test", "198.51.100.50");
    dns.add("moved.test", "198.51.100.7");
    dns.add("same.test", "192.0.2.5");
    dns.add("intranet.corp", "198.51.100.60");
    dns.add("broadcasthost", "198.51.100.61");
    dns.add("ads.test", "198.51.100.62");
    dns.silent.insert("silent.test");
}

// The review the run ends with, once it is on screen.
VerifyReviewDialog* awaitReview(WindowFixture& f) {
    VerifyReviewDialog* review = nullptr;
    WindowFixture::waitFor([&] {
        review = f.window->review();
        return review != nullptr && review->isVisible();
    });
    return review;
}

// Verify All, and the review it ends with.
VerifyReviewDialog* verifyAll(WindowFixture& f) {
    f.trigger("verifyAllAction");
    return awaitReview(f);
}

// The window on the office's file, with the name service's records of it.
struct OfficeWindow : WindowFixture {
    OfficeWindow()
        : WindowFixture(kOffice) {
        officeRecords(dns);
        start();
    }
};

// Counts the ends of the window's runs from before the command that starts one.
class RunEnds {
public:
    // Counted on this thread, as the window hears of them: from its relay.
    explicit RunEnds(WindowFixture& f)
        : m_f(f) {
        QObject::connect(&f.window->runRelay(), &RunReportRelay::finished, &m_here,
                         [this] { ++m_ends; });
    }
    // Waits for the next run's end and the menus coming back.
    void await() {
        ++m_awaited;
        ASSERT_TRUE(WindowFixture::waitFor([&] {
            return m_ends >= m_awaited && m_f.action("verifyAllAction")->isEnabled() &&
                   m_f.runLockFree();
        }));
        WindowFixture::process();
    }

private:
    WindowFixture& m_f;
    QObject m_here;
    int m_ends = 0;
    int m_awaited = 0;
};

std::vector<std::string> listed(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->item(i)->text().toStdString());
    return items;
}

std::vector<std::string> ignorePatterns(WindowFixture& f) {
    std::vector<std::string> texts;
    for (const auto& pattern : f.app->ignores.patterns())
        texts.push_back(pattern.text);
    return texts;
}

QModelIndex rowOf(const VerifyReviewDialog* review, const std::string& host) {
    const NewAddressModel* model = review->newAddressModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, NewAddressModel::HostColumn).data().toString().toStdString() == host)
            return model->index(row, NewAddressModel::HostColumn);
    }
    ADD_FAILURE() << host << " is not in the review";
    return {};
}

// Clicks the row's tick box, as the user does.
void setTicked(VerifyReviewDialog* review, const std::string& host, bool ticked) {
    review->newAddressModel()->setData(rowOf(review, host), ticked ? Qt::Checked : Qt::Unchecked,
                                       Qt::CheckStateRole);
}

void keepMine(VerifyReviewDialog* review, const std::string& host) {
    review->newAddressList()->selectionModel()->select(
        rowOf(review, host), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(review->keepMineButton()->isEnabled());
    review->keepMineButton()->click();
}

QString statusOf(WindowFixture& f, const std::string& host) {
    HostTableModel* model = f.window->model();
    return model->index(model->rowOf(entryNamed(f, host)), HostTableModel::StatusColumn)
        .data()
        .toString();
}

// Saves what the review looks like when HOSTKITE_SCREENSHOTS names a directory (a run under
// Xvfb, to look at it).
void screenshot(QWidget* widget, const char* name) {
    const QString dir = qEnvironmentVariable("HOSTKITE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

TEST(Review, ListsWhatTheRunFoundAndWritesNothingYet) {
    OfficeWindow f;
    VerifyReviewDialog* review = verifyAll(f);
    ASSERT_NE(review, nullptr);
    screenshot(review, "review-verify-all");

    EXPECT_TRUE(review->isModal());
    const NewAddressModel* model = review->newAddressModel();
    ASSERT_EQ(model->rowCount(), 2);
    const std::pair<const char*, std::array<const char*, 3>> rows[] = {
        {"dev.example.test", {"203.0.113.50", "198.51.100.50", "changes"}},
        {"moved.test", {"192.0.2.1", "198.51.100.7", "changes"}},
    };
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const auto& [host, texts] = rows[row];
        EXPECT_EQ(model->index(row, NewAddressModel::HostColumn).data().toString(), host);
        EXPECT_EQ(model->index(row, NewAddressModel::HostColumn).data(Qt::CheckStateRole).toInt(),
                  Qt::Checked);
        for (int column = 1; column < NewAddressModel::ColumnCount; ++column)
            EXPECT_EQ(model->index(row, column).data().toString(), texts[column - 1]);
    }
    EXPECT_EQ(listed(review->unknownList()),
              std::vector<std::string>{"gone.test \u2014 192.0.2.9"});
    EXPECT_EQ(listed(review->noAnswerList()),
              std::vector<std::string>{"silent.test \u2014 192.0.2.10"});
    EXPECT_TRUE(f.prompter.asked.isEmpty()) << "the review replaces the message";

    // Nothing is written before the user decides, and the table says what is known.
    EXPECT_EQ(f.dir.read("hosts"), kOffice);
    EXPECT_EQ(statusOf(f, "dev.example.test"), "Other address in DNS");
    EXPECT_EQ(statusOf(f, "same.test"), "OK");
    EXPECT_EQ(statusOf(f, "intranet.corp"), "Not asked: private");
    EXPECT_EQ(statusOf(f, "ads.test"), "Not asked: block list");
    EXPECT_EQ(statusOf(f, "gone.test"), "Invalid Host");
    EXPECT_EQ(statusOf(f, "silent.test"), "") << "no answer in time says nothing";
    EXPECT_EQ(entryNamed(f, "silent.test")->state(), HostState::Ok);
    // Names asked: dev, moved, same, gone, silent; passed over: the VPN, broadcast, sinkhole.
    const QString summary = "Done Verifying: 5 names asked, 0 addresses changed, 2 to review, "
                            "1 unknown, 1 no answer; 3 passed over (2 block list, 1 private)";
    EXPECT_EQ(f.window->statusLine()->text(), summary);
    EXPECT_EQ(review->findChild<QLabel*>(QStringLiteral("summaryLabel"))->text(), summary);
    EXPECT_THAT(f.dns.queries(),
                testing::UnorderedElementsAre("A dev.example.test", "A moved.test", "A same.test",
                                              "A gone.test", "A silent.test"));
    review->closeButton()->click();
}

struct Decision {
    const char* name;
    std::function<void(VerifyReviewDialog*)> decide;
    bool apply; // Apply; otherwise Close
    std::string after;
    std::vector<std::string> ignored;
    QString summary;
};

void PrintTo(const Decision& c, std::ostream* os) {
    *os << c.name;
}

const std::string kBothTaken = "# office\n"
                               "198.51.100.50\tdev.example.test # dev box\n"
                               "198.51.100.7\tmoved.test\n"
                               "192.0.2.5 same.test\n"
                               "10.8.0.5 intranet.corp\n"
                               "255.255.255.255 broadcasthost\n"
                               "0.0.0.0 ads.test\n"
                               "192.0.2.9 gone.test\n"
                               "192.0.2.10 silent.test\n";

const std::string kMovedTaken = "# office\n"
                                "203.0.113.50 dev.example.test # dev box\n"
                                "198.51.100.7\tmoved.test\n"
                                "192.0.2.5 same.test\n"
                                "10.8.0.5 intranet.corp\n"
                                "255.255.255.255 broadcasthost\n"
                                "0.0.0.0 ads.test\n"
                                "192.0.2.9 gone.test\n"
                                "192.0.2.10 silent.test\n";

const QString kTail = QStringLiteral(", 1 unknown, 1 no answer; 3 passed over (2 block list, 1 "
                                     "private)");

class Decisions : public testing::TestWithParam<Decision> {};

// Only the ticked lines change, in one write and one undo step that gives the file's bytes
// back; Keep Mine's address goes on the ignore list with that step; Close changes nothing.
TEST_P(Decisions, ChangeOnlyTheTickedLines) {
    const Decision& c = GetParam();
    OfficeWindow f;
    VerifyReviewDialog* review = verifyAll(f);
    ASSERT_NE(review, nullptr);
    QUndoStack* stack = f.window->undoStack();
    const int stepsBefore = stack->count();
    c.decide(review);
    screenshot(review, c.name);
    if (c.apply)
        review->applyButton()->click();
    else
        review->closeButton()->click();
    WindowFixture::process();
    EXPECT_EQ(f.window->review(), nullptr);

    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == c.after; }))
        << f.dir.read("hosts");
    EXPECT_EQ(ignorePatterns(f), c.ignored);
    EXPECT_EQ(f.window->statusLine()->text(), c.summary);
    const bool stepped = c.after != kOffice || !c.ignored.empty();
    ASSERT_EQ(stack->count(), stepsBefore + (stepped ? 1 : 0));
    if (!stepped)
        return;

    f.trigger("undoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == kOffice; }))
        << f.dir.read("hosts");
    EXPECT_TRUE(ignorePatterns(f).empty());
    f.trigger("redoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == c.after; }))
        << f.dir.read("hosts");
    EXPECT_EQ(ignorePatterns(f), c.ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Review, Decisions,
    testing::Values(
        Decision{"ApplyAll",
                 [](VerifyReviewDialog*) {},
                 true,
                 kBothTaken,
                 {},
                 "Done Verifying: 5 names asked, 2 addresses changed" + kTail},
        Decision{"Untick",
                 [](VerifyReviewDialog* r) { setTicked(r, "dev.example.test", false); },
                 true,
                 kMovedTaken,
                 {},
                 "Done Verifying: 5 names asked, 1 address changed, 1 kept" + kTail},
        Decision{"UntickAndTickAgain",
                 [](VerifyReviewDialog* r) {
                     setTicked(r, "moved.test", false);
                     setTicked(r, "moved.test", true);
                 },
                 true,
                 kBothTaken,
                 {},
                 "Done Verifying: 5 names asked, 2 addresses changed" + kTail},
        Decision{"KeepMine",
                 [](VerifyReviewDialog* r) { keepMine(r, "dev.example.test"); },
                 true,
                 kMovedTaken,
                 {"203.0.113.50"},
                 "Done Verifying: 5 names asked, 1 address changed, 1 kept" + kTail},
        // Ticked again, the row changes after all and nothing goes on the list.
        Decision{"KeepMineThenTick",
                 [](VerifyReviewDialog* r) {
                     keepMine(r, "dev.example.test");
                     setTicked(r, "dev.example.test", true);
                 },
                 true,
                 kBothTaken,
                 {},
                 "Done Verifying: 5 names asked, 2 addresses changed" + kTail},
        // Keep Mine alone is worth an Apply: the address goes on the list, no line changes.
        Decision{"KeepMineOnly",
                 [](VerifyReviewDialog* r) {
                     r->findChild<QPushButton*>(QStringLiteral("untickAllButton"))->click();
                     EXPECT_FALSE(r->applyButton()->isEnabled());
                     keepMine(r, "dev.example.test");
                     EXPECT_TRUE(r->applyButton()->isEnabled());
                 },
                 true,
                 kOffice,
                 {"203.0.113.50"},
                 "Done Verifying: 5 names asked, 0 addresses changed, 2 kept" + kTail},
        Decision{"CloseAfterKeepMine",
                 [](VerifyReviewDialog* r) { keepMine(r, "dev.example.test"); },
                 false,
                 kOffice,
                 {},
                 "Done Verifying: 5 names asked, 0 addresses changed, 2 kept" + kTail}),
    [](const testing::TestParamInfo<Decision>& info) { return std::string(info.param.name); });

// Kept with Keep Mine, the address is left alone by the next Verify All.
TEST(Review, AKeptAddressIsNotAskedAboutAgain) {
    OfficeWindow f;
    VerifyReviewDialog* review = verifyAll(f);
    ASSERT_NE(review, nullptr);
    keepMine(review, "dev.example.test");
    setTicked(review, "moved.test", false);
    review->applyButton()->click();
    WindowFixture::process();

    review = verifyAll(f);
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->newAddressModel()->rowCount(), 1);
    EXPECT_EQ(rowOf(review, "moved.test").row(), 0);
    EXPECT_EQ(statusOf(f, "dev.example.test"), "Not asked: ignored");
    EXPECT_TRUE(f.window->statusLine()->text().contains("(2 block list, 1 private, 1 ignored)"))
        << f.window->statusLine()->text().toStdString();
    review->closeButton()->click();
}

struct OtherProgram {
    const char* name;
    std::string theirs; // what another program writes while the review is open
    std::string after;  // the file after Apply
    bool passedOver;    // the status line says a change no longer applied
};

void PrintTo(const OtherProgram& c, std::ostream* os) {
    *os << c.name;
}

class ApplyOnTheirFile : public testing::TestWithParam<OtherProgram> {};

// Apply makes the ticked changes on the file as it is then: another program's line stays, and
// a line that program changed keeps its change.
TEST_P(ApplyOnTheirFile, KeepsTheirChange) {
    const OtherProgram& c = GetParam();
    OfficeWindow f;
    VerifyReviewDialog* review = verifyAll(f);
    ASSERT_NE(review, nullptr);
    // The run's own writes are done: a write of another program meanwhile would be refused
    // and asked about, as any write over another program's change is.
    const HostsWriter* writer = f.window->findChild<HostsWriter*>();
    ASSERT_NE(writer, nullptr);
    for (int i = 0; i < 2; ++i) {
        WindowFixture::process();
        ASSERT_TRUE(WindowFixture::waitFor([&] { return !writer->hasResultsToCome(); }));
    }
    f.dir.write("hosts", c.theirs);
    review->applyButton()->click();
    WindowFixture::process();

    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == c.after; }))
        << f.dir.read("hosts");
    EXPECT_EQ(f.window->statusLine()->text().contains("another program changed their lines"),
              c.passedOver)
        << f.window->statusLine()->text().toStdString();
    EXPECT_TRUE(f.prompter.asked.isEmpty()) << f.prompter.asked.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Review, ApplyOnTheirFile,
    testing::Values(OtherProgram{"ALineAdded", kOffice + "10.8.0.1\tvpn-gateway\n",
                                 kBothTaken + "10.8.0.1\tvpn-gateway\n", false},
                    OtherProgram{"TheirEditOfATickedLine",
                                 "# office\n"
                                 "203.0.113.50 dev.example.test # dev box\n"
                                 "192.0.2.77 moved.test # theirs\n"
                                 "192.0.2.5 same.test\n",
                                 "# office\n"
                                 "198.51.100.50\tdev.example.test # dev box\n"
                                 "192.0.2.77 moved.test # theirs\n"
                                 "192.0.2.5 same.test\n",
                                 true}),
    [](const testing::TestParamInfo<OtherProgram>& info) { return std::string(info.param.name); });

// Without new addresses the review lists the names without an address and offers only Close.
TEST(Review, WithoutNewAddressesListsTheFailuresOnly) {
    WindowFixture f("192.0.2.9 gone.test\n192.0.2.5 same.test\n");
    f.dns.add("same.test", "192.0.2.5");
    f.start();
    selectHost(f, "gone.test");
    f.trigger("verifySelectedAction");
    VerifyReviewDialog* review = awaitReview(f);
    ASSERT_NE(review, nullptr);
    screenshot(review, "review-failures-only");
    EXPECT_FALSE(review->applyButton()->isVisible());
    EXPECT_FALSE(review->findChild<QWidget*>(QStringLiteral("newAddressGroup"))->isVisible());
    EXPECT_FALSE(review->findChild<QWidget*>(QStringLiteral("noAnswerGroup"))->isVisible());
    EXPECT_EQ(listed(review->unknownList()),
              std::vector<std::string>{"gone.test \u2014 192.0.2.9"});
    review->closeButton()->click();
    EXPECT_EQ(statusOf(f, "same.test"), "") << "not selected, never verified";
}

// A line whose first field is a host name is no entry the resolver reads: the address found for
// its name is a change the review proposes like any other, and Apply makes it an entry.
TEST(Review, ProposesAnAddressForALineWhoseFirstFieldIsAName) {
    const std::string before = "nas-box nas.test # the NAS\n192.0.2.5 same.test\n";
    WindowFixture f(before);
    f.dns.add("nas.test", "192.0.2.40");
    f.dns.add("same.test", "192.0.2.5");
    f.start();
    EXPECT_EQ(entryNamed(f, "nas.test")->state(), HostState::NotRead);
    VerifyReviewDialog* review = verifyAll(f);
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->newAddressModel()->rowCount(), 1);
    const QModelIndex row = rowOf(review, "nas.test");
    EXPECT_EQ(row.siblingAtColumn(1).data().toString(), "nas-box");
    EXPECT_EQ(row.siblingAtColumn(2).data().toString(), "192.0.2.40");
    EXPECT_EQ(f.dir.read("hosts"), before);
    EXPECT_EQ(entryNamed(f, "nas.test")->state(), HostState::NotRead);

    review->applyButton()->click();
    const std::string after = "192.0.2.40\tnas.test # the NAS\n192.0.2.5 same.test\n";
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == after; }))
        << f.dir.read("hosts");
    EXPECT_EQ(entryNamed(f, "nas.test")->state(), HostState::Ok);
    f.trigger("undoAction");
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == before; }))
        << f.dir.read("hosts");
    EXPECT_EQ(entryNamed(f, "nas.test")->state(), HostState::NotRead);
}

// A host added without an address takes the address its run finds: that is why it was added.
// The run after a quick add shows no review of its own, also when the name is unknown.
TEST(Review, QuickAddTakesTheAddressWithoutAReview) {
    WindowFixture f("192.0.2.1 a.test\n");
    f.dns.add("new.test", "198.51.100.9");
    f.start();
    RunEnds runs(f);
    for (const char* host : {"new.test", "typo.test"}) {
        f.window->quickAddField()->setText(QString::fromLatin1(host));
        f.window->quickAddButton()->click();
        // The run that follows a quick add is asked for, queued, once the host is added.
        ASSERT_TRUE(WindowFixture::waitFor([&] {
            const HostEntry* added = entryNamed(f, host);
            return added != nullptr && added->state() != HostState::Unresolved;
        }));
        runs.await();
    }
    EXPECT_TRUE(WindowFixture::waitFor([&] {
        return f.dir.read("hosts").starts_with("192.0.2.1 a.test\n198.51.100.9\tnew.test\n");
    })) << f.dir.read("hosts");
    EXPECT_EQ(f.window->review(), nullptr);
    EXPECT_EQ(statusOf(f, "typo.test"), "Invalid Host");
}

// Stop ends the run while the name server still holds every answer back: the end and the
// review come at once, and the answers that come later change nothing.
TEST(Review, StopEndsTheRunWithoutWaitingForAnswers) {
    OfficeWindow f;
    f.dns.hold();
    RunEnds runs(f);
    f.trigger("verifyAllAction");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.dns.heldBack() == 5; }));
    f.window->stopButton()->click();
    runs.await();
    EXPECT_EQ(f.dns.heldBack(), 5) << "the run ended while the lookups still wait";
    EXPECT_EQ(f.window->review(), nullptr) << "nothing found before Stop";
    EXPECT_TRUE(f.window->progressPanel()->isHidden());
    EXPECT_EQ(f.window->statusLine()->text(),
              "Stopped: 0 names asked, 0 addresses changed; 3 passed over (2 block list, 1 "
              "private)");

    f.dns.release();
    ASSERT_TRUE(WindowFixture::waitFor([&] { return f.dns.busy() == 0; }));
    WindowFixture::process();
    EXPECT_EQ(f.dir.read("hosts"), kOffice);
    for (const char* host : {"dev.example.test", "moved.test", "gone.test", "silent.test"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(statusOf(f, host), "");
    }
    EXPECT_EQ(entryNamed(f, "moved.test")->address(), "192.0.2.1");
}

// Until a verification says something about an entry, its status is empty.
TEST(Review, AnEntryNeverVerifiedShowsNoStatus) {
    WindowFixture f(kDebianHosts);
    f.start();
    for (int row = 0; row < f.window->model()->rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(f.window->model()->index(row, HostTableModel::StatusColumn).data().toString(),
                  "");
    }
    selectHost(f, "localhost");
    RunEnds runs(f);
    f.trigger("verifySelectedAction");
    runs.await();
    EXPECT_EQ(statusOf(f, "localhost"), "Not asked: loopback");
    EXPECT_EQ(statusOf(f, "nas.test"), "");
}

} // namespace
