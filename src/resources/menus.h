#pragma once

#include <map>
#include <span>

class QAction;
class QMenu;
class QMenuBar;

inline constexpr int mainMenuId = 713;
inline constexpr int hostPopupMenuId = 1342;

// One item of a menu resource. An item whose id is some other item's parent is a submenu.
struct MenuItem {
    int id;     // the command number it sends; for a submenu, the submenu's number
    int parent; // the menu resource's number for a top-level item, else the submenu's id
    bool separatorBefore;
    bool checkable;
};

// The items of menu 713 or 1342 in display order, each after its parent; empty for any other
// number.
std::span<const MenuItem> menuItems(int menuId);

// Every item's action, by its number (a submenu by the action that opens it, so greying that
// out greys the whole submenu). Each action carries its number in QAction::data(); texts are
// menuText() with the "~" mnemonics turned into "&".
using MenuActions = std::map<int, QAction*>;

// Fills an empty menu bar from menu 713.
MenuActions buildMenuBar(QMenuBar* bar);

// Fills an empty menu from the pop-up menu 1342.
MenuActions buildPopupMenu(QMenu* menu);
