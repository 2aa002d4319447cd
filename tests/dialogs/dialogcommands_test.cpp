// The main window's commands that open dialogs: Add, Change, Import, Edit Mirrors, Ignore
// List and About, driven through their real modal runs.
#include "dialogs/aboutdialog.h"
#include "dialogs/hostentrydialog.h"
#include "dialogs/ignorelistdialog.h"
#include "dialogs/importdialog.h"
#include "dialogs/mirrorsdialog.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "mainwin/hosttablemodel.h"
#include "modalscript.h"
#include "resources/strings.h"
#include "support/windowfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

using Field = HostEntryDialog::Field;

// Read through the model, not the table, so a check on these names covers what the list shows: its
// order, and a host that is there twice.
QStringList rowNames(MainWindow& w) {
    QStringList names;
    for (int row = 0; row < w.model()->rowCount(); ++row)
        names << w.model()->index(row, 0).data().toString();
    return names;
}

// Counts the program events of one kind that reach the window.
class EventCounter final : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type)
        : m_type(type) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            ++count;
        return false;
    }
    int count = 0;

private:
    QEvent::Type m_type;
};

// Where a dialog of this size stands when centred over the window.
QPoint centredOver(const QWidget* owner, QSize size) {
    // The outer frame counts, title bar included, and halves are cut to whole pixels. A frame at
    // 100,80 of 600 by 400 and a dialog of 400 by 200 give 200,180.
    const QRect frame = owner->frameGeometry();
    return {frame.x() + (frame.width() - size.width()) / 2,
            frame.y() + (frame.height() - size.height()) / 2};
}

// Presses Verify and waits for the name service's answer.
void verify(HostEntryDialog* d) {
    // The click only starts the lookup; the wait handles events until the dialog is no longer
    // asking. The answer is not judged, so a failed lookup ends the wait as well, and a timeout is
    // recorded without stopping the script.
    d->verifyButton()->click();
    EXPECT_TRUE(WindowFixture::waitFor([d] { return !d->isAsking(); }));
}

// Takes the lock as a worker thread would, so that the command under test meets a lock another
// thread owns. The join makes sure the attempt is over before the command is triggered, and
// nothing here releases the lock afterwards. The assertion leaves only the thread's function: when
// it fails, the test is marked failed but goes on.
void holdOnAnotherThread(TryLock& lock) {
    std::thread([&] { ASSERT_TRUE(lock.tryLock()); }).join();
}

TEST(AddCommand, ConfirmedPutsTheEntryLastAndWritesTheFile) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.start();
    f.dns.add("new.test", "192.0.2.50");
    QSignalSpy saves(f.window, &MainWindow::saveHostsRequested);
    ModalScript script;
    // The step is queued before the trigger because the trigger returns only when the dialog has
    // closed. What needs the open dialog is checked in here, what the command leaves behind after
    // the trigger.
    script.then<HostEntryDialog>([&](HostEntryDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Add Entry");
        EXPECT_EQ(d->parentWidget(), f.window);
        for (int i = 0; i < HostEntryDialog::FieldCount; ++i)
            EXPECT_TRUE(d->field(Field(i))->text().isEmpty());
        EXPECT_FALSE(d->okButton()->isEnabled());
        d->field(Field::HostName)->setText("new.test");
        d->field(Field::Comments)->setText("added by hand");
        verify(d);
        d->okButton()->click();
    });
    f.trigger("addEntryAction");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(rowNames(*f.window), (QStringList{"alpha.test", "new.test"}));
    ASSERT_EQ(f.app->table.size(), 2u);
    const HostEntry& added = *f.app->table.at(1);
    EXPECT_EQ(added.address(), "192.0.2.50");
    EXPECT_EQ(added.statusText(), "OK");
    // Lets queued events run first, so that a second request still on its way would be counted
    // too.
    WindowFixture::process();
    EXPECT_EQ(saves.count(), 1);
    // The file is written some time after the request, so its text is waited for. The old line
    // keeps its space after the address, and the new one has a tab there.
    EXPECT_TRUE(WindowFixture::waitFor([&] {
        return f.dir.read("hosts") ==
               "192.0.2.1 alpha.test\n192.0.2.50\tnew.test # added by hand\n";
    })) << f.dir.read("hosts");
    EXPECT_FALSE(f.app->table.runLock.isHeld()) << "released after the dialog";
    EXPECT_GT(f.app->settings.entryGeometry.width, 0) << "the geometry is captured";
}

