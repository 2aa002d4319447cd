/*
 * Checks how the settings record is read from and written to an INI profile, and how its font and
 * window geometry are carried over to Qt objects. Reading is tried on hand-written fixtures, each
 * described by the record before and the changes expected, and comparing whole records shows that
 * nothing else moved. Writing is tried in temporary directories, by exact bytes, by reading back,
 * and by places that must be refused. Tests that save and then load through a QString path read a
 * copy of the file, since QSettings may answer from memory. The last tests show a real widget,
 * which needs a QApplication.
 */
#include "services/settings.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QWidget>
#include <cctype>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>

// Readable failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

static void PrintTo(const WindowGeometry& g, std::ostream* os) {
    *os << '{' << g.x << ',' << g.y << ',' << g.width << ',' << g.height << '}';
}

// Prints a whole record on one line, so that two records that should be equal can be compared by
// eye. The five show flags come out as a run of 0 and 1 in the order status, address, aliases,
// comments, toolbar. favoritesPath is not printed, so records that differ just there look alike.
static void PrintTo(const Settings& s, std::ostream* os) {
    const auto rgb = [](const RgbColor& c) {
        return std::to_string(c.red) + ',' + std::to_string(c.green) + ',' + std::to_string(c.blue);
    };
    *os << "shows " << s.showStatus << s.showAddress << s.showAliases << s.showComments
        << s.showToolbar << " view " << static_cast<int>(s.buttonView) << " browser \""
        << s.webBrowser.toStdString() << "\" fore " << rgb(s.foreColor) << " back "
        << rgb(s.backColor) << " font \"" << s.font.face.toStdString() << "\" " << s.font.size
        << " \"" << s.font.flagText().toStdString() << "\" main ";
    PrintTo(s.mainGeometry, os);
    *os << " edit ";
    PrintTo(s.entryGeometry, os);
    *os << " import ";
    PrintTo(s.importGeometry, os);
}

namespace {

// HOSTKITE_TEST_DATA has to be defined by the build as a string literal, because it is joined with
// the text beside it at compile time.
QString profileFixture(const char* name) {
    return QStringLiteral(HOSTKITE_TEST_DATA "/profiles/") + QString::fromUtf8(name);
}

// A failed open is reported but does not stop the test, since ASSERT cannot be used in a function
// that returns a value; the caller then gets an empty array.
QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// QSettings answers a file it has just written from memory; a copy is read from disk.
QString diskCopy(const QString& path) {
    const QString copy = path + QStringLiteral(".copy");
    // QFile::copy() does not overwrite, so a copy left by an earlier call has to go first. If
    // there is none, remove() just returns false.
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(path, copy));
    return copy;
}

// The bytes are on disk when this returns, because the file is closed as it goes out of scope. A
// failed ASSERT leaves only this helper; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every field away from its start value.
Settings changedSettings() {
    // favoritesPath is left alone, as it does not survive a save; the round trip test sets it
    // itself. The values are picked to expose mistakes: different numbers in each colour channel
    // show a swap, the browser text holds characters that INI files treat specially, and the
    // geometries include negative and zero sizes, which must come back as they were saved.
    Settings s;
    s.showStatus = false;
    s.showAddress = false;
    s.showAliases = false;
    s.showComments = false;
    s.showToolbar = false;
    s.buttonView = ButtonView::IconsOnly;
    s.webBrowser = QStringLiteral("/opt/my browser,x;y \"q\" 'a' \\b =x --new-window");
    s.foreColor = {1, 2, 3};
    s.backColor = {254, 128, 0};
    s.font = FontSpec{QStringLiteral("DejaVu Sans Mono"), 13, true, true, true, true, true};
    s.mainGeometry = {-5, 0, 1024, 768};
    s.entryGeometry = {10, 20, 0, -1};
    s.importGeometry = {7, 8, 9, 10};
    return s;
}

struct ReadCase {
    const char* fixture;
    std::function<void(Settings&)> start;  // the record before reading
    std::function<void(Settings&)> expect; // changes reading makes to it
};

