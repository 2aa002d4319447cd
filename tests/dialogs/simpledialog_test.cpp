/*
 * Drives SimpleDialog through its own widgets in each form that its first constructor argument
 * selects: two list editors, a path prompt and an about box. A test fills the lists or settings in
 * f.app first, because the dialog is expected to show them as soon as it is built, and then sets
 * fields and clicks buttons found by numeric id. The edits live in the dialog until button 1216
 * writes them to f.app, while 1217 and Escape drop them. Several tests therefore check the list
 * box and f.app separately, or build a second dialog on the same f.app to see what was stored.
 */
#include "dialogfixture.h"
#include "dialogs/simpledialog.h"
#include "hosts/lists.h"
#include "resources/strings.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the rows from top to bottom, duplicates included, so a comparison checks the order as well
// as the contents. An empty box gives an empty list.
QStringList items(const SimpleDialog& dialog) {
    QStringList texts;
    for (int i = 0; i < dialog.listBox()->count(); ++i)
        texts << dialog.listBox()->item(i)->text();
    return texts;
}

void addItems(SimpleDialog& dialog, const QStringList& texts) {
    for (const QString& t : texts) {
        dialog.entryField()->setText(t);
        dialog.button(1387)->click();
    }
}

std::vector<std::string> patternTexts(const IgnoreList& list) {
    std::vector<std::string> texts;
    for (const auto& p : list.patterns())
        texts.push_back(p.text);
    return texts;
}

TEST(SimpleDialog, ListEditorsAreBuiltWithTheirTextsAndButtons) {
    DialogFixture f;
    // Given in reverse on purpose: the box must show a before b, which proves that it follows the
    // set and not this line.
    f.app->mirrors = {"/srv/b/hosts", "/srv/a/hosts"};
    IgnorePattern p;
    // The text has the three dots that splitPattern needs, so p is filled in before it is
    // appended.
    splitPattern("10.1.*.*", p);
    f.app->ignores.append(p);

    SimpleDialog mirrors(SimpleDialog::Mirrors, nullptr, *f.app);
    EXPECT_EQ(mirrors.windowTitle(), "Mirror Hosts File");
    EXPECT_EQ(mirrors.findChild<QLabel*>("text1208")->text(),
              "These files will mirror your main Hosts file.");
    EXPECT_EQ(items(mirrors), (QStringList{"/srv/a/hosts", "/srv/b/hosts"})) << "the set's order";
    EXPECT_TRUE(mirrors.entryField()->text().isEmpty());
    // 1383 browses, 1387 adds, 1385 removes, 1216 confirms and 1217 cancels. This is an ASSERT
    // because the test goes on to use a button's pointer, and button() gives null for an id that
    // the form lacks.
    for (int id : {1383, 1387, 1385, 1216, 1217})
        ASSERT_NE(mirrors.button(id), nullptr) << id;
    EXPECT_EQ(mirrors.button(1383)->text(), "Browse...");

    SimpleDialog ignores(SimpleDialog::Ignores, nullptr, *f.app);
    EXPECT_EQ(ignores.windowTitle(), "Ignore These Addresses");
    EXPECT_EQ(ignores.findChild<QLabel*>("text1208")->text(),
              "Hostkite will not modify entries like these.");
    EXPECT_EQ(items(ignores), QStringList{"10.1.*.*"});
    EXPECT_EQ(ignores.button(1383), nullptr) << "no Browse... in the ignore list";
}

TEST(SimpleDialog, MirrorDuplicatesCollapseAndTheSetOrderShowsNextTime) {
    DialogFixture f;
    f.app->mirrors = {"/old/hosts"};
    SimpleDialog dialog(SimpleDialog::Mirrors, nullptr, *f.app);
    addItems(dialog, {"/srv/b/hosts", "/srv/a/hosts", "/srv/b/hosts"});
    EXPECT_EQ(items(dialog),
              (QStringList{"/old/hosts", "/srv/b/hosts", "/srv/a/hosts", "/srv/b/hosts"}))
        << "the list box takes anything";
    EXPECT_TRUE(dialog.entryField()->text().isEmpty());
    // The box holds old, b, a, b. Removing row 0 leaves b, a, b, and storing those in the set on
    // OK gives a, b.
    dialog.listBox()->setCurrentRow(0);
    dialog.button(1385)->click();
    dialog.button(1216)->click();
    EXPECT_EQ(dialog.result(), SimpleDialog::Confirmed);
    EXPECT_EQ(f.app->mirrors, (MirrorList{"/srv/a/hosts", "/srv/b/hosts"}));

    SimpleDialog again(SimpleDialog::Mirrors, nullptr, *f.app);
    EXPECT_EQ(items(again), (QStringList{"/srv/a/hosts", "/srv/b/hosts"}));
}