TEST(AddCommand, CancelledAddsNothingAndStillKeepsTheGeometry) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.start();
    QSignalSpy saves(f.window, &MainWindow::saveHostsRequested);
    // Position, then size. The dialog has to open at 30,40 with 520 by 230; the script moves it to
    // 60,70, and that position with the unchanged size must be stored although the dialog is
    // cancelled.
    f.app->settings.entryGeometry = {30, 40, 520, 230};
    QPoint shownAt;
    QSize shownSize;
    ModalScript script;
    script.then<HostEntryDialog>([&](HostEntryDialog* d) {
        shownAt = d->pos();
        shownSize = d->size();
        d->move(60, 70);
        d->field(Field::HostName)->setText("never.test");
        d->cancelButton()->click();
    });
    f.trigger("addEntryButtonAction");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shownAt, QPoint(30, 40));
    EXPECT_EQ(shownSize, QSize(520, 230));
    EXPECT_EQ(rowNames(*f.window), QStringList{"alpha.test"});
    EXPECT_EQ(f.app->table.size(), 1u);
    // Without this a save request still in the queue would be missed, and the zero below would
    // prove nothing.
    WindowFixture::process();
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(f.app->settings.entryGeometry, (WindowGeometry{60, 70, 520, 230}));
    EXPECT_FALSE(f.app->table.runLock.isHeld());
}

TEST(AddCommand, DuringARunBeepsAndOpensNothing) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.start();
    holdOnAnotherThread(f.app->table.runLock);
    ModalScript script; // fails on any dialog
    f.trigger("addEntryAction");
    f.trigger("addEntryButtonAction");
    // One beep for each of the two actions: both have to find runLock taken and give up before a
    // dialog is made.
    EXPECT_EQ(f.beeps, 2);
    EXPECT_EQ(script.opened(), 0);
    EXPECT_EQ(f.app->table.size(), 1u);
}

// A second entry for a host is asked about first; only switched-on entries of the same address
// family count (an IPv6 line beside an IPv4 one is how a name gets both), in any letter case,
// and No adds nothing.
TEST(AddCommand, AsksBeforeAddingAHostThatIsAlreadyThere) {
    struct Case {
        const char* typed;
        const char* address;
        // What the prompter replies. The last three cases answer No and still expect the new row,
        // which shows that the duplicate question did not decide there.
        bool answer;
        bool asked;
        QStringList rows;
    };
    const QString duplicate = text(Text::askAddDuplicate);
    for (const Case& c : {
             Case{"ALPHA.test", "192.0.2.9", false, true, {"alpha.test", "off.test"}},
             Case{"alpha.test", "192.0.2.9", true, true, {"alpha.test", "off.test", "alpha.test"}},
             Case{"alpha.test",
                  "2001:db8::9",
                  false,
                  false,
                  {"alpha.test", "off.test", "alpha.test"}},
             Case{"off.test", "192.0.2.9", false, false, {"alpha.test", "off.test", "off.test"}},
             Case{"beta.test", "192.0.2.9", false, false, {"alpha.test", "off.test", "beta.test"}},
         }) {
        // A fresh window for each case, so that rows and undo steps start anew. The line behind
        // "#" is loaded as a row as well, which is why off.test is in every expected list.
        WindowFixture f("192.0.2.1 alpha.test\n# 192.0.2.2 off.test\n");
        f.start();
        f.prompter.answers = {c.answer};
        ModalScript script;
        script.then<HostEntryDialog>([&](HostEntryDialog* d) {
            d->field(Field::HostName)->setText(QString::fromUtf8(c.typed));
            // Typed by hand, as the lookup finds none of these names. Its family is what the IPv6
            // case turns on.
            d->field(Field::Address)->setText(QString::fromUtf8(c.address));
            verify(d); // fails: the fake name service does not know it
            d->okButton()->click();
        });
        f.trigger("addEntryAction");
        EXPECT_TRUE(script.finished()) << c.typed;
        // Looks only for the duplicate question, so some other question on the way would not fail
        // the case.
        EXPECT_EQ(f.prompter.asked.contains(duplicate), c.asked) << c.typed;
        EXPECT_EQ(rowNames(*f.window), c.rows) << c.typed;
        EXPECT_EQ(f.app->table.size(), static_cast<std::size_t>(c.rows.size())) << c.typed;
        // The file gives two rows without an undo step, and each added entry is one step: three
        // rows make 1, a refused entry leaves 0.
        EXPECT_EQ(f.window->undoStack()->count(), c.rows.size() - 2) << c.typed;
    }
}

