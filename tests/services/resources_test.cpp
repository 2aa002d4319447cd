/*
 * Holds the program's texts and compiled-in pictures against expected values written out by hand.
 * The text tests compare each listed wording with what the lookup gives, then compare the listed
 * numbers with the table's own, so neither side can gain or lose an entry alone. The picture tests
 * do the same with numbers and sizes, then turn the pixmaps into images and measure their pixels.
 * Some tests hand the number of one kind of resource to the lookup of another and expect nothing
 * back. Pixmaps need a QGuiApplication, so one must exist before the picture tests run.
 */
#include "resources/artwork.h"
#include "resources/strings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

struct TextCase {
    int id;
    const char* text;
};

// Every numbered text of the program, byte for byte.
const TextCase kTexts[] = {
    {Text::programName, "Hostkite"},
    {Text::nameUnknown, "The name service does not know the host name you entered."},
    {Text::addressUnknown, "The name service knows no host name for the address you entered."},
    {Text::askAddMirror, "Do you want to add this file name to the list of mirrors?"},
    {Text::confirmRemove, "Are you sure you want to remove the selected hosts?"},
    {Text::hostsUpdated, "Hostkite has updated your Hosts file(s)."},
    {Text::someNotVerified,
     "Some of the hosts could not be verified.  Select Display | Sort By | Status to view them."},
    {Text::hostExists, "The specified host is already in your Hosts file."},
    {Text::someHostsExist, "Some of the selected hosts are already in your Hosts file."},
    {Text::askChooseBrowser,
     "You haven't defined a web browser yet.  Do you want to specify one now?"},
    {Text::chooseBrowserTitle, "Web Browser"},
    {Text::useHostsFirst,
     "USE_HOSTS_FIRST must be 1 for Hostkite to work correctly: it is your statement that "
     "the resolver reads the Hosts file before it asks the name server.  Check that the "
     "hosts: line of /etc/nsswitch.conf names files before dns, then start Hostkite again "
     "with USE_HOSTS_FIRST=1 in its environment."},
    {Text::fileMenu, "~File"},
    {Text::saveAs, "Save ~As"},
    {Text::import, "~Import"},
    {Text::mirrorTo, "~Mirror To Other Directories"},
    {Text::editMirrors, "~Edit Mirrors"},
    {Text::exit, "E~xit"},
    {Text::editMenu, "~Edit"},
    {Text::add, "~Add"},
    {Text::change, "Chan~ge"},
    {Text::remove, "~Remove"},
    {Text::verify, "~Verify"},
    {Text::verifyAll, "V~erify All"},
    {Text::ignoreList, "~Ignore List"},
    {Text::displayMenu, "~Display"},
    {Text::sortByMenu, "~Sort By"},
    {Text::sortByName, "~Name"},
    {Text::sortByStatus, "S~tatus"},
    {Text::sortByAddress, "~Address"},
    {Text::sortByAliases, "A~liases"},
    {Text::sortByComments, "~Comments"},
    {Text::columnsMenu, "~Columns"},
    {Text::showStatus, "Show ~Status"},
    {Text::showAddress, "Show ~Address"},
    {Text::showAliases, "Show A~liases"},
    {Text::showComments, "Show ~Comments"},
    {Text::showToolbar, "S~how Toolbar"},
    {Text::buttonsMenu, "Toolbar ~Buttons"},
    {Text::textAndIcons, "Text ~And Icons"},
    {Text::textOnly, "~Text Only"},
    {Text::iconsOnly, "~Icons Only"},
    {Text::helpMenu, "~Help"},
    {Text::helpContents, "Help ~Contents"},
    {Text::about, "~About..."},
    {Text::homePage, "Hostkite Home Page"},
    {Text::verifyAddress, "Verify Address"},
    {Text::addEntryButton, "Add Entry"},
    {Text::changeEntryButton, "Change Entry"},
    {Text::removeSelectedButton, "Remove Selected"},
    {Text::verifySelectedButton, "Verify Selected"},
    {Text::verifyAllButton, "Verify All"},
    {Text::addEntryFlyOver, "Add Entry"},
    {Text::changeEntryFlyOver, "Change Entry"},
    {Text::removeEntryFlyOver, "Remove Entry"},
    {Text::hostLabel, "Host:"},
    {Text::quickAddButton, "Add!"},
    {Text::hostHeading, "Host"},
    {Text::statusHeading, "Status"},
    {Text::addressHeading, "Address"},
    {Text::aliasesHeading, "Aliases"},
    {Text::commentsHeading, "Comments"},
    {Text::importTitle, "Import"},
    {Text::importInstruction,
     "Select program to import from.  To import from an HTML document, select Other HTML"},
    {Text::bookmarkPath, "Select path to the bookmark file"},
    {Text::importBrowse, "Browse..."},
    {Text::importFile, "Import file to list below"},
    {Text::addSelections, "Add Selections Now"},
    {Text::selectAll, "Select All"},
    {Text::deselectAll, "Deselect All"},
    {Text::clearList, "Clear List"},
    {Text::importClose, "Close"},
    {Text::importHelp, "Help"},
    {Text::addEntryTitle, "Add Entry"},
    {Text::changeEntryTitle, "Change Entry"},
    {Text::hostNameLabel, "Host Name"},
    {Text::addressLabel, "IP Address"},
    {Text::aliasesLabel, "Aliases"},
    {Text::commentsLabel, "Comments"},
    {Text::entryOk, "OK"},
    {Text::entryVerify, "Verify"},
    {Text::entryCancel, "Cancel"},
    {Text::version, "Hostkite Version 1.01"},
    {Text::favoritesPrompt, "Enter the path to your Favorites directory"},
    {Text::mirrorsTitle, "Mirror Hosts File"},
    {Text::ignoresTitle, "Ignore These Addresses"},
    {Text::mirrorsHeading, "These files will mirror your main Hosts file."},
    {Text::ignoresHeading, "Hostkite will not modify entries like these."},
    {Text::listBrowse, "Browse..."},
    {Text::listAdd, "Add"},
    {Text::listRemove, "Remove"},
    {Text::dialogOk, "OK"},
    {Text::dialogCancel, "Cancel"},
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
};

