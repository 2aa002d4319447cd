// The window's commands as actions: the menus, toolbar and pop-up built from them, and the keys
// that reach them.
#include "hosts/hosttable.h"
#include "mainwin/hosttablemodel.h"
#include "resources/strings.h"
#include "support/windowfixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

// A menu as lines: "-" for a separator, a trailing ">" for a submenu (followed by its own
// lines, indented), a trailing " [x]" for an item that takes a check mark, the shortcut after
// a tab.
void describe(const QMenu* menu, const std::string& indent, std::vector<std::string>& out) {
    // Lines are appended in the order of the menu's actions, so the items of a submenu come
    // straight after its title.
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back(indent + "-");
        } else if (a->menu()) {
            out.push_back(indent + a->text().toStdString() + ">");
            // Each level adds two spaces: "&Sort By" stands at two in the menu bar's list, its
            // "&Name" at four.
            describe(a->menu(), indent + "  ", out);
        } else {
            // The text is taken with its "&", so the expected lists pin the mnemonics too. Whether
            // an item is checked is left out; only that it can be.
            std::string line = indent + a->text().toStdString() + (a->isCheckable() ? " [x]" : "");
            // shortcut() gives just the first key of an action. Change shows F2 here, while its
            // Return and Enter are covered by the Shortcut cases below.
            if (!a->shortcut().isEmpty())
                line += "\t" + a->shortcut().toString().toStdString();
            out.push_back(line);
        }
    }
}

TEST(Actions, MenuBarHasEveryItemInOrder) {
    WindowFixture f;
    std::vector<std::string> lines;
    for (const QAction* top : f.window->menuBar()->actions()) {
        // Stops the test on an entry without a menu, since describe() would follow the null
        // pointer.
        ASSERT_NE(top->menu(), nullptr) << top->text().toStdString();
        lines.push_back(top->text().toStdString() + ">");
        describe(top->menu(), "  ", lines);
    }
    // A new, moved or renamed item, a changed key or a changed separator makes the comparison
    // fail, so this list has to change together with the menus.
    const std::vector<std::string> expected = {
        "&File>",
        "  &Reload\tCtrl+R",
        "  &Save\tCtrl+S",
        "  Save &As",
        "  &Import",
        "  Restore &Backup...",
        "  -",
        "  &Mirror To Other Directories",
        "  &Edit Mirrors",
        "  E&xit\tCtrl+Q",
        "&Edit>",
        "  &Undo\tCtrl+Z",
        "  &Redo\tCtrl+Shift+Z",
        "  -",
        "  &Add\tCtrl+N",
        "  Chan&ge\tF2",
        "  &Remove\tDel",
        "  -",
        "  &Verify\tF5",
        "  V&erify All\tShift+F5",
        "  -",
        "  &Ignore List",
        "  -",
        "  &Find\tCtrl+F",
        "&Display>",
        "  &Sort By>",
        "    &Name",
        "    S&tatus",
        "    &Address",
        "    A&liases",
        "    &Comments",
        "  -",
        "  &Columns>",
        "    Show &Status [x]",
        "    Show &Address [x]",
        "    Show A&liases [x]",
        "    Show &Comments [x]",
        "  -",
        "  S&how Toolbar [x]",
        "  Toolbar &Buttons>",
        "    Text &And Icons [x]",
        "    &Text Only [x]",
        "    &Icons Only [x]",
        "&Help>",
        "  Help &Contents",
        "  &About...",
        "  Hostkite Home Page",
        "  -",
        "  Choose Web &Browser...",
    };
    EXPECT_EQ(lines, expected);
}

