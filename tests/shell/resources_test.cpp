/*
 * Holds the numbered texts, the menus and the pictures of the program against tables written out
 * here. Texts and pictures are compared in both directions, so an entry added to or dropped from
 * the program without the same change here fails a test. Menus are built for real, flattened to
 * lines by describe() and compared whole, and their actions are looked up again by number.
 * Pictures are rendered and judged by their pixels, and their SVG sources are searched for
 * colours. One number may name a text, a menu and a picture, and each lookup knows only its own
 * kind.
 */
#include "resources/artwork.h"
#include "resources/menus.h"
#include "resources/strings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// A text as it stands in the table, with "~" still marking the mnemonic; the change to Qt's "&" is
// tested separately.
struct TextCase {
    int id;
    const char* text;
};

// Every numbered text of the program, byte for byte.
const TextCase kTexts[] = {
    {713, "Hostkite"},
    {1363, "The name service does not know the host name you entered."},
    {1364, "The name service knows no host name for the address you entered."},
    {1368, "Do you want to add this file name to the list of mirrors?"},
    {1372, "Are you sure you want to remove the selected hosts?"},
    {1388, "Hostkite has updated your Hosts file(s)."},
    {1395,
     "Some of the hosts could not be verified.  Select Display | Sort By | Status to view them."},
    {1402, "The specified host is already in your Hosts file."},
    {1403, "Some of the selected hosts are already in your Hosts file."},
    {1404, "You haven't defined a web browser yet.  Do you want to specify one now?"},
    {1405, "Web Browser"},
    {1406, "USE_HOSTS_FIRST must be 1 for Hostkite to work correctly: it is your statement that "
           "the resolver reads the Hosts file before it asks the name server.  Check that the "
           "hosts: line of /etc/nsswitch.conf names files before dns, then start Hostkite again "
           "with USE_HOSTS_FIRST=1 in its environment."},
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
    {1322, "Add Entry"},
    {1324, "Change Entry"},
    {1325, "Remove Selected"},
    {1379, "Verify Selected"},
    {1376, "Verify All"},
    {2322, "Add Entry"},
    {2324, "Change Entry"},
    {2325, "Remove Entry"},
    {1401, "Host:"},
    {1399, "Add!"},
    {1326, "Host"},
    {1007, "Status"},
    {1327, "Address"},
    {1340, "Aliases"},
    {1341, "Comments"},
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
    {1370, "Add Entry"},
    {1361, "Change Entry"},
    {1349, "Host Name"},
    {1351, "IP Address"},
    {1353, "Aliases"},
    {1355, "Comments"},
    {1358, "OK"},
    {1359, "Verify"},
    {1360, "Cancel"},
    {1222, "Hostkite Version 1.01"},
    {1243, "Enter the path to your Favorites directory"},
    {1117, "OK"},
    {1118, "Cancel"},
    {1394, "Mirror Hosts File"},
    {1410, "Ignore These Addresses"},
    {1386, "These files will mirror your main Hosts file."},
    {1411, "Hostkite will not modify entries like these."},
    {1383, "Browse..."},
    {1387, "Add"},
    {1385, "Remove"},
    {1216, "OK"},
    {1217, "Cancel"},
    {StatusLineText::HostAdded, "Host added."},
    {StatusLineText::VerifyingSelected, "Verifying selected..."},
    {StatusLineText::DoneVerifying, "Done Verifying"},
};

TEST(StringTable, HoldsEveryTextByteForByte) {
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.id);
        // toStdString() gives UTF-8, and the comparison is exact: the two spaces after a full stop
        // in some messages and the "~" markers count too.
        EXPECT_EQ(text(c.id).toStdString(), c.text);
    }
}