TEST(ChangeCommand, WithTwoRowsSelectedBeeps) {
    WindowFixture f("192.0.2.1 alpha.test\n192.0.2.2 beta.test\n");
    f.start();
    f.window->hostList()->selectAll();
    ASSERT_EQ(f.window->selectionCount(), 2);
    ModalScript script;
    f.trigger("changeEntryAction");
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(script.opened(), 0);
}

TEST(ChangeCommand, AnEntryBeingVerifiedBeeps) {
    WindowFixture f("192.0.2.1 alpha.test\n192.0.2.2 beta.test\n");
    f.start();
    QTreeView* list = f.window->hostList();
    list->setCurrentIndex(list->model()->index(1, 0));
    // This is the lock of the one entry under the cursor, not runLock; Change has to get it before
    // it opens the dialog.
    holdOnAnotherThread(f.app->table.at(1)->entryLock);
    ModalScript script;
    f.trigger("changeEntryButtonAction");
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(script.opened(), 0);
}

TEST(ChangeCommand, WithoutASelectionEditsTheCursorRowAndStoresOnlyWhatChanged) {
    WindowFixture f("192.0.2.1 alpha.test a1 # first\n192.0.2.2 beta.test b1 # second\n");
    f.start();
    QSignalSpy saves(f.window, &MainWindow::saveHostsRequested);
    QTreeView* list = f.window->hostList();
    // NoUpdate moves the cursor and leaves the selection alone. The view's own setCurrentIndex
    // would normally select the row too, and the case without a selection would not be tested.
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0),
                                            QItemSelectionModel::NoUpdate);
    ASSERT_EQ(f.window->selectionCount(), 0);
    // Change does not need runLock: a run that holds it does not stop the edit.
    holdOnAnotherThread(f.app->table.runLock);
    // Kept across the dialog: the checks after it rely on Change editing this very entry and not
    // putting a new one in its place.
    HostEntry& beta = *f.app->table.at(1);
    const std::string firstComments = f.app->table.at(0)->comments();
    bool lockedWhileOpen = false;
    ModalScript script;
    script.then<HostEntryDialog>([&](HostEntryDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Change Entry");
        EXPECT_EQ(d->field(Field::HostName)->text(), "beta.test");
        EXPECT_TRUE(d->okButton()->isEnabled());
        // Asks from a second thread, as a run would, whether the entry can be taken while the
        // dialog is open. Should the attempt succeed, the lock would stay held and the isHeld
        // check below would fail as well.
        std::thread([&] { lockedWhileOpen = !beta.entryLock.tryLock(); }).join();
        d->field(Field::Comments)->setText("edited");
        d->okButton()->click();
    });
    f.trigger("changeEntryAction");
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(lockedWhileOpen);
    EXPECT_FALSE(beta.entryLock.isHeld());
    EXPECT_EQ(beta.hostName(), "beta.test");
    // The space at the end belongs to the text aliasesText gives; only the comment was edited, so
    // the alias has to come through unchanged.
    EXPECT_EQ(beta.aliasesText(), "b1 ");
    EXPECT_EQ(f.app->table.at(0)->comments(), firstComments);
    WindowFixture::process();
    EXPECT_EQ(saves.count(), 1);
    // The write does not wait for the run either.
    const std::string expected =
        "192.0.2.1 alpha.test a1 # first\n192.0.2.2\tbeta.test b1 # edited\n";
    // Only the edited line is formed anew, with a tab after its address; the first keeps its
    // space, byte for byte.
    EXPECT_TRUE(WindowFixture::waitFor([&] { return f.dir.read("hosts") == expected; }))
        << f.dir.read("hosts");
}