// The looked-up text is turned into UTF-8 and compared over its whole length, so a lost double
// space, a moved ~ or a missing line break fails here. Changing a wording in the program therefore
// means changing its row in kTexts too.
TEST(StringTable, HoldsEveryTextByteForByte) {
    for (const TextCase& c : kTexts) {
        // The comparison reports the two texts but not the number, which is what tells apart rows
        // of the same wording, such as importBrowse and listBrowse.
        SCOPED_TRACE(c.id);
        EXPECT_EQ(text(c.id).toStdString(), c.text);
    }
}

// Collects the numbers of the table and of kTexts in two sets that must be equal. A new table
// entry without a row in kTexts is in seen alone, a row whose entry was deleted is in checked
// alone, and either fails.
TEST(StringTable, NumbersAreUniqueAndEveryEntryIsChecked) {
    std::set<int> seen;
    // The second member of insert()'s result is false for a number already in the set, so a
    // repeated number is caught here; the set by itself would swallow it.
    for (const StringEntry& e : stringTable())
        EXPECT_TRUE(seen.insert(e.id).second) << "number " << e.id << " appears twice";
    std::set<int> checked;
    for (const TextCase& c : kTexts)
        checked.insert(c.id);
    // The about notice is the one text whose wording is ours; it only has to be a single
    // non-empty line.
    seen.erase(Text::aboutNotice);
    EXPECT_EQ(seen, checked);
    // With its number taken out of the comparison, the about notice is guarded by these two lines.
    // If the table lost the entry, erase() would do nothing and the empty text would be noticed
    // here.
    EXPECT_FALSE(text(Text::aboutNotice).isEmpty());
    EXPECT_FALSE(text(Text::aboutNotice).contains(QLatin1Char('\n')));
}