// Without this, GoogleTest would show a case as the raw bytes of the struct. It stands in the same
// namespace as ReadCase because it is found through the argument's type.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.fixture;
}

class ReadRules : public testing::TestWithParam<ReadCase> {};

// The expected record is a copy taken after start() and before reading, with only the listed
// changes made to it. Since whole records are compared, a field that a case does not mention must
// keep its value. The result is true for each fixture, even the one without the application's
// section: it tells that the file could be read, not that something was taken from it.
TEST_P(ReadRules, ReadsHandWrittenProfile) {
    const ReadCase& c = GetParam();
    Settings settings;
    c.start(settings);
    Settings expected = settings;
    c.expect(expected);

    EXPECT_TRUE(loadSettings(settings, profileFixture(c.fixture)));
    EXPECT_EQ(settings, expected);
}

const auto unchanged = [](Settings&) {};
const auto allHidden = [](Settings& s) {
    s.showStatus = s.showAddress = s.showAliases = s.showComments = s.showToolbar = false;
};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadRules,
    testing::Values(
        ReadCase{"full.ini", unchanged,
                 [](Settings& s) {
                     s.webBrowser = QStringLiteral("/usr/bin/browser --new-window");
                     s.font.face = QStringLiteral("DejaVu Sans Mono");
                     s.font.size = 11;
                     s.font.bold = s.font.italic = true;
                     s.entryGeometry = {10, 20, 300, 200};
                     s.mainGeometry = {40, 50, 800, 600};
                     // Zero and negative sizes are taken over as they stand; whether a size can be
                     // used is decided when the geometry is applied.
                     s.importGeometry = {-3, 7, 0, -1};
                     s.showAddress = false;
                     s.showAliases = false;
                     s.buttonView = ButtonView::IconsOnly;
                     s.showToolbar = false;
                     s.foreColor = {10, 20, 30};
                     s.backColor = {40, 50, 60};
                 }},
        // Only exactly "t" is true.
        ReadCase{"status-capital-t.ini", unchanged, [](Settings& s) { s.showStatus = false; }},
        // An absent show key reads as true, whatever the record held.
        ReadCase{"shows-absent.ini", allHidden,
                 [](Settings& s) {
                     s.showStatus = s.showAddress = s.showAliases = s.showComments = true;
                     s.showToolbar = true;
                     s.webBrowser = QStringLiteral("/usr/bin/browser");
                 }},
        // Without the application nothing is read, not even the absent-means-true rule.
        ReadCase{"no-application.ini", allHidden, unchanged},
        // Flags are found anywhere and only ever turned on.
        ReadCase{"flags-underscore.ini", [](Settings& s) { s.font.bold = true; },
                 [](Settings& s) {
                     // Bold was set before reading and is not in this list, so it must still be
                     // set afterwards: flags in the profile add to the record's and do not replace
                     // them.
                     s.font.face = QStringLiteral("Mono");
                     s.font.underscore = true;
                 }},
        ReadCase{"flags-letters.ini", unchanged,
                 [](Settings& s) {
                     s.font.face = QStringLiteral("Mono");
                     s.font.size = 9;
                     s.font.strikeout = s.font.outline = s.font.bold = true;
                 }},
        ReadCase{"font-without-face.ini", unchanged, unchanged},
        ReadCase{"button-reversed.ini", [](Settings& s) { s.buttonView = ButtonView::TextOnly; },
                 unchanged},
        ReadCase{"button-text.ini", unchanged,
                 [](Settings& s) { s.buttonView = ButtonView::TextOnly; }},
        // Position and size are read independently.
        ReadCase{"main-size-only.ini", unchanged,
                 [](Settings& s) {
                     s.mainGeometry = {0, 0, 640, 480};
                 }},
        ReadCase{"edit-position-only.ini",
                 [](Settings& s) {
                     s.entryGeometry = {1, 2, 300, 200};
                 },
                 [](Settings& s) {
                     // Only x and y move, from 1, 2 to -20, 15; the 300 by 200 set before reading
                     // has to stay.
                     s.entryGeometry = {-20, 15, 300, 200};
                 }},
        ReadCase{"colors-low-bits.ini", unchanged,
                 [](Settings& s) {
                     s.foreColor = {255, 255, 0};
                     // Only blue is named, so red and green of the back colour must end at their
                     // start values.
                     s.backColor.blue = 7;
                 }},
        ReadCase{"colors-without-blue.ini", unchanged, unchanged},
        // Commas, semicolons, quotes and backslashes are part of the text.
        ReadCase{"web-client-verbatim.ini", unchanged,
                 [](Settings& s) {
                     s.webBrowser =
                         QStringLiteral("/opt/my browser,x;y \"q\" 'a' \\b --new-window");
                 }},
        ReadCase{"crlf.ini", allHidden,
                 [](Settings& s) {
                     // A carriage return left on a value would spoil it: "t" would no longer be
                     // exactly "t", and the browser path would end in a stray character.
                     // showToolbar is not listed and so must stay false, which an absent key would
                     // not give.
                     s.showStatus = s.showAddress = s.showAliases = s.showComments = true;
                     s.webBrowser = QStringLiteral("/usr/bin/browser");
                 }}),
    [](const testing::TestParamInfo<ReadCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a test name, so
        // main-size-only.ini becomes main_size_only. Names must also be unique: two fixtures may
        // not differ only in punctuation or after the first dot. The cast is needed because
        // isalnum() is undefined for negative values.
        std::string name;
        for (const char* c = info.param.fixture; *c && *c != '.'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(Settings, MissingOrUnreadableProfileReadsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Starts from values away from the defaults, so a failed read that reset the record would show
    // in the last comparison, not just one that filled it.
    Settings settings = changedSettings();

    EXPECT_FALSE(loadSettings(settings, dir.filePath(QStringLiteral("hostkite.ini"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dir.ini")));
    EXPECT_FALSE(loadSettings(settings, dir.filePath(QStringLiteral("dir.ini"))));
    EXPECT_EQ(settings, changedSettings());
}

TEST(Settings, RoundTripReproducesEveryFieldButFavoritesPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("hostkite.ini"));
    Settings saved = changedSettings();
    saved.favoritesPath = QStringLiteral("/home/user/Favorites");
    saveSettings(saved, file);

    Settings loaded;
    ASSERT_TRUE(loadSettings(loaded, diskCopy(file)));
    EXPECT_TRUE(loaded.favoritesPath.isEmpty());
    // The path is not stored, which the line above has shown. It is made equal here so that one
    // comparison can cover all the other fields.
    loaded.favoritesPath = saved.favoritesPath;
    EXPECT_EQ(loaded, saved);
}

TEST(Settings, WritesEveryKeyInOrderWithItsText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("hostkite.ini"));
    Settings s;
    s.webBrowser = QStringLiteral("/usr/bin/browser --new-window");
    s.font = FontSpec{QStringLiteral("DejaVu Sans"), 11, true, true};
    s.entryGeometry = {10, 20, 300, 200};
    s.mainGeometry = {-4, 0, 0, -1};
    s.importGeometry = {1, 2, 3, 4};
    s.showStatus = false;
    s.showComments = false;
    s.showToolbar = false;
    s.foreColor = {1, 2, 3};
    s.backColor = {4, 5, 6};
    saveSettings(s, file);

    // Compares the complete file, so the order of keys, the separators and the absence of quoting
    // are all fixed. Blue comes before red and green: {1, 2, 3} is written as blue 3, red 1, green
    // 2. The font flags keep their blanks, so that line ends in a space after the i. The button
    // view was not set above, and its start value gives bt.
    EXPECT_EQ(readAll(file), QByteArray("[Hostkite]\n"
                                        "web client=/usr/bin/browser --new-window\n"
                                        "font face=DejaVu Sans\n"
                                        "font size=11\n"
                                        "font flags=b  i \n"
                                        "edit x=10\n"
                                        "edit y=20\n"
                                        "edit width=300\n"
                                        "edit height=200\n"
                                        "main x=-4\n"
                                        "main y=0\n"
                                        "main width=0\n"
                                        "main height=-1\n"
                                        "import x=1\n"
                                        "import y=2\n"
                                        "import width=3\n"
                                        "import height=4\n"
                                        "show address=t\n"
                                        "show status=f\n"
                                        "show aliases=t\n"
                                        "show comments=f\n"
                                        "button view=bt\n"
                                        "show toolbar=f\n"
                                        "fore blue=3\n"
                                        "fore red=1\n"
                                        "fore green=2\n"
                                        "back blue=6\n"
                                        "back red=4\n"
                                        "back green=5\n"));
}

TEST(Settings, ButtonViewTextsRoundTrip) {
    const std::pair<ButtonView, QByteArray> cases[] = {{ButtonView::IconsOnly, "b"},
                                                       {ButtonView::TextOnly, "t"},
                                                       {ButtonView::TextAndIcons, "bt"}};
    for (const auto& [view, text] : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hostkite.ini"));
        Settings saved;
        saved.buttonView = view;
        saveSettings(saved, file);
        // The line breaks on both sides pin the whole line; without the last one, a search for b
        // would also be satisfied by bt.
        EXPECT_TRUE(readAll(file).contains("\nbutton view=" + text + "\n")) << text.constData();

        Settings loaded;
        // Starts from a view other than the expected one, so a load that leaves the field alone
        // cannot pass.
        loaded.buttonView =
            view == ButtonView::TextOnly ? ButtonView::IconsOnly : ButtonView::TextOnly;
        ASSERT_TRUE(loadSettings(loaded, diskCopy(file)));
        EXPECT_EQ(loaded.buttonView, view) << text.constData();
    }
}

TEST(Settings, FlagTextHasFiveFixedPositions) {
    // The arguments follow the order of the record's fields, bold, italic, underscore, strikeout,
    // outline, but the text puts them as b, o, u, i, s. So strikeout and outline together give a
    // blank, o, two blanks and s.
    const auto font = [](bool b, bool i, bool u, bool s, bool o) {
        return FontSpec{QString(), 0, b, i, u, s, o};
    };
    const std::pair<FontSpec, QString> cases[] = {
        {font(false, false, false, false, false), QStringLiteral("     ")},
        {font(true, true, false, false, false), QStringLiteral("b  i ")},
        {font(false, false, true, false, false), QStringLiteral("  u  ")},
        {font(false, false, false, true, true), QStringLiteral(" o  s")},
        {font(true, true, true, true, true), QStringLiteral("bouis")},
    };
    for (const auto& [spec, text] : cases) {
        EXPECT_EQ(spec.flagText(), text);
        FontSpec read;
        // Reads the text into a fresh FontSpec. The two can be equal only because the cases use an
        // empty face and size 0, the same as a default FontSpec; addFlags() deals with the flags
        // alone.
        read.addFlags(text);
        EXPECT_EQ(read, spec) << text.toStdString();
    }
}

TEST(Settings, SaveKeepsOtherContentAndRewritesItsOwnKeys) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("hostkite.ini"));
    writeAll(file, "[Other]\nkept=1\n\n[Hostkite]\nweb client=/old\nextra=2\n");

    Settings s;
    s.webBrowser = QStringLiteral("/new");
    saveSettings(s, file);

    const QByteArray text = readAll(file);
    EXPECT_TRUE(text.contains("[Other]\nkept=1\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nextra=2\n")) << text.constData();
    // The program's section stood second in the file and is first after the save. Its own keys
    // follow each other without a gap, so the unknown key extra is kept but no longer among them,
    // and the old web client line is replaced instead of repeated.
    EXPECT_TRUE(text.startsWith("[Hostkite]\nweb client=/new\nfont face=")) << text.constData();
    EXPECT_FALSE(text.contains("/old"));
}

// A profile that another user could have planted or pointed elsewhere (the program run as
// root from a shared directory) is not written at close.
TEST(Settings, SaveLeavesAProfileOthersControlAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    Settings s;
    s.webBrowser = QStringLiteral("/usr/bin/browser");

    // A link to a file of the user's.
    writeAll(path("precious"), "untouched\n");
    ASSERT_TRUE(QFile::link(path("precious"), path("hostkite.ini")));
    saveSettings(s, path("hostkite.ini"));
    EXPECT_EQ(readAll(path("precious")), QByteArray("untouched\n"));

    // A directory that others may write to, sticky or not.
    for (const auto mode : {QFileDevice::WriteOther, QFileDevice::WriteGroup}) {
        // mkpath() also succeeds when the directory is already there, which it is on the second
        // pass; mkdir() would fail. The permissions are replaced each time, so the passes try 0702
        // and then 0720, one foreign write bit at a time.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("shared")));
        ASSERT_TRUE(QFile::setPermissions(path("shared"), QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner | mode));
        saveSettings(s, path("shared/hostkite.ini"));
        EXPECT_FALSE(QFile::exists(path("shared/hostkite.ini")));
    }

    // The counter-check: the same record goes to a directory that only its owner can write to and
    // is saved, so the refusals above come from the place and not from the record.
    saveSettings(s, path("own.ini"));
    EXPECT_TRUE(readAll(path("own.ini")).contains("web client=/usr/bin/browser"));
}

// The program's own profile goes through the directory that was checked: the round trip works
// that way, and a way to it through another user's link (a ~/.config/hostkite made a link, for
// a run of root's with that HOME) is neither read nor written.
TEST(Settings, TheProgramsProfileIsUsedOnlyWhereItWasChecked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path base(dir.path().toStdString());
    std::filesystem::create_directory(base / "work");
    Settings saved = changedSettings();
    saved.favoritesPath.clear();
    saveSettings(saved, base / "work/hostkite.ini");
    Settings loaded;
    // No copy is needed in this test: it passes std::filesystem::path instead of QString and reads
    // the file it wrote directly.
    ASSERT_TRUE(loadSettings(loaded, base / "work/hostkite.ini"));
    EXPECT_EQ(loaded, saved);
    // Hidden entries are listed too, so a temporary or lock file left beside the profile would
    // fail this.
    const auto leftOver = QDir(dir.filePath(QStringLiteral("work")))
                              .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    EXPECT_EQ(leftOver, QStringList{QStringLiteral("hostkite.ini")});

    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link needs root to make";
    std::filesystem::create_directory_symlink(base / "work", base / "config");
    // lchown() changes the owner of the link itself; chown() would follow it and change the work
    // directory instead, and the test would no longer be about a foreign link.
    ASSERT_EQ(::lchown((base / "config").c_str(), 65534, 65534), 0);
    Settings viaLink;
    EXPECT_FALSE(loadSettings(viaLink, base / "config/hostkite.ini"));
    EXPECT_EQ(viaLink, Settings{});
    const QByteArray before = readAll(dir.filePath(QStringLiteral("work/hostkite.ini")));
    // The start values differ from what the file holds, so a save that followed the link would
    // change its bytes.
    saveSettings(Settings{}, base / "config/hostkite.ini");
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("work/hostkite.ini"))), before);
}

