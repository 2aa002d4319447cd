/*
 * Keeps the program's wording in one constant table and hands it out by number. text() searches
 * that table and decodes the match; menuText() tries a small table of pop-up wordings first and
 * falls back to text(). Both return texts with their markers still in place: "~" before a shortcut
 * letter, which qtMnemonic() rewrites for Qt, and "%1" and the like, left for the caller to fill.
 * A label for a menu therefore goes through menuText() and then qtMnemonic(). The tables are
 * constant, so the lookups need no lock and no order of calls.
 */
#include "resources/strings.h"

#include <algorithm>
#include <array>

namespace {

// A text is found by its number alone, so rows may stand in any order, but a number must appear
// only once: the search stops at the first match and a second row would not be seen. Rows written
// with plain digits must keep the values of the constants in Text and of the ids in the menu
// tables: 1366 here, Text::saveAs and item 1366 of the main menu are one number. A new text needs
// both a constant there and a row here, as a number without a row gives an empty text and no
// error.
constexpr std::array kStrings = std::to_array<StringEntry>({
    // Program name, message boxes' title.
    {713, "Hostkite"},

    // Messages.
    {1363, "The name service does not know the host name you entered."},
    {1364, "The name service knows no host name for the address you entered."},
    {1368, "Do you want to add this file name to the list of mirrors?"},
    {1372, "Are you sure you want to remove the selected hosts?"},
    {1388, "Hostkite has updated your Hosts file(s)."},
    {1395, "Some of the hosts could not be verified.  Select Display | Sort By | Status to view "
           "them."},
    {1402, "The specified host is already in your Hosts file."},
    {1403, "Some of the selected hosts are already in your Hosts file."},
    {1404, "You haven't defined a web browser yet.  Do you want to specify one now?"},
    {1405, "Web Browser"},
    {1406, "USE_HOSTS_FIRST must be 1 for Hostkite to work correctly: it is your statement that "
           "the resolver reads the Hosts file before it asks the name server.  Check that the "
           "hosts: line of /etc/nsswitch.conf names files before dns, then start Hostkite again "
           "with USE_HOSTS_FIRST=1 in its environment."},

    // Menu bar 713.
    {1328, "~File"},
    {1366, "Save ~As"},
    {1336, "~Import"},
    {1367, "~Mirror To Other Directories"},
    {1369, "~Edit Mirrors"},
    {1335, "E~xit"},
    {1329, "~Edit"},
    {1343, "~Add"},
    {1344, "Chan~ge"},
    {1345, "~Remove"},
    {1346, "~Verify"},
    {1375, "V~erify All"},
    {1412, "~Ignore List"},
    {1075, "~Display"},
    {1389, "~Sort By"},
    {1390, "~Name"},
    {1396, "S~tatus"},
    {1391, "~Address"},
    {1392, "A~liases"},
    {1393, "~Comments"},
    {1194, "~Columns"},
    {1373, "Show ~Status"},
    {1332, "Show ~Address"},
    {1333, "Show A~liases"},
    {1334, "Show ~Comments"},
    {705, "S~how Toolbar"},
    {1195, "Toolbar ~Buttons"},
    {1021, "Text ~And Icons"},
    {1022, "~Text Only"},
    {1023, "~Icons Only"},
    {356, "~Help"},
    {938, "Help ~Contents"},
    {428, "~About..."},
    {1245, "Hostkite Home Page"},
    {1378, "Verify Address"},

    // Toolbar captions and their fly-over texts (caption number + 1000).
    {1322, "Add Entry"},
    {1324, "Change Entry"},
    {1325, "Remove Selected"},
    {1379, "Verify Selected"},
    {1376, "Verify All"},
    {2322, "Add Entry"},
    {2324, "Change Entry"},
    {2325, "Remove Entry"},

    // Quick-add bar.
    {1401, "Host:"},
    {1399, "Add!"},

    // Column headings of the host list.
    {1326, "Host"},
    {1007, "Status"},
    {1327, "Address"},
    {1340, "Aliases"},
    {1341, "Comments"},

    // Import dialog.
    {1040, "Import"},
    {1025, "Select program to import from.  To import from an HTML document, select Other HTML"},
    {1027, "Select path to the bookmark file"},
    {1030, "Browse..."},
    {1041, "Import file to list below"},
    {1033, "Add Selections Now"},
    {1034, "Select All"},
    {1035, "Deselect All"},
    {1042, "Clear List"},
    {1037, "Close"},
    {1038, "Help"},

    // Host entry dialog.
    {1370, "Add Entry"},
    {1361, "Change Entry"},
    {1349, "Host Name"},
    {1351, "IP Address"},
    {1353, "Aliases"},
    {1355, "Comments"},
    {1358, "OK"},
    {1359, "Verify"},
    {1360, "Cancel"},

    // About, favourites-path, mirror and ignore-list dialogs.
    {1222, "Hostkite Version 1.01"},
    {1223, "Keeps the names in your Hosts file in step with the name servers."},
    {1243, "Enter the path to your Favorites directory"},
    {1394, "Mirror Hosts File"},
    {1410, "Ignore These Addresses"},
    {1386, "These files will mirror your main Hosts file."},
    {1411, "Hostkite will not modify entries like these."},
    {1383, "Browse..."},
    {1387, "Add"},
    {1385, "Remove"},
    {1216, "OK"},
    {1217, "Cancel"},

    // Status line.
    {Text::hostAdded, "Host added."},
    {Text::doneVerifying, "Done Verifying"},
    {Text::verifyingSelected, "Verifying selected..."},
    {Text::undo, "~Undo"},
    {Text::redo, "~Redo"},
    {Text::aboutClose, "Close"},
    {Text::find, "~Find"},
    {Text::findPlaceholder, "Find a host, address, alias or comment"},
    {Text::stopRun, "Stop"},
    {Text::entrySwitchedOff, "Switched off: kept in the Hosts file behind a comment sign"},
    {Text::duplicateHost, "Another line has this name too: programs may get either address"},
    {Text::notReadByResolver, "Not read by the resolver, so the machine ignores this line: %1"},
    {Text::duplicateOtherLine, "The other line: %1"},
    {Text::sharedLineSwitched, "(%1 shares its line with %2: they are switched together)"},
    {Text::showDuplicatesOnly, "Show ~duplicates only"},
    {Text::askAddDuplicate,
     "The specified host is already in your Hosts file. Add another entry for it?"},
    {Text::switchOn, "Switch On"},
    {Text::switchOff, "Switch Off"},
    {Text::chooseBrowser, "Choose Web ~Browser..."},
    {Text::reload, "~Reload"},
    {Text::save, "~Save"},
    {Text::offerReplay,
     "%1, so your changes were not saved: writing the window as it is would undo the other "
     "program's change.\n\n"
     "Save makes your changes since the last save again on the file as it is now and writes "
     "it. A change whose entry the other program changed or removed is left out, and you are "
     "told which. Undo takes your changes back off the file again.\n\n"
     "Discard loads the file as it is now, without your changes.\n\n"
     "Cancel keeps the window as it is and leaves the file alone. File > Reload loads it "
     "later."},
    {Text::replayedStep, "Your changes on the file as another program left it"},
    {Text::replayedStatus, "Reloaded %1: your changes are made again on another program's version"},
    {Text::replayPassedOver,
     "Your changes are made again on the file as the other program left it, except these, "
     "which no longer apply: that program changed or removed their entries, or made the same "
     "change itself.\n\n%1"},
    {Text::changeAdded, "added as %1"},
    {Text::changeRemoved, "removed"},
    {Text::changeSwitchedOn, "switched on"},
    {Text::changeSwitchedOff, "switched off"},
    {Text::changeEdited, "changed to %1"},
    {Text::changeStatus, "status set to %1"},
    {Text::changesMore, "\u2026 and %1 more"},
    {Text::askAddEditedEntry,
     "While you edited %1, another program changed or removed its line in the Hosts file, and "
     "the window now shows the file as that program left it.\n\n"
     "Add your version as a new entry after the last line? No discards your edit."},
    {Text::runStopped, "Stopped"},
    {Text::reviewTitle, "Verify: New Addresses"},
    {Text::reviewApply, "~Apply"},
    {Text::reviewKeepMine, "~Keep Mine"},
    {Text::reviewStep, "New Addresses"},
    {Text::askFinishWrite,
     "A write of %1 was cut short: Hostkite or the computer stopped before the file was "
     "complete, so it may hold part of the new text over the old one. Hostkite kept the "
     "complete new text.\n\n"
     "Finish that write now? It needs an administrator's password.\n\n"
     "No leaves the file as it is; Hostkite asks again at its next start."},
    {Text::writeFinished,
     "A write of %1 was cut short: Hostkite or the computer stopped before the file was "
     "complete. It is finished now: the file holds the complete text of that write.\n\n"
     "File > Restore Backup puts back the file as it was before."},
    {Text::writeNotFinished,
     "Not finished: the write of %1 that was cut short (%2). The file may be incomplete"},
    {Text::restoreBackup, "Restore ~Backup..."},
    {Text::askRestoreBackup,
     "Put the backup %1 back as %2? It holds the file as Hostkite found it at a start, "
     "before its first write.\n\nThese lines change:\n%3\n\nEdit > Undo takes it back."},
    {Text::backupSameAsFile, "The backup %1 holds what %2 holds: there is nothing to put back."},
    {Text::noBackupToRestore, "Hostkite cannot put the backup back: %1"},
    {Text::restoreStep, "Restore Backup"},
    {Text::sameLinesReordered, "(the same lines in another order)"},
});

// The pop-up menu's own wording, where it differs from the menu bar's.
constexpr std::array kPopupTexts = std::to_array<StringEntry>({
    {1343, "Add"},
    {1344, "Change"},
    {1345, "Remove"},
});

// Searches either table from the top and returns the first match, or null when the number has no
// row. The callers rely on that null: menuText() takes it as the sign to fall back, and text()
// turns it into an empty string. The pointer is to a string literal, so it stays valid and must
// not be freed.
const char* find(std::span<const StringEntry> table, int id) {
    const auto it =
        std::find_if(table.begin(), table.end(), [id](const StringEntry& e) { return e.id == id; });
    return it == table.end() ? nullptr : it->text;
}

} // namespace