// Besides numbers outside the table, the list holds the number of a menu and that of a picture.
// This keeps the ranges apart: a text given the number of Art::about would be returned here and
// fail.
TEST(StringTable, UnknownNumberGivesEmptyText) {
    for (int id : {0, -1, Text::hostPopupMenu, Art::about, 99999})
        EXPECT_TRUE(text(id).isEmpty()) << id;
}

// One item number gives two wordings, depending on the menu it is asked for. Change is Chan~ge in
// the table, so the popup's form loses a marker from the middle of the word, while verifyAddress
// has none to lose. The main menu's wording keeps its ~.
TEST(StringTable, PopupWordsItsItemsWithoutMnemonics) {
    EXPECT_EQ(menuText(Text::hostPopupMenu, Text::add), QStringLiteral("Add"));
    EXPECT_EQ(menuText(Text::hostPopupMenu, Text::change), QStringLiteral("Change"));
    EXPECT_EQ(menuText(Text::hostPopupMenu, Text::remove), QStringLiteral("Remove"));
    EXPECT_EQ(menuText(Text::hostPopupMenu, Text::verifyAddress), QStringLiteral("Verify Address"));
    EXPECT_EQ(menuText(Text::mainMenu, Text::add), QStringLiteral("~Add"));
    EXPECT_EQ(menuText(Text::mainMenu, Text::sortByMenu), QStringLiteral("~Sort By"));
}

// Qt takes a single & as the mark of a mnemonic and shows && as one plain &. So ~ becomes &, and
// an & already in the text has to be doubled: left single, the one in Salt & Pepper would be read
// as a mark instead of being shown.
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

struct ArtCase {
    int id;
    int side;
};

// The natural sizes differ, verifyAll being twice as wide as verifySelected, so tests that need
// like sizes ask for 40 by 40. The order of the rows does not matter, but a new picture needs one:
// its number and its file are both counted against this list.
const ArtCase kArt[] = {
    {Art::programIcon, 32}, {Art::hostIcon, 16},  {Art::addEntry, 40},       {Art::changeEntry, 40},
    {Art::removeEntry, 40}, {Art::verifyAll, 80}, {Art::verifySelected, 40}, {Art::about, 128},
};

// The share of pixels that are drawn (nearly opaque).
double drawnShare(const QImage& image) {
    // Each comparison adds 1 or 0, and soft edges with an alpha of 200 or less add nothing. The
    // tests ask for more than 0.08: in a 40 by 40 picture 128 of 1600 pixels are exactly that
    // share, so 129 are needed.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 200;
    }
    // Without the cast the division would be done in whole numbers and give 0 for all but a fully
    // drawn picture.
    return double(drawn) / (image.width() * image.height());
}