// The first set catches a number used twice, because insert() reports false for a value already
// there. The second set then shows that the program's table and kTexts hold the same numbers.
TEST(StringTable, NumbersAreUniqueAndEveryEntryIsChecked) {
    std::set<int> seen;
    for (const StringEntry& e : stringTable())
        EXPECT_TRUE(seen.insert(e.id).second) << "number " << e.id << " appears twice";
    std::set<int> checked;
    for (const TextCase& c : kTexts)
        checked.insert(c.id);
    // 1223 is the one text whose wording is ours; it only has to be a single non-empty line.
    seen.erase(1223);
    // Works both ways: a new program text without a row in kTexts fails here, and so does a row
    // whose text is gone from the program.
    EXPECT_EQ(seen, checked);
    // Since 1223 was taken out of the comparison above, this is also what notices when the text is
    // missing altogether.
    EXPECT_FALSE(text(1223).isEmpty());
    EXPECT_FALSE(text(1223).contains(QLatin1Char('\n')));
}

// 1342 and 1371 are in use elsewhere, as the popup menu and as a picture, yet they must give no
// text: the kinds of resource don't leak into each other.
TEST(StringTable, UnknownNumberGivesEmptyText) {
    for (int id : {0, -1, 1342, 1371, 4108, 99999})
        EXPECT_TRUE(text(id).isEmpty()) << id;
}

// The first argument is the menu, the second the item. Item 1343 is stored as "~Add": under 1342
// it loses its marker and reads "Add", under 713 it keeps it.
TEST(StringTable, PopupWordsItsItemsWithoutMnemonics) {
    EXPECT_EQ(menuText(1342, 1343), QStringLiteral("Add"));
    EXPECT_EQ(menuText(1342, 1344), QStringLiteral("Change"));
    EXPECT_EQ(menuText(1342, 1345), QStringLiteral("Remove"));
    EXPECT_EQ(menuText(1342, 1378), QStringLiteral("Verify Address"));
    EXPECT_EQ(menuText(713, 1343), QStringLiteral("~Add"));
    EXPECT_EQ(menuText(713, 1389), QStringLiteral("~Sort By"));
}

// Qt takes a single "&" in a menu text as the mnemonic marker, so a real one has to be doubled:
// "Salt & Pepper" must become "Salt && Pepper" to be shown as written.
TEST(StringTable, MnemonicMarkerBecomesAmpersand) {
    const std::pair<const char*, const char*> cases[] = {
        {"~File", "&File"},
        {"E~xit", "E&xit"},
        {"Show A~liases", "Show A&liases"},
        {"Hostkite Home Page", "Hostkite Home Page"},
        {"Salt & Pepper", "Salt && Pepper"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qtMnemonic(QString::fromUtf8(in)).toStdString(), out) << in;
}

// A menu as lines: "-" for a separator, a trailing ">" for a submenu (followed by its own
// lines, indented), a trailing " [x]" for an item that takes a check mark.
void describe(const QMenu* menu, const std::string& indent, std::vector<std::string>& out) {
    // Goes depth first: the lines of a submenu follow the line of its opener before the next
    // sibling comes, so the order of the output is the order seen on screen.
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back(indent + "-");
        } else if (a->menu()) {
            out.push_back(indent + a->text().toStdString() + ">");
            // Two more spaces for each level; under the menu bar, which starts at two, the items
            // of Sort By stand at four.
            describe(a->menu(), indent + "  ", out);
        } else {
            out.push_back(indent + a->text().toStdString() + (a->isCheckable() ? " [x]" : ""));
        }
    }
}

TEST(Menus, MenuBarHasEveryItemInOrder) {
    QMenuBar bar;
    const MenuActions actions = buildMenuBar(&bar);

    std::vector<std::string> lines;
    for (const QAction* top : bar.actions()) {
        // Has to stop the test rather than just note the failure, because describe() follows this
        // pointer without checking it.
        ASSERT_NE(top->menu(), nullptr) << top->text().toStdString();
        lines.push_back(top->text().toStdString() + ">");
        describe(top->menu(), "  ", lines);
    }
    // The texts carry "&" here because the actions hold them already converted for Qt. An item
    // moved, renamed, or given or denied a check mark changes a line and fails the comparison.
    const std::vector<std::string> expected = {
        "&File>",
        "  Save &As",
        "  &Import",
        "  -",
        "  &Mirror To Other Directories",
        "  &Edit Mirrors",
        "  E&xit",
        "&Edit>",
        "  &Add",
        "  Chan&ge",
        "  &Remove",
        "  -",
        "  &Verify",
        "  V&erify All",
        "  -",
        "  &Ignore List",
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
    };
    EXPECT_EQ(lines, expected);
}

