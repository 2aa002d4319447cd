#pragma once

#include <QString>
#include <span>

// The string table. One number names a window or control, the command it sends and its text,
// so code asks for a text by its constant (text(Text::someNotVerified)) and never spells it out
// again.

struct StringEntry {
    int id;
    const char* text; // UTF-8
};

// Every text by what it is for. The values are the texts' resource numbers, which is all that
// ties a text to its number; texts without a resource number of their own lie above them all.
namespace Text {
inline constexpr int programName = 713; // also the message boxes' title

// Messages.
inline constexpr int nameUnknown = 1363;
inline constexpr int addressUnknown = 1364;
inline constexpr int askAddMirror = 1368;
inline constexpr int confirmRemove = 1372;
inline constexpr int hostsUpdated = 1388;
inline constexpr int someNotVerified = 1395;
inline constexpr int hostExists = 1402;
inline constexpr int someHostsExist = 1403;
inline constexpr int askChooseBrowser = 1404;
inline constexpr int chooseBrowserTitle = 1405;
inline constexpr int useHostsFirst = 1406;

// The menu bar and the host list's pop-up menu.
inline constexpr int mainMenu = 713;
inline constexpr int hostPopupMenu = 1342;
inline constexpr int fileMenu = 1328;
inline constexpr int saveAs = 1366;
inline constexpr int import = 1336;
inline constexpr int mirrorTo = 1367;
inline constexpr int editMirrors = 1369;
inline constexpr int exit = 1335;
inline constexpr int editMenu = 1329;
inline constexpr int add = 1343;
inline constexpr int change = 1344;
inline constexpr int remove = 1345;
inline constexpr int verify = 1346;
inline constexpr int verifyAll = 1375;
inline constexpr int ignoreList = 1412;
inline constexpr int displayMenu = 1075;
inline constexpr int sortByMenu = 1389;
inline constexpr int sortByName = 1390;
inline constexpr int sortByStatus = 1396;
inline constexpr int sortByAddress = 1391;
inline constexpr int sortByAliases = 1392;
inline constexpr int sortByComments = 1393;
inline constexpr int columnsMenu = 1194;
inline constexpr int showStatus = 1373;
inline constexpr int showAddress = 1332;
inline constexpr int showAliases = 1333;
inline constexpr int showComments = 1334;
inline constexpr int showToolbar = 705;
inline constexpr int buttonsMenu = 1195;
inline constexpr int textAndIcons = 1021;
inline constexpr int textOnly = 1022;
inline constexpr int iconsOnly = 1023;
inline constexpr int helpMenu = 356;
inline constexpr int helpContents = 938;
inline constexpr int about = 428;
inline constexpr int homePage = 1245;
inline constexpr int verifyAddress = 1378;

// Toolbar captions and their fly-over texts.
inline constexpr int addEntryButton = 1322;
inline constexpr int changeEntryButton = 1324;
inline constexpr int removeSelectedButton = 1325;
inline constexpr int verifySelectedButton = 1379;
inline constexpr int verifyAllButton = 1376;
inline constexpr int addEntryFlyOver = 2322;
inline constexpr int changeEntryFlyOver = 2324;
inline constexpr int removeEntryFlyOver = 2325;

// Quick-add bar.
inline constexpr int hostLabel = 1401;
inline constexpr int quickAddButton = 1399;

// Column headings of the host list.
inline constexpr int hostHeading = 1326;
inline constexpr int statusHeading = 1007;
inline constexpr int addressHeading = 1327;
inline constexpr int aliasesHeading = 1340;
inline constexpr int commentsHeading = 1341;

// Import dialog.
inline constexpr int importTitle = 1040;
inline constexpr int importInstruction = 1025;
inline constexpr int bookmarkPath = 1027;
inline constexpr int importBrowse = 1030;
inline constexpr int importFile = 1041;
inline constexpr int addSelections = 1033;
inline constexpr int selectAll = 1034;
inline constexpr int deselectAll = 1035;
inline constexpr int clearList = 1042;
inline constexpr int importClose = 1037;
inline constexpr int importHelp = 1038;

// Host entry dialog.
inline constexpr int addEntryTitle = 1370;
inline constexpr int changeEntryTitle = 1361;
inline constexpr int hostNameLabel = 1349;
inline constexpr int addressLabel = 1351;
inline constexpr int aliasesLabel = 1353;
inline constexpr int commentsLabel = 1355;
inline constexpr int entryOk = 1358;
inline constexpr int entryVerify = 1359;
inline constexpr int entryCancel = 1360;

// About, favourites-path, mirror and ignore-list dialogs.
inline constexpr int version = 1222;
inline constexpr int aboutNotice = 1223;
inline constexpr int favoritesPrompt = 1243;
inline constexpr int mirrorsTitle = 1394;
inline constexpr int ignoresTitle = 1410;
inline constexpr int mirrorsHeading = 1386;
inline constexpr int ignoresHeading = 1411;
inline constexpr int listBrowse = 1383;
inline constexpr int listAdd = 1387;
inline constexpr int listRemove = 1385;
inline constexpr int dialogOk = 1216;
inline constexpr int dialogCancel = 1217;

// Texts without a resource number of their own.
inline constexpr int hostAdded = 3001;
inline constexpr int doneVerifying = 3003;
inline constexpr int verifyingSelected = 3010;
inline constexpr int undo = 3004;
inline constexpr int redo = 3005;
inline constexpr int aboutClose = 3006;
inline constexpr int find = 3007;
inline constexpr int findPlaceholder = 3008;
inline constexpr int stopRun = 3009;
inline constexpr int entrySwitchedOff = 3140;
inline constexpr int duplicateHost = 3141;
inline constexpr int showDuplicatesOnly = 3142;
inline constexpr int askAddDuplicate = 3143;
inline constexpr int switchOn = 3144;
inline constexpr int switchOff = 3145;
// A line the system's resolver does not read; %1: why.
inline constexpr int notReadByResolver = 3146;
// %1: a line that shares a name with the row's (its address and host name).
inline constexpr int duplicateOtherLine = 3147;
// The check box of a line that has other names; %1: the host name, %2: the other names.
inline constexpr int sharedLineSwitched = 3148;
inline constexpr int chooseBrowser = 3020;
inline constexpr int reload = 3021;
inline constexpr int save = 3022;
// Another program changed the HOSTS file under the window's unsaved changes.
inline constexpr int offerReplay = 3160;
inline constexpr int replayedStep = 3161;
inline constexpr int replayedStatus = 3162;
inline constexpr int replayPassedOver = 3163;
inline constexpr int changeAdded = 3164;
inline constexpr int changeRemoved = 3165;
inline constexpr int changeSwitchedOn = 3166;
inline constexpr int changeSwitchedOff = 3167;
inline constexpr int changeEdited = 3168;
inline constexpr int changeStatus = 3169;
inline constexpr int changesMore = 3171;
// The entry a Change dialog edits was changed or removed by another program meanwhile.
inline constexpr int askAddEditedEntry = 3170;
// The end of a verification run in the window: the review of what it found.
inline constexpr int runStopped = 3180;
inline constexpr int reviewTitle = 3181;
inline constexpr int reviewApply = 3182;
inline constexpr int reviewKeepMine = 3183;
inline constexpr int reviewStep = 3184;
// A write in place cut short, finished at start; the backup put back.
inline constexpr int askFinishWrite = 3172;
inline constexpr int writeFinished = 3173;
inline constexpr int writeNotFinished = 3174;
inline constexpr int restoreBackup = 3175;
inline constexpr int askRestoreBackup = 3176;
inline constexpr int backupSameAsFile = 3177;
inline constexpr int noBackupToRestore = 3178;
inline constexpr int restoreStep = 3179;
inline constexpr int sameLinesReordered = 3185;
} // namespace Text

// The text with that number, or an empty string for a number the table does not have.
QString text(int id);

// The text of an item as it stands in a menu. The host list's pop-up menu words some items
// differently from the menu bar; every other item's text is text(itemId).
QString menuText(int menuId, int itemId);

// A resource text with its "~" mnemonic marker written as Qt's "&" (a literal "&" is doubled).
QString qtMnemonic(const QString& resourceText);

// Every entry of the table, for tests and tools.
std::span<const StringEntry> stringTable();