// How many different colours the fully opaque pixels have.
std::size_t opaqueColours(const QImage& image) {
    // Partly transparent pixels are skipped because smoothing at an outline would add many shades.
    // Smoothing between two opaque shapes still gives opaque blends, so the result can exceed the
    // number of colours in the drawing; the test sets only a lower limit.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}

TEST(Artwork, EveryPictureRendersAtItsSize) {
    // Both iterators must belong to one range although artworkIds() is called twice, so it has to
    // hand out the same lasting container each time, not a fresh copy.
    std::set<int> ids(artworkIds().begin(), artworkIds().end());
    std::set<int> checked;
    for (const ArtCase& c : kArt) {
        SCOPED_TRACE(c.id);
        checked.insert(c.id);
        EXPECT_EQ(artworkSize(c.id), QSize(c.side, c.side));
        // The fixed format makes the pixels read the same whatever the pixmap hands out: 8 bits
        // for each channel, with colours not multiplied by alpha.
        const QImage image = bitmap(c.id).toImage().convertToFormat(QImage::Format_ARGB32);
        // Ends the test for a picture that did not render, because the pixel reads below need
        // valid coordinates. The pictures after it are then not looked at.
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

// One size is asked of all pictures, so the 16 pixel host icon is enlarged and the 128 pixel about
// picture reduced. The drawn share is measured again because a picture can have the right size and
// still come out nearly blank.
TEST(Artwork, BitmapsScaleToTheToolbarSize) {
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
        // QIcon may answer with a pixmap smaller than the size requested, so the list of sizes
        // alone does not prove that 16 by 16 is delivered.
        EXPECT_EQ(i.pixmap(16, 16).size(), QSize(16, 16)) << c.id;
    }
}

// Each lookup has its own way to say nothing: a null pixmap, a null icon and an empty size. The
// numbers tried are 0 and two that belong to a menu and to a text.
TEST(Artwork, UnknownNumberHasNoPicture) {
    EXPECT_TRUE(bitmap(Text::hostPopupMenu).isNull());
    EXPECT_TRUE(icon(0).isNull());
    EXPECT_TRUE(artworkSize(Text::addEntryButton).isEmpty());
}

// The two verify buttons sit side by side: at the toolbar's size their pictures must differ in
// much more than a detail (a tick beside a pair of ticks differs in only a quarter of the
// pixels, and looks alike at a glance).
TEST(Artwork, TheVerifyPicturesAreEasyToTellApart) {
    const QImage selected =
        bitmap(Art::verifySelected, QSize(40, 40)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage all =
        bitmap(Art::verifyAll, QSize(40, 40)).toImage().convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const QRgb a = selected.pixel(x, y);
            const QRgb b = all.pixel(x, y);
            // The distance adds the differences of four channels and runs from 0 to 1020. Channels
            // that are each 24 apart make 96, which does not count yet. Alpha is part of it so
            // that a drawn pixel against a clear one can count even where the colours agree.
            const int distance = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                 std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            differing += distance > 96;
        }
    }
    // Clear margins are part of the total, so at least 641 of the 1600 pixels must differ.
    EXPECT_GT(differing / (40.0 * 40.0), 0.4);
}

// All pictures share one palette, so a stray colour is a mistake.
TEST(Artwork, DrawingsKeepToOnePalette) {
    const std::set<QString> palette = {
        QStringLiteral("#24385b"), QStringLiteral("#3b7dd8"), QStringLiteral("#5b9cf0"),
        QStringLiteral("#2f6cc4"), QStringLiteral("#e3eaf3"), QStringLiteral("#ffffff"),
        QStringLiteral("#2f9e44"), QStringLiteral("#51c26a"), QStringLiteral("#d9383a"),
        QStringLiteral("#e8767a"), QStringLiteral("#f5b82e"), QStringLiteral("#d99a12"),
        QStringLiteral("#f3d6a4"), QStringLiteral("#8e99ab"), QStringLiteral("#bcd9fa"),
        QStringLiteral("#eef5fe"),
    };
    bitmap(Art::programIcon); // makes sure the compiled-in files are registered
    const QStringList files = QDir(QStringLiteral(":/art")).entryList();
    // Without this count an empty or misnamed directory would give the loop below nothing to
    // check, and the test would pass. It also ties the files to kArt: eight rows, eight files.
    EXPECT_EQ(files.size(), qsizetype(std::size(kArt)));
    // Finds # with exactly six hex digits. The \b refuses longer runs, so #24385bff is not
    // matched, and neither is #fff or a colour name: the check sees only colours written with six
    // digits.
    const QRegularExpression colour(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    for (const QString& name : files) {
        QFile file(QStringLiteral(":/art/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString svg = QString::fromUtf8(file.readAll());
        // The palette is written in small letters, so a colour is put into small letters before
        // the lookup and #FFFFFF counts as #ffffff.
        for (const auto& match : colour.globalMatch(svg))
            EXPECT_TRUE(palette.count(match.captured().toLower()))
                << name.toStdString() << " uses " << match.captured().toStdString();
    }
}

} // namespace