TEST(Menus, PopupMenuHasItsFourItems) {
    QMenu menu;
    const MenuActions actions = buildPopupMenu(&menu);
    std::vector<std::string> lines;
    describe(&menu, "", lines);
    // No "&" in these lines: the popup uses its own wording, without mnemonics.
    EXPECT_EQ(lines, (std::vector<std::string>{"Add", "Change", "Remove", "-", "Verify Address"}));
    // Four actions for five lines, since the separator has no entry in the map.
    EXPECT_EQ(actions.size(), 4u);
}

TEST(Menus, ActionsAreFoundByTheirNumbers) {
    QMenuBar bar;
    const MenuActions actions = buildMenuBar(&bar);

    std::set<int> ids;
    for (const MenuItem& item : menuItems(mainMenuId))
        ids.insert(item.id);
    // The set drops repeats, so it is smaller than the item list as soon as two items share a
    // number. The map of actions is keyed by number and could hold only one of them.
    EXPECT_EQ(ids.size(), menuItems(mainMenuId).size()) << "an item number appears twice";
    EXPECT_EQ(actions.size(), ids.size());
    for (const auto& [id, action] : actions) {
        ASSERT_NE(action, nullptr) << id;
        // The number also travels with the action itself, so code that is handed only the QAction
        // can tell which item it is.
        EXPECT_EQ(action->data().toInt(), id);
        EXPECT_EQ(action->text(), qtMnemonic(text(id))) << id;
    }

    // A submenu is reached by the action that opens it, so greying that out greys it all.
    QAction* sortBy = actions.at(1389);
    ASSERT_NE(sortBy->menu(), nullptr);
    // menuAction() is the action Qt itself ties to a submenu; being the same object as the mapped
    // one is what makes disabling it act on the whole submenu.
    EXPECT_EQ(sortBy, sortBy->menu()->menuAction());
    // Compares pointers, not texts: the entries inside the submenu must be the very objects the
    // map gives out for 1390 and 1393.
    EXPECT_EQ(sortBy->menu()->actions().first(), actions.at(1390));
    EXPECT_EQ(sortBy->menu()->actions().last(), actions.at(1393));

    // The six items a verification run greys out are all there.
    for (int id : {1336, 1389, 1343, 1345, 1346, 1375})
        EXPECT_TRUE(actions.count(id)) << id;
}

// 1343 is an item within a menu but no menu itself, so asking for its items gives an empty list,
// just as an unknown number does.
TEST(Menus, UnknownMenuIsEmpty) {
    EXPECT_TRUE(menuItems(0).empty());
    EXPECT_TRUE(menuItems(1343).empty());
}

struct ArtCase {
    int id;
    // Width and height in pixels; the pictures are all square.
    int side;
};

// Must list every picture the program has: the tests below compare it with artworkIds() and with
// the number of files under :/art.
const ArtCase kArt[] = {
    {713, 32}, {1011, 16}, {1337, 40}, {1338, 40}, {1339, 40}, {1374, 80}, {1377, 40}, {1371, 128},
};

// The share of pixels that are drawn (nearly opaque).
double drawnShare(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 200;
    }
    // The cast comes first, or the integer division would give 0 for every picture not fully
    // drawn. With the limit of 0.08 used below, a 16 by 16 picture needs 21 drawn pixels, as 20 of
    // 256 is only 0.078. An image without pixels gives 0/0, a NaN, which fails that comparison as
    // well.
    return double(drawn) / (image.width() * image.height());
}

// How many different colours the fully opaque pixels have.
std::size_t opaqueColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Exactly 255, so half-transparent pixels at a soft outer edge don't pass for extra
            // colours.
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}