// The captions have neither "&" nor a key, unlike the same commands in the menu bar. The separator
// makes a fifth line.
TEST(Actions, PopupMenuHasItsFourItems) {
    WindowFixture f;
    std::vector<std::string> lines;
    describe(f.window->hostPopupMenu(), "", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Add", "Change", "Remove", "-", "Verify Address"}));
}

TEST(Actions, EveryCommandIsOneNamedActionOfTheWindow) {
    WindowFixture f;
    QStringList names;
    // The search goes through all descendants of the window. Separators, the actions that stand
    // for submenus and actions without a name are passed over.
    for (QAction* action : f.window->findChildren<QAction*>()) {
        if (!action->isSeparator() && !action->menu() && !action->objectName().isEmpty())
            names << action->objectName();
    }
    // A name used twice makes the set smaller than the list: a, b, a gives 3 against 2. The
    // lookups by name in these tests need each name to mean one action.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size())
        << names.join(u' ').toStdString();
    // The menu items whose keys act in the list are the list's actions too.
    for (const char* name : {"changeEntryAction", "removeEntryAction"}) {
        QAction* action = f.action(name);
        ASSERT_NE(action, nullptr) << name;
        // An action gets into associatedObjects() by being added to a widget. A shortcut limited
        // to a widget works only where its action was added, so without this the keys would be
        // dead in the list.
        EXPECT_TRUE(action->associatedObjects().contains(f.window->hostList()))
            << name << " has its keys in the list";
    }
}

// A key pressed where the user would press it, and the command it must reach.
struct KeyCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    QKeySequence keys;
    const char* action; // null: no command of the list
    bool inQuickAddField;
};

class Shortcut : public testing::TestWithParam<KeyCase> {};

// Presses the case's keys in the list or the quick-add field and counts triggered() on nine
// commands, so a key that reaches a second command fails as well.
TEST_P(Shortcut, ReachesItsCommand) {
    const KeyCase& c = GetParam();
    WindowFixture f("192.0.2.1 a.test\n");
    f.window->show();
    f.window->activateWindow();
    // Shortcuts are matched only in the active window, so the keys have to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window));
    f.start();
    // A step to undo (or, for the redo key, one undone already).
    f.window->undoStack()->push(new EntriesCommand(QString(), {}, nullptr));
    // After push() there is a step to undo and none to redo; undo() turns that round. A disabled
    // action would not emit triggered(). The null check comes first because a std::string can't be
    // made from null.
    if (c.action && std::string(c.action) == "redoAction")
        f.window->undoStack()->undo();
    // With runLock and the entry's lock held elsewhere, every command ends in a beep rather
    // than a dialog.
    std::thread([&] {
        // Taken in another thread so that the window's thread meets locks it does not hold itself.
        // The join() makes sure this is done before the key is pressed.
        f.app->table.runLock.tryLock();
        f.app->table.at(0)->entryLock.tryLock();
    }).join();
    // The cast gives both branches of the conditional a common type.
    QWidget* target =
        c.inQuickAddField ? static_cast<QWidget*>(f.window->quickAddField()) : f.window->hostList();
    target->setFocus();
    // Which shortcut applies depends on the widget that has the focus, so the test waits until it
    // has really moved.
    ASSERT_TRUE(WindowFixture::waitFor([&] { return target->hasFocus(); }));

    // The spies are made after the undo step is set up and before the key press, so they count the
    // key alone. They are held by pointer because a QSignalSpy can't be copied or moved.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    for (const char* name :
         {"addEntryAction", "changeEntryAction", "removeEntryAction", "verifySelectedAction",
          "verifyAllAction", "exitAction", "undoAction", "redoAction", "saveAction"})
        spies[name] = std::make_unique<QSignalSpy>(f.action(name), &QAction::triggered);
    QTest::keySequence(target, c.keys);
    // For F2, changeEntryAction must count 1 and the other eight 0. With a null action the &&
    // yields false before the names are compared, and all nine must be 0.
    for (const auto& [name, spy] : spies)
        EXPECT_EQ(spy->count(), c.action && name == c.action ? 1 : 0) << name;
}

