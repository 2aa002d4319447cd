/*
 * Exercises four dialogs: two list editors that share the ListEditorDialog base, the prompt for
 * the favorites path and the about box. Each test seeds the state in f.app, builds a dialog on it,
 * works the widgets through the dialog's accessors and then compares both the widgets and f.app.
 * The seeding has to come first, because the dialogs are expected to show that state once
 * constructed. The editing dialogs write back to f.app on OK alone, so a check made before that
 * click sees the old values. The closing tests cover the about box's button and the layout that
 * all four have in common.
 */
#include "dialogfixture.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/favoritespathdialog.h"
#include "dialogs/ignorelistdialog.h"
#include "dialogs/mirrorsdialog.h"
#include "hosts/lists.h"
#include "resources/strings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Takes the base class, so it serves both list editors. The rows come back in display order with
// duplicates kept.
QStringList items(const ListEditorDialog& dialog) {
    QStringList texts;
    for (int i = 0; i < dialog.listBox()->count(); ++i)
        texts << dialog.listBox()->item(i)->text();
    return texts;
}

// Each setText replaces the whole field, so a text has to be added before the next one is set. The
// stored lists are not touched by this.
void addItems(ListEditorDialog& dialog, const QStringList& texts) {
    for (const QString& t : texts) {
        dialog.entryField()->setText(t);
        dialog.addButton()->click();
    }
}

// Reduces the patterns to their texts, in the list's order, so they can be compared with plain
// strings.
std::vector<std::string> patternTexts(const IgnoreList& list) {
    std::vector<std::string> texts;
    for (const auto& p : list.patterns())
        texts.push_back(p.text);
    return texts;
}

TEST(SmallDialogs, ListEditorsAreBuiltWithTheirTextsAndButtons) {
    DialogFixture f;
    // The set sorts its paths, so this reversed order must not be the one that the box shows.
    f.app->mirrors = {"/srv/b/hosts", "/srv/a/hosts"};
    IgnorePattern p;
    // splitPattern cuts at the first three dots, giving the parts 10, 1, * and *. A text with
    // fewer dots would be refused.
    splitPattern("10.1.*.*", p);
    f.app->ignores.append(p);

    MirrorsDialog mirrors(nullptr, *f.app);
    EXPECT_EQ(mirrors.windowTitle(), "Mirror Hosts File");
    EXPECT_EQ(mirrors.findChild<QLabel*>("headingLabel")->text(),
              "These files will mirror your main Hosts file.");
    EXPECT_EQ(items(mirrors), (QStringList{"/srv/a/hosts", "/srv/b/hosts"})) << "the set's order";
    EXPECT_TRUE(mirrors.entryField()->text().isEmpty());
    EXPECT_EQ(mirrors.browseButton()->text(), "Browse...");

    IgnoreListDialog ignores(nullptr, *f.app);
    EXPECT_EQ(ignores.windowTitle(), "Ignore These Addresses");
    EXPECT_EQ(ignores.findChild<QLabel*>("headingLabel")->text(),
              "Hostkite will not modify entries like these.");
    EXPECT_EQ(items(ignores), QStringList{"10.1.*.*"});
    EXPECT_EQ(ignores.findChild<QPushButton*>("browseButton"), nullptr)
        << "no Browse... in the ignore list";
}

TEST(SmallDialogs, MirrorDuplicatesCollapseAndTheSetOrderShowsNextTime) {
    DialogFixture f;
    f.app->mirrors = {"/old/hosts"};
    MirrorsDialog dialog(nullptr, *f.app);
    addItems(dialog, {"/srv/b/hosts", "/srv/a/hosts", "/srv/b/hosts"});
    EXPECT_EQ(items(dialog),
              (QStringList{"/old/hosts", "/srv/b/hosts", "/srv/a/hosts", "/srv/b/hosts"}))
        << "the list box takes anything";
    EXPECT_TRUE(dialog.entryField()->text().isEmpty());
    // Row 0 is /old/hosts. Once it is gone the rows are b, a, b, and the set keeps one b and puts
    // a first.
    dialog.listBox()->setCurrentRow(0);
    dialog.removeButton()->click();
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(f.app->mirrors, (MirrorList{"/srv/a/hosts", "/srv/b/hosts"}));

    // A new dialog on the same f.app shows the stored set, whereas the first one still has its
    // rows as they were typed.
    MirrorsDialog again(nullptr, *f.app);
    EXPECT_EQ(items(again), (QStringList{"/srv/a/hosts", "/srv/b/hosts"}));
}

TEST(SmallDialogs, MirrorPathsKeepTheirBytesAndRelativeOnesAreStoredInFull) {
    DialogFixture f;
    // The lone byte e9 is not valid UTF-8. OK writes the whole list back, so this path must
    // survive the trip through the list box even though the test never edits it.
    const std::string odd = "/srv/caf\xe9/hosts";
    f.app->mirrors = {odd};
    MirrorsDialog dialog(nullptr, *f.app);
    // A relative path starting with a digit would come back from hostkite.dat as a pattern.
    addItems(dialog, {"2nd/hosts"});
    dialog.okButton()->click();
    const auto expectedRelative = (std::filesystem::current_path() / "2nd/hosts").string();
    // The order of the two paths in the braces does not matter, because MirrorList sorts them
    // itself.
    EXPECT_EQ(f.app->mirrors, (MirrorList{odd, expectedRelative}));
}