QString text(int id) {
    // fromUtf8() makes a null QString of a null pointer, so a number without a row needs no test
    // of its own. text(1343) gives "~Add", while text(1342), a menu's number that has no row,
    // gives an empty string.
    return QString::fromUtf8(find(kStrings, id));
}

// The menu's number matters only when it is the pop-up's; any other value gets the menu bar's
// wording. For item 1343 the pop-up's text is "Add" and the main menu's is "~Add". Item 1378 has
// no row among the pop-up wordings, so even there it comes from the main table as "Verify
// Address".
QString menuText(int menuId, int itemId) {
    if (menuId == Text::hostPopupMenu) {
        if (const char* own = find(kPopupTexts, itemId))
            return QString::fromUtf8(own);
    }
    return text(itemId);
}

// Works in a single pass, so an "&" written for a "~" is not looked at again. Two replacements
// over the whole text, "~" first and then the doubling, would turn "Save ~As" into "Save &&As",
// which Qt shows with a plain ampersand and no shortcut. For the same reason a text must go
// through here only once. "Save ~As" becomes "Save &As", and "A & ~B" becomes "A && &B".
QString qtMnemonic(const QString& resourceText) {
    QString result;
    // A "~" is replaced one for one and only a literal "&" makes the text longer, so the extra
    // place covers one of those. Further ones merely make the string grow.
    result.reserve(resourceText.size() + 1);
    for (const QChar c : resourceText) {
        // Each "~" is taken as a marker: there is no way to write a literal one, and "~~" would
        // come out as "&&", which Qt shows as an ampersand.
        if (c == QLatin1Char('~'))
            result += QLatin1Char('&');
        else if (c == QLatin1Char('&'))
            result += QLatin1String("&&");
        else
            result += c;
    }
    return result;
}

// Covers the main table only, in the order of its rows. The pop-up's own wordings are not in it,
// so 1343 appears here as "~Add", markers included. The span points at static storage and stays
// valid while the program runs.
std::span<const StringEntry> stringTable() {
    return kStrings;
}