// Return and Delete appear twice: in the list they change and remove, in the quick-add field they
// must reach no command. Ctrl+S and Ctrl+N must work from both places.
INSTANTIATE_TEST_SUITE_P(
    Keys, Shortcut,
    testing::Values(
        KeyCase{"CtrlN", QKeySequence(Qt::CTRL | Qt::Key_N), "addEntryAction", false},
        KeyCase{"F2", QKeySequence(Qt::Key_F2), "changeEntryAction", false},
        KeyCase{"Return", QKeySequence(Qt::Key_Return), "changeEntryAction", false},
        KeyCase{"Enter", QKeySequence(Qt::Key_Enter), "changeEntryAction", false},
        KeyCase{"Delete", QKeySequence(Qt::Key_Delete), "removeEntryAction", false},
        KeyCase{"F5", QKeySequence(Qt::Key_F5), "verifySelectedAction", false},
        KeyCase{"ShiftF5", QKeySequence(Qt::SHIFT | Qt::Key_F5), "verifyAllAction", false},
        KeyCase{"CtrlQ", QKeySequence(Qt::CTRL | Qt::Key_Q), "exitAction", false},
        KeyCase{"CtrlS", QKeySequence(Qt::CTRL | Qt::Key_S), "saveAction", false},
        KeyCase{"CtrlSInTheField", QKeySequence(Qt::CTRL | Qt::Key_S), "saveAction", true},
        KeyCase{"CtrlZ", QKeySequence(Qt::CTRL | Qt::Key_Z), "undoAction", false},
        KeyCase{"CtrlShiftZ", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redoAction", false},
        KeyCase{"CtrlNInTheField", QKeySequence(Qt::CTRL | Qt::Key_N), "addEntryAction", true},
        KeyCase{"ReturnInTheFieldIsNoChange", QKeySequence(Qt::Key_Return), nullptr, true},
        KeyCase{"DeleteInTheFieldIsNoRemove", QKeySequence(Qt::Key_Delete), nullptr, true}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(Actions, DoubleClickOnARowChangesIt) {
    WindowFixture f("192.0.2.1 a.test\n");
    f.window->show();
    f.start();
    std::thread([&] { f.app->table.at(0)->entryLock.tryLock(); }).join();
    QTreeView* list = f.window->hostList();
    // visualRect() is in the coordinates of the viewport, which is why the clicks go to the
    // viewport and not to the list.
    const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    // A user's double click begins with a plain click on the same row, which the view has to see
    // first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(f.beeps, 1) << "the entry is busy: Change beeps instead of opening its dialog";
}

// Commands such as Add exist as several actions: the menu's addEntryAction is greyed, while
// addEntryButtonAction and popupAddAction stay enabled.
TEST(Actions, ToolbarAndPopupStayActiveWhileARunGreysTheMenus) {
    WindowFixture f;
    f.window->setRunActionsEnabled(false);
    for (const char* name :
         {"importAction", "sortByMenuAction", "addEntryAction", "removeEntryAction",
          "verifySelectedAction", "verifyAllAction", "undoAction", "redoAction"})
        EXPECT_FALSE(f.action(name)->isEnabled()) << name;
    // Two of these, changeEntryAction and ignoreListAction, are not button or pop-up twins and
    // still must stay enabled during a run.
    for (const char* name :
         {"changeEntryAction", "addEntryButtonAction", "removeSelectedButtonAction",
          "verifyAllButtonAction", "popupAddAction", "verifyAddressAction", "ignoreListAction"})
        EXPECT_TRUE(f.action(name)->isEnabled()) << name;
}

// Help Contents and the home page with the page each opens.
struct HelpCase {
    const char* name;
    const char* action;
    const char* page; // how the path of the page's file ends
};

void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpCommand : public testing::TestWithParam<HelpCase> {};

// Triggers the same command twice, before and after a browser is chosen, and expects the same page
// both times by different ways.
TEST_P(HelpCommand, OpensWithTheDesktopsBrowserUntilTheUserChoosesOne) {
    const HelpCase& c = GetParam();
    WindowFixture f;
    f.trigger(c.action);
    // Must stop here on failure, as the next line reads the first element.
    ASSERT_EQ(f.opened.size(), 1);
    const QUrl page = f.opened[0];
    // Only the end is compared because the directory depends on the installation. toLocalFile() is
    // empty for a URL that is not a file, so that would fail too.
    EXPECT_TRUE(page.toLocalFile().endsWith(QLatin1String(c.page)))
        << page.toString().toStdString();
    EXPECT_TRUE(f.prompter.asked.isEmpty()) << "no question while the desktop opens it";

    // A browser chosen from the menu, that writes down what it was given.
    const auto given = f.dir / "given";
    // The script writes to a ".part" file and renames it, so "given" appears only when complete
    // and the wait below can't read half of it. Each argument gets its own line, so an extra one
    // would spoil the comparison with the page.
    f.dir.write("browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + given.string() +
                                  ".part\"\nmv \"" + given.string() + ".part\" \"" +
                                  given.string() + "\"\n");
    std::filesystem::permissions(f.dir / "browser.sh", std::filesystem::perms::owner_all);
    // The answer the prompter gives when the command asks for a file.
    f.prompter.files = {QString::fromStdString((f.dir / "browser.sh").string())};
    f.trigger("chooseBrowserAction");
    EXPECT_EQ(f.prompter.asked, QStringList{text(Text::chooseBrowserTitle)});
    EXPECT_EQ(f.app->settings.webBrowser, QString::fromStdString((f.dir / "browser.sh").string()));

    f.trigger(c.action);
    // The browser is a process of its own, so its result has to be waited for.
    ASSERT_TRUE(WindowFixture::waitFor([&] { return std::filesystem::exists(given); }));
    // Trimming removes the newline that printf puts after the argument.
    EXPECT_EQ(QUrl(QString::fromStdString(f.dir.read("given")).trimmed()), page);
    EXPECT_EQ(f.opened.size(), 1) << "the chosen browser opens it, not the desktop's";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HelpCommand,
    testing::Values(HelpCase{"HelpContents", "helpContentsAction", "/hostkite.html"},
                    HelpCase{"HomePage", "homePageAction", "/README.md"}),
    [](const testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

TEST(Actions, EveryToolbarButtonHasItsOwnToolTip) {
    WindowFixture f;
    f.window->show();
    QSet<QString> seen;
    int buttons = 0;
    for (QAction* action : f.window->toolbar()->actions()) {
        if (action->isSeparator())
            continue;
        ++buttons;
        const QString tip = action->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << action->objectName().toStdString();
        EXPECT_FALSE(tip.contains(QLatin1Char('&'))) << tip.toStdString();
        EXPECT_FALSE(seen.contains(tip)) << tip.toStdString();
        seen.insert(tip);
        // The button shows it when the pointer rests on it.
        QToolTip::hideText();
        // hideText() takes effect after a delay. Without the wait, the tip of the previous button
        // could still be showing and pass for this one's.
        WindowFixture::waitFor([] { return !QToolTip::isVisible(); });
        QWidget* button = f.window->toolbar()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        // The event carries the same point twice, within the button and on the screen. It is
        // delivered directly, so the tip can be checked right after, without moving a pointer.
        QHelpEvent rest(QEvent::ToolTip, button->rect().center(),
                        button->mapToGlobal(button->rect().center()));
        QCoreApplication::sendEvent(button, &rest);
        EXPECT_TRUE(QToolTip::isVisible()) << tip.toStdString();
        EXPECT_EQ(QToolTip::text(), tip);
        QToolTip::hideText();
    }
    // Also keeps the loop from passing on an empty toolbar.
    EXPECT_EQ(buttons, 5);
    // The key of the menu item that does the same is named, where it has one.
    EXPECT_EQ(f.action("verifyAllButtonAction")->toolTip(),
              QStringLiteral("Verify All (Shift+F5)"));
    EXPECT_EQ(f.action("verifySelectedButtonAction")->toolTip(),
              QStringLiteral("Verify Selected (F5)"));
    EXPECT_EQ(f.action("addEntryButtonAction")->toolTip(), QStringLiteral("Add Entry (Ctrl+N)"));
    // A fly-over text that differs from the caption is kept.
    EXPECT_EQ(f.action("removeSelectedButtonAction")->toolTip(),
              QStringLiteral("Remove Entry (Del)"));
}

} // namespace