TEST(ChangeCommand, CancelledWritesNothing) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.start();
    QSignalSpy saves(f.window, &MainWindow::saveHostsRequested);
    ModalScript script;
    script.then<HostEntryDialog>([](HostEntryDialog* d) {
        d->field(Field::Comments)->setText("# not kept");
        d->cancelButton()->click();
    });
    f.trigger("changeEntryAction"); // the cursor is on the first row after start
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(f.app->table.at(0)->comments(), "");
    WindowFixture::process();
    EXPECT_EQ(saves.count(), 0);
    EXPECT_GT(f.app->settings.entryGeometry.width, 0);
}

TEST(ChangeCommand, WithNoRowsDoesNothing) {
    WindowFixture f;
    f.start();
    ModalScript script;
    f.trigger("changeEntryAction");
    // An empty list is passed over in silence, unlike two selected rows or a locked entry, which
    // beep.
    EXPECT_EQ(f.beeps, 0);
    EXPECT_EQ(script.opened(), 0);
}

class ImportCommand : public testing::Test {
protected:
    // The table of sources outlives a single test. Source 6, the one the import below uses, gets
    // its default file name back, so that no test starts with a path an earlier one left.
    void TearDown() override { importSources()[6].defaultFile = "bookmark.htm"; }
};

TEST_F(ImportCommand, AddedHostsAreVerifiedAfterTheDialogCloses) {
    WindowFixture f("192.0.2.2 beta.test\n");
    f.start();
    // Only alpha.test is known to the name service, so the run below must end with one host Ok and
    // the other, gamma.test, as InvalidHost.
    f.dns.add("alpha.test", "192.0.2.1");
    QSignalSpy verifies(f.window, &MainWindow::verifyUnresolvedRequested);
    // A position without a size: the dialog still has to open at 20,10, and its real width must
    // replace the 0 when it closes.
    f.app->settings.importGeometry = {20, 10, 0, 0};
    QPoint shownAt;
    ModalScript script;
    script.then<ImportDialog>([&](ImportDialog* d) {
        shownAt = d->pos();
        d->sourceList()->setCurrentIndex(d->rowOf(6));
        d->pathField()->setText(HOSTKITE_TEST_DATA "/bookmark.htm");
        // The spy has to exist before the click, or a quick answer could be missed. The hosts are
        // there to select only once the file has been read, hence the wait before Select All.
        QSignalSpy read(d, &ImportDialog::fileRead);
        d->button(ImportDialog::ImportFile)->click();
        ASSERT_TRUE(WindowFixture::waitFor([&] { return read.count() == 1; }));
        d->button(ImportDialog::SelectAll)->click();
        d->button(ImportDialog::AddSelections)->click();
        EXPECT_EQ(verifies.count(), 0) << "not before the dialog has closed";
        d->button(ImportDialog::Close)->click();
    });
    f.trigger("importAction");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shownAt, QPoint(20, 10));
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::someHostsExist)});
    // beta.test was in the table before the import and is not doubled; the two new hosts follow
    // it.
    EXPECT_EQ(rowNames(*f.window), (QStringList{"beta.test", "alpha.test", "gamma.test"}));
    EXPECT_EQ(f.app->settings.importGeometry.x, 20);
    EXPECT_GT(f.app->settings.importGeometry.width, 0);
    // The run that follows looks the new hosts up and writes the file.
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return f.app->table.at(1)->state() == HostState::Ok &&
               f.app->table.at(2)->state() == HostState::InvalidHost;
    }));
    // One request covers both added hosts.
    EXPECT_EQ(verifies.count(), 1);
    EXPECT_EQ(f.app->table.at(1)->address(), "192.0.2.1");
    ASSERT_TRUE(WindowFixture::waitFor(
        [&] { return f.dir.read("hosts").find("alpha.test") != std::string::npos; }));
}

TEST_F(ImportCommand, NothingAddedStartsNoVerification) {
    WindowFixture f("192.0.2.2 beta.test\n");
    f.start();
    QSignalSpy verifies(f.window, &MainWindow::verifyUnresolvedRequested);
    ModalScript script;
    script.then<ImportDialog>([](ImportDialog* d) { d->reject(); });
    f.trigger("importAction");
    WindowFixture::process();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(verifies.count(), 0);
}