TEST(SimpleDialog, MirrorPathsKeepTheirBytesAndRelativeOnesAreStoredInFull) {
    DialogFixture f;
    // The byte e9 followed by a slash is not valid UTF-8, so a plain conversion to QString and
    // back would lose it. The escape ends at the slash; a hex digit there would be read as part of
    // it.
    const std::string odd = "/srv/caf\xe9/hosts";
    f.app->mirrors = {odd};
    SimpleDialog dialog(SimpleDialog::Mirrors, nullptr, *f.app);
    // A relative path starting with a digit would come back from hostkite.dat as a pattern.
    addItems(dialog, {"2nd/hosts"});
    dialog.button(1216)->click();
    // Worked out at run time, since the full path depends on the directory the test is started
    // from.
    const auto expectedRelative = (std::filesystem::current_path() / "2nd/hosts").string();
    EXPECT_EQ(f.app->mirrors, (MirrorList{odd, expectedRelative}));
}

TEST(SimpleDialog, MirrorBrowseFillsTheFieldOnlyWhenConfirmed) {
    DialogFixture f;
    SimpleDialog dialog(SimpleDialog::Mirrors, nullptr, *f.app);
    dialog.entryField()->setText("typed");
    dialog.button(1383)->click(); // cancelled
    EXPECT_EQ(dialog.entryField()->text(), "typed");
    // The first click found no file here, which the prompter treats as a cancel; now it has one to
    // hand back.
    f.prompter.files = {"/mnt/backup/Hosts"};
    dialog.button(1383)->click();
    EXPECT_EQ(dialog.entryField()->text(), "/mnt/backup/Hosts");
    EXPECT_TRUE(items(dialog).isEmpty()) << "the list is unchanged until Add";
    // Both clicks start from "Hosts", although the field held "typed" each time, so the starting
    // name does not come from the field.
    EXPECT_EQ(f.prompter.starts, (QStringList{"Hosts", "Hosts"}));
    EXPECT_EQ(f.prompter.asked, (QStringList{QString(), QString()})) << "no title of its own";
}

TEST(SimpleDialog, IgnorePatternsWithFewerThanThreeDotsAreDropped) {
    DialogFixture f;
    SimpleDialog dialog(SimpleDialog::Ignores, nullptr, *f.app);
    addItems(dialog, {"10.1.*.*", "192.168", "*", " 203.0.113.* ", "*.*.*.7", "a.b.c.d"});
    // All six are in the box, so the sorting out happens on OK and not on Add. "192.168" has one
    // dot and "*" has none, while "a.b.c.d" has three but starts with a letter.
    EXPECT_EQ(dialog.listBox()->count(), 6);
    dialog.button(1216)->click();
    // Blanks around a pattern are dropped; a pattern that starts with neither a digit nor "*"
    // could never match an address and would read back from hostkite.dat as a mirror path.
    EXPECT_EQ(patternTexts(f.app->ignores),
              (std::vector<std::string>{"10.1.*.*", "203.0.113.*", "*.*.*.7"}));
    EXPECT_TRUE(f.app->ignores.matches("203.0.113.9"));
    EXPECT_TRUE(f.app->ignores.matches("198.51.100.7"));
    EXPECT_FALSE(f.app->ignores.matches("10.2.0.1"));

    SimpleDialog again(SimpleDialog::Ignores, nullptr, *f.app);
    EXPECT_EQ(items(again), (QStringList{"10.1.*.*", "203.0.113.*", "*.*.*.7"}));
}

TEST(SimpleDialog, CancelAndEscapeChangeNothing) {
    DialogFixture f;
    f.app->mirrors = {"/srv/a/hosts"};
    SimpleDialog mirrors(SimpleDialog::Mirrors, nullptr, *f.app);
    addItems(mirrors, {"/srv/b/hosts"});
    mirrors.button(1217)->click();
    EXPECT_EQ(mirrors.result(), SimpleDialog::Cancelled);
    EXPECT_EQ(f.app->mirrors, MirrorList{"/srv/a/hosts"});

    SimpleDialog ignores(SimpleDialog::Ignores, nullptr, *f.app);
    addItems(ignores, {"10.1.*.*"});
    ignores.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ignores));
    // The key goes to the list box and not to the dialog, so this also checks that the list lets
    // Escape through to its parent.
    QTest::keyClick(ignores.listBox(), Qt::Key_Escape);
    EXPECT_EQ(ignores.result(), SimpleDialog::Cancelled);
    EXPECT_TRUE(f.app->ignores.empty());
}

