#pragma once

#include <QString>
#include <span>

// The string table. One number names a window or control, the command it sends and its text,
// so code asks for a text by that number (text(1395)) and never spells it out again.

struct StringEntry {
    int id;
    const char* text; // UTF-8
};

// Texts the program shows that have no resource number of their own; their numbers lie above
// every resource number.
namespace StatusLineText {
enum : int { HostAdded = 3001, VerifyingSelected = 3002, DoneVerifying = 3003 };
}

// The text with that number, or an empty string for a number the table does not have.
QString text(int id);

// The text of an item as it stands in a menu resource. The pop-up menu 1342 words some items
// differently from the menu bar; every other item's text is text(itemId).
QString menuText(int menuId, int itemId);

// A resource text with its "~" mnemonic marker written as Qt's "&" (a literal "&" is doubled).
QString qtMnemonic(const QString& resourceText);

// Every entry of the table, for tests and tools.
std::span<const StringEntry> stringTable();