TEST(Artwork, EveryPictureRendersAtItsSize) {
    // Both calls must give the same container, since a range cannot run from one container's begin
    // to another's end.
    std::set<int> ids(artworkIds().begin(), artworkIds().end());
    std::set<int> checked;
    for (const ArtCase& c : kArt) {
        SCOPED_TRACE(c.id);
        checked.insert(c.id);
        EXPECT_EQ(artworkSize(c.id), QSize(c.side, c.side));
        const QImage image = bitmap(c.id).toImage().convertToFormat(QImage::Format_ARGB32);
        // A null image stays null through the conversion, so a picture that failed to render is
        // caught here, before its pixels are read.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.side, c.side));
        // Real drawings, not a blank or a filled square: a fair part drawn in several
        // colours, the corners clear.
        EXPECT_GT(drawnShare(image), 0.08);
        EXPECT_GE(opaqueColours(image), 3u);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(c.side - 1, c.side - 1)), 0);
    }
    EXPECT_EQ(ids, checked);
}

TEST(Artwork, BitmapsScaleToTheToolbarSize) {
    // Covers scaling both ways, from 16 up to 40 and from 128 down to 40; the drawn share shows
    // that the result is not merely an empty image of the right size.
    for (const ArtCase& c : kArt) {
        const QImage image = bitmap(c.id, QSize(40, 40)).toImage();
        EXPECT_EQ(image.size(), QSize(40, 40)) << c.id;
        EXPECT_GT(drawnShare(image.convertToFormat(QImage::Format_ARGB32)), 0.08) << c.id;
    }
}

TEST(Artwork, IconsOfferSmallAndLargeSizes) {
    for (const ArtCase& c : kArt) {
        const QIcon i = icon(c.id);
        ASSERT_FALSE(i.isNull()) << c.id;
        EXPECT_TRUE(i.availableSizes().contains(QSize(16, 16))) << c.id;
        EXPECT_TRUE(i.availableSizes().contains(QSize(40, 40))) << c.id;
        // QIcon may hand out a pixmap smaller than asked for but does not enlarge one, so the
        // exact size shows that there is a real 16 by 16 picture.
        EXPECT_EQ(i.pixmap(16, 16).size(), QSize(16, 16)) << c.id;
    }
}

TEST(Artwork, UnknownNumberHasNoPicture) {
    EXPECT_TRUE(bitmap(1342).isNull());
    EXPECT_TRUE(icon(0).isNull());
    // A QSize is empty when either side is zero or less, so both a default QSize and 0 by 0 would
    // do.
    EXPECT_TRUE(artworkSize(1322).isEmpty());
}

// All pictures share one palette, so a stray colour is a mistake.
TEST(Artwork, DrawingsKeepToOnePalette) {
    // Written in lower case, because each colour found is lowered before it is looked up.
    const std::set<QString> palette = {
        QStringLiteral("#24385b"), QStringLiteral("#3b7dd8"), QStringLiteral("#5b9cf0"),
        QStringLiteral("#2f6cc4"), QStringLiteral("#e3eaf3"), QStringLiteral("#ffffff"),
        QStringLiteral("#2f9e44"), QStringLiteral("#51c26a"), QStringLiteral("#d9383a"),
        QStringLiteral("#e8767a"), QStringLiteral("#f5b82e"), QStringLiteral("#d99a12"),
        QStringLiteral("#f3d6a4"), QStringLiteral("#8e99ab"), QStringLiteral("#bcd9fa"),
        QStringLiteral("#eef5fe"),
    };
    bitmap(713); // makes sure the compiled-in files are registered
    const QStringList files = QDir(QStringLiteral(":/art")).entryList();
    // Ties the folder to the table: a drawing added without a row in kArt makes the counts differ.
    EXPECT_EQ(files.size(), qsizetype(std::size(kArt)));
    // The word boundary demands that the colour ends after six digits, so the start of a longer
    // run of digits is not taken for a colour.
    const QRegularExpression colour(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    for (const QString& name : files) {
        QFile file(QStringLiteral(":/art/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString svg = QString::fromUtf8(file.readAll());
        for (const auto& match : colour.globalMatch(svg))
            EXPECT_TRUE(palette.count(match.captured().toLower()))
                << name.toStdString() << " uses " << match.captured().toStdString();
    }
}

} // namespace
