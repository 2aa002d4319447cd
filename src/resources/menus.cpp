/*
 * Turns flat tables of menu items into Qt menus. menuItems() picks the table for a menu number,
 * and build() walks it once from top to bottom, handing each row to addItem(), which finds the
 * row's parent in a map of the submenus made so far. The menu bar and the pop-up share this path
 * and differ in where top-level items go: onto the bar, or into the menu the caller passes in.
 */
#include "resources/menus.h"

#include "resources/strings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <array>

namespace {

constexpr bool sep = true;
constexpr bool check = true;

// A submenu's row must stand before the rows that name it as parent, because addItem() looks the
// parent up with at(), which throws for a menu not made yet. Thus 1075 comes first, then 1389,
// then 1390.
constexpr auto kMainMenu = std::to_array<MenuItem>({
    {1328, mainMenuId, false, false}, // ~File
    {1366, 1328, false, false},       {1336, 1328, false, false},
    {1367, 1328, sep, false},         {1369, 1328, false, false},
    {1335, 1328, false, false},

    {1329, mainMenuId, false, false}, // ~Edit
    {1343, 1329, false, false},       {1344, 1329, false, false},
    {1345, 1329, false, false},       {1346, 1329, sep, false},
    {1375, 1329, false, false},       {1412, 1329, sep, false},

    {1075, mainMenuId, false, false}, // ~Display
    {1389, 1075, false, false},       // ~Sort By
    {1390, 1389, false, false},       {1396, 1389, false, false},
    {1391, 1389, false, false},       {1392, 1389, false, false},
    {1393, 1389, false, false},       {1194, 1075, sep, false}, // ~Columns
    {1373, 1194, false, check},       {1332, 1194, false, check},
    {1333, 1194, false, check},       {1334, 1194, false, check},
    {705, 1075, sep, check},          {1195, 1075, false, false}, // Toolbar ~Buttons
    {1021, 1195, false, check},       {1022, 1195, false, check},
    {1023, 1195, false, check},

    {356, mainMenuId, false, false}, // ~Help
    {938, 356, false, false},         {428, 356, false, false},
    {1245, 356, false, false},
});

constexpr auto kHostPopupMenu = std::to_array<MenuItem>({
    {1343, hostPopupMenuId, false, false},
    {1344, hostPopupMenuId, false, false},
    {1345, hostPopupMenuId, false, false},
    {1378, hostPopupMenuId, sep, false},
});

bool hasChildren(std::span<const MenuItem> items, int id) {
    for (const MenuItem& item : items) {
        if (item.parent == id)
            return true;
    }
    return false;
}

QAction* addItem(int menuId, const MenuItem& item, bool submenu, QMenuBar* bar,
                 std::map<int, QMenu*>& submenus) {
    const QString label = qtMnemonic(menuText(menuId, item.id));
    QAction* action = nullptr;
    // Only the bar's own items come here, and their separatorBefore is not looked at. The pop-up
    // has no bar, so its top-level items take the other branch and find their menu under menuId.
    if (bar && item.parent == menuId) {
        if (submenu) {
            QMenu* menu = bar->addMenu(label);
            submenus[item.id] = menu;
            action = menu->menuAction();
        } else {
            action = bar->addAction(label);
        }
    } else {
        QMenu* parent = submenus.at(item.parent);
        if (item.separatorBefore)
            parent->addSeparator();
        if (submenu) {
            QMenu* menu = parent->addMenu(label);
            submenus[item.id] = menu;
            action = menu->menuAction();
        } else {
            action = parent->addAction(label);
        }
    }
    action->setData(item.id);
    action->setCheckable(item.checkable);
    return action;
}

MenuActions build(int menuId, QMenuBar* bar, QMenu* top) {
    const std::span<const MenuItem> items = menuItems(menuId);
    std::map<int, QMenu*> submenus;
    // Enters the caller's menu under the menu's own number, so that rows with parent 1342 find it
    // as they would a submenu.
    if (top)
        submenus[menuId] = top;
    MenuActions actions;
    for (const MenuItem& item : items)
        actions[item.id] = addItem(menuId, item, hasChildren(items, item.id), bar, submenus);
    return actions;
}

} // namespace

std::span<const MenuItem> menuItems(int menuId) {
    switch (menuId) {
    case mainMenuId:
        return kMainMenu;
    case hostPopupMenuId:
        return kHostPopupMenu;
    }
    return {};
}

MenuActions buildMenuBar(QMenuBar* bar) {
    return build(mainMenuId, bar, nullptr);
}

MenuActions buildPopupMenu(QMenu* menu) {
    return build(hostPopupMenuId, nullptr, menu);
}