// A line break in a browser path must not become a key of its own.
TEST(Settings, LineBreakInTextCannotAddAKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("hostkite.ini"));
    Settings saved;
    saved.webBrowser = QStringLiteral("/usr/bin/browser\nshow status=f\r\nmain x=99");
    saveSettings(saved, file);

    // The text is cut at its first line break, and font face follows at once, so neither of the
    // smuggled lines got into the file. Had they done so, the load below would give showStatus
    // false and a main x of 99.
    EXPECT_TRUE(readAll(file).startsWith("[Hostkite]\nweb client=/usr/bin/browser\nfont face="));
    Settings loaded;
    ASSERT_TRUE(loadSettings(loaded, diskCopy(file)));
    EXPECT_EQ(loaded.webBrowser, QStringLiteral("/usr/bin/browser"));
    EXPECT_TRUE(loaded.showStatus);
    EXPECT_EQ(loaded.mainGeometry.x, 0);
}

TEST(Settings, FontConvertsToAndFromQFont) {
    const FontSpec spec{QStringLiteral("DejaVu Serif"), 14, true, false, true, true, true};
    const QFont font = spec.toQFont();
    EXPECT_EQ(font.family(), spec.face);
    EXPECT_EQ(font.pointSize(), 14);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());

    // QFont has no outline, so that flag is lost on the way through it. Putting it back by hand
    // shows that nothing else was lost.
    FontSpec back = FontSpec::fromQFont(font);
    EXPECT_FALSE(back.outline);
    back.outline = true;
    EXPECT_EQ(back, spec);

    FontSpec kept = spec;
    QFont italic = font;
    italic.setItalic(true);
    // Unlike fromQFont(), which makes a new record, takeFrom() updates an existing one: italic
    // comes from the font, while the outline the font cannot carry stays set.
    kept.takeFrom(italic);
    EXPECT_TRUE(kept.italic);
    EXPECT_TRUE(kept.outline);
}

