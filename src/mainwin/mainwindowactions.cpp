// The window's commands as actions, and the menus, toolbar and pop-up menu built from them.
#include "mainwin/hosttablemodel.h"
#include "mainwin/mainwindow.h"
#include "resources/artwork.h"
#include "resources/strings.h"
#include "services/app.h"
#include "services/settings.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

namespace {

// A command: the member that holds its action, the object name that the toolbar's buttons and
// the tests go by, the number of its text, the slot it triggers and its key.
struct CommandSpec {
    // A pointer to the window's field, not to an action: the field is still unset when the row is
    // written, and makeCommand stores the new action through it.
    QAction* MainWindow::*action;
    const char* objectName;
    int text;
    void (MainWindow::*slot)();
    // A row that leaves this out gets an empty sequence, and makeCommand then sets no shortcut.
    QKeySequence key = {};
};

// A toolbar button: its caption, the slot it triggers, its picture and its fly-over text, which
// names the key of the menu item that does the same.
struct ButtonSpec {
    QAction* MainWindow::*action;
    const char* objectName;
    int caption;
    void (MainWindow::*slot)();
    // The number handed to icon() for the button's picture.
    int picture;
    int flyOver;
    // Read when the tool tip is built, so the field named here must already hold its action by
    // then.
    QAction* MainWindow::*menuItem;
};

// A menu item that stands for one value: a sort key, a look of the toolbar's buttons.
template <typename Value> struct ChoiceSpec {
    QAction* MainWindow::*action;
    const char* objectName;
    int text;
    Value value;
};

// A toolbar button's tool tip: what it does, and the key of the menu item that does the same.
QString toolTipWithKey(const QString& what, const QAction* menuItem) {
    // An action may have several keys; shortcut() gives the first of them. Change has F2, Return
    // and Enter, in that order, so its tip names F2.
    const QKeySequence key = menuItem->shortcut();
    // Without this test, a menu item with no key would give a tip that ends in empty brackets.
    if (key.isEmpty())
        return what;
    // NativeText spells the key as the platform does, such as Ctrl+N on Linux and the Command sign
    // with N on macOS. Both values go in with one arg call, so a "%2" inside the first text would
    // not be taken for a place to fill.
    return QStringLiteral("%1 (%2)").arg(what, key.toString(QKeySequence::NativeText));
}

// The id is looked up among the main menu's texts. The pop-up menu has its own lookup, so an id
// used in both, such as Text::add, can be worded differently in each.
QString menuLabel(int id) {
    return qtMnemonic(menuText(Text::mainMenu, id));
}

QString popupLabel(int id) {
    return qtMnemonic(menuText(Text::hostPopupMenu, id));
}

} // namespace

// One row ties a column's menu item to its text, its model column and the setting that remembers
// it. createActions, createMenus and applyColumns all walk this table, so a new row is enough to
// give a column its item, and the order here is the order in the menu. A column without a row has
// no item, and applyColumns leaves it as it is.
const MainWindow::ColumnItem MainWindow::kColumnItems[] = {
    {&MainWindow::m_showStatusAction, "showStatusAction", Text::showStatus,
     HostTableModel::StatusColumn, &Settings::showStatus},
    {&MainWindow::m_showAddressAction, "showAddressAction", Text::showAddress,
     HostTableModel::AddressColumn, &Settings::showAddress},
    {&MainWindow::m_showAliasesAction, "showAliasesAction", Text::showAliases,
     HostTableModel::AliasesColumn, &Settings::showAliases},
    {&MainWindow::m_showCommentsAction, "showCommentsAction", Text::showComments,
     HostTableModel::CommentsColumn, &Settings::showComments},
};