TEST(ListEditorCommands, OpenWithoutWaitingAndOnceEach) {
    WindowFixture f;
    f.start();
    f.app->mirrors = {"/srv/a/hosts"};
    ModalScript script; // none of these is modal
    f.trigger("editMirrorsAction");
    // The argument is a null pointer that only carries the dialog's type, from which the template
    // parameter is deduced. Hidden dialogs are left out, because a closed editor can remain a
    // child of the window until its deletion is processed.
    auto open = [&]<typename Dialog>(Dialog*) {
        QList<Dialog*> shown;
        for (auto* d : f.window->findChildren<Dialog*>())
            if (d->isVisible())
                shown << d;
        return shown;
    };
    const auto openMirrors = [&] { return open(static_cast<MirrorsDialog*>(nullptr)); };
    const auto openIgnores = [&] { return open(static_cast<IgnoreListDialog*>(nullptr)); };
    ASSERT_EQ(openMirrors().size(), 1);
    MirrorsDialog* mirrors = openMirrors().front();
    EXPECT_FALSE(mirrors->isModal());
    EXPECT_EQ(mirrors->parentWidget(), f.window);
    EXPECT_EQ(mirrors->listBox()->count(), 1);
    f.trigger("editMirrorsAction");
    EXPECT_EQ(openMirrors(), QList<MirrorsDialog*>{mirrors}) << "raised, not doubled";

    f.trigger("ignoreListAction");
    ASSERT_EQ(openIgnores().size(), 1);
    EXPECT_EQ(openMirrors().size(), 1);

    mirrors->entryField()->setText("/srv/b/hosts");
    mirrors->addButton()->click();
    mirrors->okButton()->click();
    // Read with no events handled in between: OK has to store the list before its click returns.
    EXPECT_EQ(f.app->mirrors, (MirrorList{"/srv/a/hosts", "/srv/b/hosts"}));
    WindowFixture::process(); // the closed editor goes away
    EXPECT_TRUE(openMirrors().isEmpty());
    f.trigger("editMirrorsAction");
    ASSERT_EQ(openMirrors().size(), 1);
    // The reopened editor is filled from the stored list: the mirror set at the start and the one
    // just added make 2.
    EXPECT_EQ(openMirrors().front()->listBox()->count(), 2);
    EXPECT_EQ(script.opened(), 0);
}

TEST(AboutCommand, ShowsTheVersionCentredOverTheWindow) {
    WindowFixture f;
    // The window gets a known place and is shown before the command, so that its frame is a real
    // one to centre over.
    f.window->setGeometry(50, 40, 700, 520);
    f.window->show();
    f.start();
    QString version;
    QPoint at, expected;
    ModalScript script;
    script.then<AboutDialog>([&](AboutDialog* d) {
        version = d->versionLabel()->text();
        at = d->pos();
        // Worked out while the dialog is open, since its size is needed and the dialog is
        // destroyed when it closes.
        expected = centredOver(f.window, d->size());
        d->closeButton()->click();
    });
    f.trigger("aboutAction");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(version, "Hostkite Version 1.01");
    EXPECT_EQ(at, expected);
    EXPECT_TRUE(f.window->findChildren<AboutDialog*>().isEmpty()) << "destroyed when closed";
}

TEST(DialogPlacement, AGeometryNeverStoredCentresAndAnUnreachableOneIsPulledBack) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    f.window->setGeometry(100, 80, 600, 400);
    f.window->show();
    f.start();
    QPoint at, expected;
    QRect shown;
    ModalScript script;
    // The steps are used up in order, one for each dialog: the first trigger runs the first step,
    // the second trigger the other.
    script
        .then<HostEntryDialog>([&](HostEntryDialog* d) {
            at = d->pos();
            expected = centredOver(f.window, d->size());
            d->reject();
        })
        .then<HostEntryDialog>([&](HostEntryDialog* d) {
            shown = d->frameGeometry();
            d->reject();
        });
    f.trigger("changeEntryAction"); // first run: no stored geometry
    EXPECT_EQ(at, expected);
    // Replaces what the first dialog stored on closing. The point lies far to the right of the
    // screen and above it.
    f.app->settings.entryGeometry = {5000, -3000, 400, 200}; // a screen that is gone
    f.trigger("changeEntryAction");
    EXPECT_TRUE(script.finished());
    const QRect screen = f.window->screen()->availableGeometry();
    // The whole frame, title bar included, must lie in the area the desktop leaves free; a corner
    // still in view would not be enough.
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y();
}

} // namespace