TEST(SmallDialogs, MirrorBrowseFillsTheFieldOnlyWhenConfirmed) {
    DialogFixture f;
    MirrorsDialog dialog(nullptr, *f.app);
    // Gives the field a text to lose: a cancelled browse has to leave it alone, and a confirmed
    // one replaces it.
    dialog.entryField()->setText("typed");
    dialog.browseButton()->click(); // cancelled
    EXPECT_EQ(dialog.entryField()->text(), "typed");
    f.prompter.files = {"/mnt/backup/Hosts"};
    dialog.browseButton()->click();
    EXPECT_EQ(dialog.entryField()->text(), "/mnt/backup/Hosts");
    EXPECT_TRUE(items(dialog).isEmpty()) << "the list is unchanged until Add";
    // The prompter notes each request, the cancelled one included, hence two entries in both
    // lists.
    EXPECT_EQ(f.prompter.starts, (QStringList{"Hosts", "Hosts"}));
    EXPECT_EQ(f.prompter.asked, (QStringList{QString(), QString()})) << "no title of its own";
}

TEST(SmallDialogs, IgnorePatternsWithFewerThanThreeDotsAreDropped) {
    DialogFixture f;
    IgnoreListDialog dialog(nullptr, *f.app);
    addItems(dialog, {"10.1.*.*", "192.168", "*", " 203.0.113.* ", "*.*.*.7", "a.b.c.d"});
    // The count shows that Add takes any text. The patterns are trimmed and filtered on OK, where
    // "192.168" and "*" fall for want of dots and "a.b.c.d" for its first letter.
    EXPECT_EQ(dialog.listBox()->count(), 6);
    dialog.okButton()->click();
    // Blanks around a pattern are dropped; a pattern that starts with neither a digit nor "*"
    // could never match an address and would read back from hostkite.dat as a mirror path.
    EXPECT_EQ(patternTexts(f.app->ignores),
              (std::vector<std::string>{"10.1.*.*", "203.0.113.*", "*.*.*.7"}));
    // A star stands for any part: "203.0.113.*" covers the first address and "*.*.*.7" the second.
    // The last address differs from "10.1.*.*" in its second part and ends in 1, not 7.
    EXPECT_TRUE(f.app->ignores.matches("203.0.113.9"));
    EXPECT_TRUE(f.app->ignores.matches("198.51.100.7"));
    EXPECT_FALSE(f.app->ignores.matches("10.2.0.1"));

    IgnoreListDialog again(nullptr, *f.app);
    EXPECT_EQ(items(again), (QStringList{"10.1.*.*", "203.0.113.*", "*.*.*.7"}));
}

TEST(SmallDialogs, CancelAndEscapeChangeNothing) {
    DialogFixture f;
    f.app->mirrors = {"/srv/a/hosts"};
    MirrorsDialog mirrors(nullptr, *f.app);
    addItems(mirrors, {"/srv/b/hosts"});
    // The added path is in the list box at this point, so the check on f.app shows that Cancel
    // discards real edits.
    mirrors.cancelButton()->click();
    EXPECT_EQ(mirrors.result(), QDialog::Rejected);
    EXPECT_EQ(f.app->mirrors, MirrorList{"/srv/a/hosts"});

    IgnoreListDialog ignores(nullptr, *f.app);
    addItems(ignores, {"10.1.*.*"});
    ignores.show();
    // The dialog is shown for real because Escape is sent as a key press, unlike the clicks
    // elsewhere, which work on a hidden dialog.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ignores));
    QTest::keyClick(ignores.listBox(), Qt::Key_Escape);
    EXPECT_EQ(ignores.result(), QDialog::Rejected);
    EXPECT_TRUE(f.app->ignores.empty());
}

TEST(SmallDialogs, AddWithAnEmptyFieldAndRemoveWithoutASelectionDoNothing) {
    DialogFixture f;
    f.app->mirrors = {"/srv/a/hosts", "/srv/b/hosts"};
    MirrorsDialog dialog(nullptr, *f.app);
    dialog.addButton()->click();
    // Makes sure that no row is selected, so Remove has nothing to take and both rows must stay.
    dialog.listBox()->clearSelection();
    dialog.removeButton()->click();
    EXPECT_EQ(items(dialog), (QStringList{"/srv/a/hosts", "/srv/b/hosts"}));
    dialog.listBox()->setCurrentRow(1);
    dialog.removeButton()->click();
    EXPECT_EQ(items(dialog), QStringList{"/srv/a/hosts"});
}