// A default FontSpec has no face and size 0, which stand for "not chosen": both must leave Qt's
// own default in place.
TEST(Settings, StartFontIsTheDefaultFont) {
    const QFont font = FontSpec{}.toQFont();
    EXPECT_EQ(font.family(), QFont().family());
    EXPECT_EQ(font.pointSize(), QFont().pointSize());
}

// The accepted case is the smallest there is, at the very corner and one pixel in size. Each
// refused case breaks a single condition: width, height, x or y.
TEST(Settings, MainGeometryIsUsableOnlyInsideTheScreenQuadrant) {
    EXPECT_TRUE(isUsableMainGeometry({0, 0, 1, 1}));
    EXPECT_FALSE(isUsableMainGeometry({0, 0, 0, 480}));
    EXPECT_FALSE(isUsableMainGeometry({0, 0, 640, 0}));
    EXPECT_FALSE(isUsableMainGeometry({-1, 0, 640, 480}));
    EXPECT_FALSE(isUsableMainGeometry({0, -1, 640, 480}));
}

struct ApplyCase {
    const char* name;
    WindowGeometry saved;
    QSize expectedSize;
};

void PrintTo(const ApplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyGeometry : public testing::TestWithParam<ApplyCase> {};

// The window starts at 200 by 100, and that size must survive when the saved one is not positive.
// What is captured afterwards is the window's real state, not the saved record: {15, 25, 0, 240}
// comes back as {15, 25, 200, 100}.
TEST_P(ApplyGeometry, MovesAlwaysAndResizesOnlyWithAPositiveSize) {
    const ApplyCase& c = GetParam();
    QWidget window;
    window.resize(200, 100);
    applyGeometry(&window, c.saved);
    window.show();

    EXPECT_EQ(window.pos(), QPoint(c.saved.x, c.saved.y));
    EXPECT_EQ(window.size(), c.expectedSize);

    WindowGeometry captured;
    captureGeometry(&window, captured);
    EXPECT_EQ(captured, (WindowGeometry{c.saved.x, c.saved.y, c.expectedSize.width(),
                                        c.expectedSize.height()}));
}

// A size is taken whole or not at all: in the last two cases one side is positive, 240 or 320, and
// is still not applied. The names go straight into the test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyGeometry,
    testing::Values(ApplyCase{"PositiveSize", {30, 40, 320, 240}, {320, 240}},
                    ApplyCase{"AllZero", {0, 0, 0, 0}, {200, 100}},
                    ApplyCase{"ZeroWidth", {15, 25, 0, 240}, {200, 100}},
                    ApplyCase{"NegativeHeight", {15, 25, 320, -3}, {200, 100}}),
    [](const testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

} // namespace