// The window is the action's parent and deletes it. A null slot means that the caller makes the
// connection itself, as the sort, column and toolbar items do. The object name must be plain
// Latin-1 text.
QAction* MainWindow::makeAction(const char* name, const QString& label,
                                void (MainWindow::*slot)()) {
    auto* action = new QAction(label, this);
    action->setObjectName(QLatin1String(name));
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

// Fills the action fields that createMenus, createToolbar and createHostPopupMenu read, so it has
// to run before them. Within it the Edit menu's commands come before the toolbar's buttons, whose
// tips quote those commands' keys.
void MainWindow::createActions() {
    using W = MainWindow;
    // The label is passed in, not looked up here, because the same kind of row serves the main
    // menu and the pop-up menu, and each finds its text in a different place.
    auto makeCommand = [this](const CommandSpec& spec, const QString& label) {
        QAction* action = makeAction(spec.objectName, label, spec.slot);
        this->*spec.action = action;
        if (!spec.key.isEmpty())
            action->setShortcut(spec.key);
    };

    // The File and Edit menus.
    const CommandSpec commands[] = {
        {&W::m_reloadAction, "reloadAction", Text::reload, &W::reloadHosts, Qt::CTRL | Qt::Key_R},
        {&W::m_restoreBackupAction, "restoreBackupAction", Text::restoreBackup, &W::restoreBackup},
        {&W::m_saveAction, "saveAction", Text::save, &W::save, Qt::CTRL | Qt::Key_S},
        {&W::m_saveAsAction, "saveAsAction", Text::saveAs, &W::saveAs},
        {&W::m_importAction, "importAction", Text::import, &W::importBookmarks},
        {&W::m_mirrorToAction, "mirrorToAction", Text::mirrorTo, &W::mirrorTo},
        {&W::m_editMirrorsAction, "editMirrorsAction", Text::editMirrors, &W::editMirrors},
        {&W::m_exitAction, "exitAction", Text::exit, &W::closeRequested, Qt::CTRL | Qt::Key_Q},
        {&W::m_undoAction, "undoAction", Text::undo, &W::undo, Qt::CTRL | Qt::Key_Z},
        {&W::m_redoAction, "redoAction", Text::redo, &W::redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
        {&W::m_addEntryAction, "addEntryAction", Text::add, &W::addEntry, Qt::CTRL | Qt::Key_N},
        {&W::m_changeEntryAction, "changeEntryAction", Text::change, &W::changeEntry, Qt::Key_F2},
        {&W::m_removeEntryAction, "removeEntryAction", Text::remove, &W::removeSelected,
         QKeySequence::Delete},
        {&W::m_verifySelectedAction, "verifySelectedAction", Text::verify, &W::verifySelected,
         Qt::Key_F5},
        {&W::m_verifyAllAction, "verifyAllAction", Text::verifyAll, &W::verifyAll,
         Qt::SHIFT | Qt::Key_F5},
        {&W::m_findAction, "findAction", Text::find, &W::find, Qt::CTRL | Qt::Key_F},
        {&W::m_ignoreListAction, "ignoreListAction", Text::ignoreList, &W::editIgnoreList},
    };
    for (const CommandSpec& spec : commands)
        makeCommand(spec, menuLabel(spec.text));
    updateUndoActions();
    // Enter changes too, from either place on the keyboard. Enter and Delete mean something else
    // in the quick-add field: these act in the list only.
    m_changeEntryAction->setShortcuts(m_changeEntryAction->shortcuts()
                                      << QKeySequence(Qt::Key_Return)
                                      << QKeySequence(Qt::Key_Enter));
    // With this context a key works while the focus is in a widget the action was added to, or in
    // that widget's children. createHostPopupMenu adds both actions to the host list; without that
    // step the keys would do nothing there.
    for (QAction* action : {m_changeEntryAction, m_removeEntryAction})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // Display > Sort By: one order each, the model's.
    const ChoiceSpec<SortKey> sorts[] = {
        {&W::m_sortByNameAction, "sortByNameAction", Text::sortByName, SortKey::ByName},
        {&W::m_sortByStatusAction, "sortByStatusAction", Text::sortByStatus, SortKey::ByStatus},
        {&W::m_sortByAddressAction, "sortByAddressAction", Text::sortByAddress, SortKey::ByAddress},
        {&W::m_sortByAliasesAction, "sortByAliasesAction", Text::sortByAliases, SortKey::ByAliases},
        {&W::m_sortByCommentsAction, "sortByCommentsAction", Text::sortByComments,
         SortKey::ByComments},
    };
    for (const ChoiceSpec<SortKey>& spec : sorts) {
        QAction* action = makeAction(spec.objectName, menuLabel(spec.text), nullptr);
        this->*spec.action = action;
        // Copied out of the row, since the array is gone when this function returns and the lambda
        // runs at a later click.
        const SortKey key = spec.value;
        connect(action, &QAction::triggered, this, [this, key] { m_model->sortBy(key); });
    }

    // Display > Columns: each item shows or hides its column and keeps the choice.
    for (const ColumnItem& item : kColumnItems) {
        QAction* action = makeAction(item.objectName, menuLabel(item.text), nullptr);
        this->*item.action = action;
        action->setCheckable(true);
        // Set before the connection below, so taking over the stored choice does not run the
        // handler. The header is brought into line by applyColumns instead.
        action->setChecked(m_app.settings.*item.setting);
        // The row is captured by value. The signal is toggled, so a change made by code counts as
        // well as a click: unticking Status stores false in showStatus and hides StatusColumn.
        connect(action, &QAction::toggled, this, [this, item](bool on) {
            m_app.settings.*item.setting = on;
            m_hostList->header()->setSectionHidden(item.column, !on);
        });
    }

    m_showToolbarAction = makeAction("showToolbarAction", menuLabel(Text::showToolbar), nullptr);
    m_showToolbarAction->setCheckable(true);
    // Connected to triggered, not toggled, because setToolbarShown itself sets the check mark.
    // That call emits toggled, which would lead straight back into the slot. The first check mark
    // also comes from setToolbarShown, as none is set here.
    connect(m_showToolbarAction, &QAction::triggered, this, &MainWindow::setToolbarShown);

    // Display > Toolbar Buttons: one look of the buttons is checked.
    m_buttonViewGroup = new QActionGroup(this);
    const ChoiceSpec<ButtonView> views[] = {
        {&W::m_textAndIconsAction, "textAndIconsAction", Text::textAndIcons,
         ButtonView::TextAndIcons},
        {&W::m_textOnlyAction, "textOnlyAction", Text::textOnly, ButtonView::TextOnly},
        {&W::m_iconsOnlyAction, "iconsOnlyAction", Text::iconsOnly, ButtonView::IconsOnly},
    };
    for (const ChoiceSpec<ButtonView>& spec : views) {
        QAction* action = makeAction(spec.objectName, menuLabel(spec.text), nullptr);
        this->*spec.action = action;
        action->setCheckable(true);
        // An action group is exclusive unless told otherwise, so checking one look unchecks the
        // one before. The group also keeps the order of adding, which createMenus uses for the
        // submenu.
        m_buttonViewGroup->addAction(action);
        const ButtonView view = spec.value;
        // The setting is stored first because applyButtonView takes the look from there, not from
        // an argument.
        connect(action, &QAction::triggered, this, [this, view] {
            m_app.settings.buttonView = view;
            applyButtonView();
        });
    }

    // The Help menu.
    const CommandSpec helpCommands[] = {
        {&W::m_helpContentsAction, "helpContentsAction", Text::helpContents, &W::showHelp},
        {&W::m_aboutAction, "aboutAction", Text::about, &W::showAbout},
        {&W::m_homePageAction, "homePageAction", Text::homePage, &W::showHomePage},
        {&W::m_chooseBrowserAction, "chooseBrowserAction", Text::chooseBrowser,
         &W::chooseWebBrowser},
    };
    for (const CommandSpec& spec : helpCommands)
        makeCommand(spec, menuLabel(spec.text));

    // The toolbar's buttons are actions of their own: they stay active while a run greys out
    // the menu bar's items. The verify buttons have no fly-over text of their own: their
    // captions say it.
    const ButtonSpec buttons[] = {
        {&W::m_addEntryButtonAction, "addEntryButtonAction", Text::addEntryButton, &W::addEntry,
         Art::addEntry, Text::addEntryFlyOver, &W::m_addEntryAction},
        {&W::m_changeEntryButtonAction, "changeEntryButtonAction", Text::changeEntryButton,
         &W::changeEntry, Art::changeEntry, Text::changeEntryFlyOver, &W::m_changeEntryAction},
        {&W::m_removeSelectedButtonAction, "removeSelectedButtonAction", Text::removeSelectedButton,
         &W::removeSelected, Art::removeEntry, Text::removeEntryFlyOver, &W::m_removeEntryAction},
        {&W::m_verifySelectedButtonAction, "verifySelectedButtonAction", Text::verifySelectedButton,
         &W::verifySelected, Art::verifySelected, Text::verifySelectedButton,
         &W::m_verifySelectedAction},
        {&W::m_verifyAllButtonAction, "verifyAllButtonAction", Text::verifyAllButton, &W::verifyAll,
         Art::verifyAll, Text::verifyAllButton, &W::m_verifyAllAction},
    };
    for (const ButtonSpec& spec : buttons) {
        QAction* action = makeAction(spec.objectName, text(spec.caption), spec.slot);
        this->*spec.action = action;
        action->setIcon(icon(spec.picture));
        // The key is copied into the text at this point; a shortcut changed later would not show
        // in the tip.
        action->setToolTip(toolTipWithKey(text(spec.flyOver), this->*spec.menuItem));
    }

    // The host list's pop-up menu.
    const CommandSpec popupCommands[] = {
        {&W::m_popupAddAction, "popupAddAction", Text::add, &W::addEntry},
        {&W::m_popupChangeAction, "popupChangeAction", Text::change, &W::changeEntry},
        {&W::m_popupRemoveAction, "popupRemoveAction", Text::remove, &W::removeSelected},
        {&W::m_verifyAddressAction, "verifyAddressAction", Text::verifyAddress, &W::verifySelected},
    };
    // These rows carry no keys. The same slots have their keys on the Edit menu's actions.
    for (const CommandSpec& spec : popupCommands)
        makeCommand(spec, popupLabel(spec.text));
}

// Needs the fields that createActions fills and the button group it makes. The order of the calls
// is the order on screen.
void MainWindow::createMenus() {
    QMenu* file = menuBar()->addMenu(menuLabel(Text::fileMenu));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(m_reloadAction);
    file->addAction(m_saveAction);
    file->addAction(m_saveAsAction);
    file->addAction(m_importAction);
    file->addAction(m_restoreBackupAction);
    file->addSeparator();
    file->addAction(m_mirrorToAction);
    file->addAction(m_editMirrorsAction);
    file->addAction(m_exitAction);

    QMenu* edit = menuBar()->addMenu(menuLabel(Text::editMenu));
    edit->setObjectName(QStringLiteral("editMenu"));
    edit->addAction(m_undoAction);
    edit->addAction(m_redoAction);
    edit->addSeparator();
    edit->addAction(m_addEntryAction);
    edit->addAction(m_changeEntryAction);
    edit->addAction(m_removeEntryAction);
    edit->addSeparator();
    edit->addAction(m_verifySelectedAction);
    edit->addAction(m_verifyAllAction);
    edit->addSeparator();
    edit->addAction(m_ignoreListAction);
    edit->addSeparator();
    edit->addAction(m_findAction);

    QMenu* display = menuBar()->addMenu(menuLabel(Text::displayMenu));
    display->setObjectName(QStringLiteral("displayMenu"));
    // Kept in a field, unlike the other menus, because sortByColumn asks later whether this menu
    // is enabled.
    m_sortByMenu = display->addMenu(menuLabel(Text::sortByMenu));
    m_sortByMenu->setObjectName(QStringLiteral("sortByMenu"));
    // A menu and the action that opens it are two objects, so each needs a name to be found by.
    m_sortByMenu->menuAction()->setObjectName(QStringLiteral("sortByMenuAction"));
    m_sortByMenu->addActions({m_sortByNameAction, m_sortByStatusAction, m_sortByAddressAction,
                              m_sortByAliasesAction, m_sortByCommentsAction});
    display->addSeparator();
    QMenu* columns = display->addMenu(menuLabel(Text::columnsMenu));
    columns->setObjectName(QStringLiteral("columnsMenu"));
    for (const ColumnItem& item : kColumnItems)
        columns->addAction(this->*item.action);
    display->addSeparator();
    display->addAction(m_showToolbarAction);
    QMenu* buttons = display->addMenu(menuLabel(Text::buttonsMenu));
    buttons->setObjectName(QStringLiteral("toolbarButtonsMenu"));
    // The group gives its actions in the order they were added: text and icons, text only, icons
    // only.
    buttons->addActions(m_buttonViewGroup->actions());

    QMenu* help = menuBar()->addMenu(menuLabel(Text::helpMenu));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(m_helpContentsAction);
    help->addAction(m_aboutAction);
    help->addAction(m_homePageAction);
    help->addSeparator();
    help->addAction(m_chooseBrowserAction);
}

// Runs after createActions, whose button actions it places, and before setToolbarShown and
// applyButtonView, which both use m_toolbar.
void MainWindow::createToolbar() {
    m_toolbar = new QToolBar(tr("Toolbar"), this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(40, 40));
    // Qt's own show-and-hide action would bypass setToolbarShown and leave the stored setting and
    // the Display menu's check mark behind.
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu); // no toolbar toggling from the frame

    m_toolbar->addActions(
        {m_addEntryButtonAction, m_changeEntryButtonAction, m_removeSelectedButtonAction});
    m_toolbar->addSeparator();
    m_toolbar->addActions({m_verifySelectedButtonAction, m_verifyAllButtonAction});

    // Every button is as wide as the widest of the first three texts.
    const QFontMetrics metrics(m_toolbar->font());
    int textWidth = 0;
    for (QAction* action :
         {m_addEntryButtonAction, m_changeEntryButtonAction, m_removeSelectedButtonAction})
        textWidth = std::max(textWidth, metrics.horizontalAdvance(action->text()));
    for (QAction* action : m_toolbar->actions()) {
        // A separator's widget is not a QToolButton, so the cast gives null for it and the loop
        // passes on.
        auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(action));
        if (action->isSeparator() || !button)
            continue;
        // objectName() returns a copy, so the action keeps its own name: addEntryButtonAction
        // gives a button called addEntryButtonToolButton.
        button->setObjectName(
            action->objectName().replace(QLatin1String("Action"), QLatin1String("ToolButton")));
        // With captions 60, 75 and 90 pixels wide, each button gets a minimum of 90 + 12 = 102. It
        // is a lower limit, so a verify button whose caption needs more room can still be wider.
        button->setMinimumWidth(textWidth + 12);
    }
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

void MainWindow::createHostPopupMenu() {
    m_hostPopup = new QMenu(this);
    m_hostPopup->setObjectName(QStringLiteral("hostPopupMenu"));
    m_hostPopup->addActions({m_popupAddAction, m_popupChangeAction, m_popupRemoveAction});
    m_hostPopup->addSeparator();
    m_hostPopup->addAction(m_verifyAddressAction);
    // The list's keys: Enter and F2 change, Delete removes, a double click changes.
    m_hostList->addActions({m_changeEntryAction, m_removeEntryAction});
    // The signal carries the clicked index, but changeEntry takes no argument and works on the
    // list's current row. It beeps when more than one row is selected.
    connect(m_hostList, &QAbstractItemView::doubleClicked, this, &MainWindow::changeEntry);
}

// Takes the state from the check marks, not from the settings, and sets every listed column
// outright. The list needs its model first, as Qt ignores a section the header does not have.
void MainWindow::applyColumns() {
    for (const ColumnItem& item : kColumnItems)
        m_hostList->header()->setSectionHidden(item.column, !(this->*item.action)->isChecked());
}

void MainWindow::sortByColumn(int column) {
    // The Sort By menu's enabled state serves as the gate here too, so whatever greys the menu out
    // also stops sorting by column.
    if (!m_sortByMenu->menuAction()->isEnabled())
        return; // no sorting while a run walks the table
    m_model->sort(column);
}

void MainWindow::setToolbarShown(bool shown) {
    m_app.settings.showToolbar = shown;
    // After a click the mark is already right and this changes nothing; it matters when the call
    // comes from code. It emits no triggered signal, so the slot is not entered again.
    m_showToolbarAction->setChecked(shown);
    m_toolbar->setVisible(shown);
}

void MainWindow::applyButtonView() {
    const ButtonView view = m_app.settings.buttonView;
    // Any value other than TextOnly and IconsOnly falls through to text under the icon, and the
    // choice of the menu item below falls through the same way, so the two agree.
    m_toolbar->setToolButtonStyle(view == ButtonView::TextOnly    ? Qt::ToolButtonTextOnly
                                  : view == ButtonView::IconsOnly ? Qt::ToolButtonIconOnly
                                                                  : Qt::ToolButtonTextUnderIcon);
    QAction* checked = view == ButtonView::TextOnly    ? m_textOnlyAction
                       : view == ButtonView::IconsOnly ? m_iconsOnlyAction
                                                       : m_textAndIconsAction;
    // The exclusive group unchecks the other two. Since setChecked does not emit triggered, the
    // handler that calls this method does not run again.
    checked->setChecked(true);
}