TEST(SmallDialogs, EnterInTheFieldAddsWhatWasTypedInsteadOfClosing) {
    DialogFixture f;
    IgnoreListDialog dialog(nullptr, *f.app);
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus exists only in an active window, so without this wait the next check could
    // find no focus widget at all.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.entryField());
    QTest::keyClicks(dialog.entryField(), "10.9.*.*");
    // A QDialog would normally answer Return by pressing its default button. Here the key has to
    // add the text and leave the dialog open.
    QTest::keyClick(dialog.entryField(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(items(dialog), QStringList{"10.9.*.*"});
    EXPECT_TRUE(f.app->ignores.empty()) << "not applied before OK";
}

TEST(SmallDialogs, TheFavoritesPromptShowsThePathAndOkStoresWhatIsTyped) {
    DialogFixture f;
    f.app->settings.favoritesPath = "/home/user/Favorites";
    FavoritesPathDialog dialog(nullptr, *f.app);
    // With no name given, findChild returns the first label it comes to, so a label added ahead of
    // the prompt would break this check.
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Enter the path to your Favorites directory");
    EXPECT_EQ(dialog.pathField()->text(), "/home/user/Favorites");
    EXPECT_EQ(dialog.pathField()->maxLength(), 512);
    EXPECT_TRUE(dialog.okButton()->isDefault());
    dialog.pathField()->setText("/home/user/Other");
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(f.app->settings.favoritesPath, "/home/user/Favorites");

    // Opens with the path that the cancelled dialog left alone. Clearing it and pressing OK must
    // store the empty text and not fall back to the old path.
    FavoritesPathDialog empty(nullptr, *f.app);
    empty.pathField()->clear();
    empty.okButton()->click();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_TRUE(f.app->settings.favoritesPath.isEmpty());
}

TEST(SmallDialogs, AboutShowsTheVersionAndTheBitmapCentredOverItsOwner) {
    DialogFixture f;
    QWidget owner;
    owner.setGeometry(40, 30, 700, 500);
    owner.show();
    // Until the owner is on screen its frameGeometry() may lack the title bar and borders, and the
    // position expected below would be off by them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    AboutDialog about(&owner, *f.app);
    EXPECT_EQ(about.versionLabel()->text(), "Hostkite Version 1.01");
    EXPECT_EQ(about.noticeLabel()->text(), text(Text::aboutNotice));
    EXPECT_EQ(about.pictureLabel()->pixmap().size(), QSize(128, 128));
    // Compares the whole list, so the close button must be the only push button anywhere in the
    // dialog.
    EXPECT_EQ(about.findChildren<QPushButton*>(), QList<QPushButton*>{about.closeButton()});
    EXPECT_EQ(about.closeButton()->text(), "Close");
    // With a frame at x = 40 that is 700 wide, a dialog 300 wide belongs at 40 + (700 - 300) / 2 =
    // 240. The division drops any half pixel, and the dialog must round the same way.
    const QRect frame = owner.frameGeometry();
    EXPECT_EQ(about.pos(), QPoint(frame.x() + (frame.width() - about.width()) / 2,
                                  frame.y() + (frame.height() - about.height()) / 2));
}

TEST(SmallDialogs, ADialogLargerThanItsOwnerStaysOnTheScreen) {
    DialogFixture f;
    QWidget owner;
    // Smaller than the dialog in both directions and at the screen's corner, so centring alone
    // would give negative coordinates.
    owner.setGeometry(0, 0, 60, 40);
    MirrorsDialog mirrors(&owner, *f.app);
    EXPECT_GE(mirrors.x(), 0);
    EXPECT_GE(mirrors.y(), 0);
}

} // namespace

namespace {

TEST(SmallDialogs, AboutClosesWithItsButton) {
    DialogFixture f;
    AboutDialog about(nullptr, *f.app);
    // Without this the dialog would be hidden from the start. Rejected is also what result()
    // returns before a dialog is closed, so it is the visibility check that proves the button
    // works.
    about.show();
    about.closeButton()->click();
    EXPECT_EQ(about.result(), QDialog::Rejected);
    EXPECT_FALSE(about.isVisible());
}

// The dialogs are laid out by Qt's layouts: they grow with their contents and never overlap.
TEST(SmallDialogs, ButtonsSitInAButtonBoxBelowTheirContents) {
    DialogFixture f;
    MirrorsDialog mirrors(nullptr, *f.app);
    IgnoreListDialog ignores(nullptr, *f.app);
    FavoritesPathDialog favorites(nullptr, *f.app);
    AboutDialog about(nullptr, *f.app);
    for (QDialog* d : std::initializer_list<QDialog*>{&mirrors, &ignores, &favorites, &about}) {
        auto* box = d->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr) << d->objectName().toStdString();
        // Showing the dialog runs its layout; before that the children have no final geometry and
        // count as not visible.
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        // geometry() is relative to the parent widget, so only children of the dialog itself can
        // be compared with the box. Widgets nested deeper have other origins.
        for (QWidget* other : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == box || !other->isVisible())
                continue;
            // bottom() is the last pixel row inside the widget: one at y = 10 with a height of 20
            // ends at 29, and a box that starts at 30 is below it.
            EXPECT_LE(other->geometry().bottom(), box->geometry().top())
                << d->objectName().toStdString() << " " << other->metaObject()->className();
        }
        // Keeps one dialog on screen at a time, so the next one is not waiting to be exposed
        // behind this one.
        d->hide();
    }
}

} // namespace