TEST(SimpleDialog, AddWithAnEmptyFieldAndRemoveWithoutASelectionDoNothing) {
    DialogFixture f;
    f.app->mirrors = {"/srv/a/hosts", "/srv/b/hosts"};
    SimpleDialog dialog(SimpleDialog::Mirrors, nullptr, *f.app);
    dialog.button(1387)->click();
    dialog.listBox()->clearSelection();
    dialog.button(1385)->click();
    EXPECT_EQ(items(dialog), (QStringList{"/srv/a/hosts", "/srv/b/hosts"}));
    // Setting the current row also selects it, which gives Remove something to act on.
    dialog.listBox()->setCurrentRow(1);
    dialog.button(1385)->click();
    EXPECT_EQ(items(dialog), QStringList{"/srv/a/hosts"});
}

TEST(SimpleDialog, EnterInTheFieldAddsWhatWasTypedInsteadOfClosing) {
    DialogFixture f;
    SimpleDialog dialog(SimpleDialog::Ignores, nullptr, *f.app);
    dialog.show();
    dialog.activateWindow();
    // focusWidget() is null while no window of the application is active, so the focus check below
    // has to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.entryField());
    QTest::keyClicks(dialog.entryField(), "10.9.*.*");
    // Return in a QDialog normally presses the default button, so the dialog must turn it into an
    // Add for the window to stay open.
    QTest::keyClick(dialog.entryField(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(items(dialog), QStringList{"10.9.*.*"});
    EXPECT_TRUE(f.app->ignores.empty()) << "not applied before OK";
}

TEST(SimpleDialog, TheFavoritesPromptShowsThePathAndOkStoresWhatIsTyped) {
    DialogFixture f;
    f.app->settings.favoritesPath = "/home/user/Favorites";
    SimpleDialog dialog(SimpleDialog::FavoritesPath, nullptr, *f.app);
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Enter the path to your Favorites directory");
    EXPECT_EQ(dialog.entryField()->text(), "/home/user/Favorites");
    EXPECT_EQ(dialog.entryField()->maxLength(), 512);
    EXPECT_TRUE(dialog.button(1216)->isDefault());
    dialog.entryField()->setText("/home/user/Other");
    dialog.button(1217)->click();
    EXPECT_EQ(dialog.result(), SimpleDialog::Cancelled);
    EXPECT_EQ(f.app->settings.favoritesPath, "/home/user/Favorites");

    // The cancel above left the old path in place, so this prompt opens with text in it and has to
    // be cleared. An empty path is accepted and stored.
    SimpleDialog empty(SimpleDialog::FavoritesPath, nullptr, *f.app);
    empty.entryField()->clear();
    empty.button(1216)->click();
    EXPECT_EQ(empty.result(), SimpleDialog::Confirmed);
    EXPECT_TRUE(f.app->settings.favoritesPath.isEmpty());
}

TEST(SimpleDialog, AboutShowsTheVersionAndTheBitmapCentredOverItsOwner) {
    DialogFixture f;
    QWidget owner;
    owner.setGeometry(40, 30, 700, 500);
    owner.show();
    // The window frame is only known once the window system has shown the owner, and the centring
    // is measured from that frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    SimpleDialog about(SimpleDialog::About, &owner, *f.app);
    EXPECT_EQ(about.findChild<QLabel*>("text1208")->text(), "Hostkite Version 1.01");
    EXPECT_EQ(about.findChild<QLabel*>("text1218")->text(), text(Text::aboutNotice));
    EXPECT_EQ(about.findChild<QLabel*>("bitmap1206")->pixmap().size(), QSize(128, 128));
    EXPECT_TRUE(about.findChildren<QPushButton*>().isEmpty());
    const QRect frame = owner.frameGeometry();
    EXPECT_EQ(about.pos(), QPoint(frame.x() + (frame.width() - about.width()) / 2,
                                  frame.y() + (frame.height() - about.height()) / 2));
}

// Plain centring would go negative here: a dialog 300 wide over this owner of 60 would land at x =
// (60 - 300) / 2 = -120. The position has to be held at 0 or more.
TEST(SimpleDialog, ADialogLargerThanItsOwnerStaysOnTheScreen) {
    DialogFixture f;
    QWidget owner;
    owner.setGeometry(0, 0, 60, 40);
    SimpleDialog mirrors(SimpleDialog::Mirrors, &owner, *f.app);
    EXPECT_GE(mirrors.x(), 0);
    EXPECT_GE(mirrors.y(), 0);
}

} // namespace
