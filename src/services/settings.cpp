/*
 * Keeps the program's appearance settings in an INI profile, going through QSettings with a reader
 * and writer of its own. Saving turns a Settings value into a list of keys and values, merges them
 * into the profile's own section and writes the text; the same list also fixes the order of the
 * lines. Loading checks that the file can be read, then converts the stored texts field by field,
 * so an unusable number leaves its field alone. The overloads for a filesystem path check the
 * place first and then work on the pinned path. The rest converts colours, fonts and window
 * geometry between the stored form and Qt's types.
 */
#include "services/settings.h"

#include "hosts/filewrite.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QIODevice>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString kApplication = QStringLiteral("Hostkite");

using ProfileEntries = std::vector<std::pair<QString, QVariant>>;

// readTruth accepts only this exact "t" as true, so the two must change together.
QString truthText(bool value) {
    return value ? QStringLiteral("t") : QStringLiteral("f");
}

QString buttonViewText(ButtonView view) {
    switch (view) {
    case ButtonView::IconsOnly:
        return QStringLiteral("b");
    case ButtonView::TextOnly:
        return QStringLiteral("t");
    case ButtonView::TextAndIcons:
        break;
    }
    // Reached for TextAndIcons, and also for a value outside the enumeration, so a text that
    // loadSettings understands is written in either case.
    return QStringLiteral("bt");
}

// The key is the prefix, a blank and the part, as in "main x". readGeometry builds the same names,
// so a change here needs the same change there.
void addGeometry(ProfileEntries& entries, const QString& prefix, const WindowGeometry& g) {
    entries.emplace_back(prefix + QStringLiteral(" x"), g.x);
    entries.emplace_back(prefix + QStringLiteral(" y"), g.y);
    entries.emplace_back(prefix + QStringLiteral(" width"), g.width);
    entries.emplace_back(prefix + QStringLiteral(" height"), g.height);
}

void addColor(ProfileEntries& entries, const QString& prefix, const RgbColor& c) {
    entries.emplace_back(prefix + QStringLiteral(" blue"), c.blue);
    entries.emplace_back(prefix + QStringLiteral(" red"), c.red);
    entries.emplace_back(prefix + QStringLiteral(" green"), c.green);
}

// Every key with its value, in the order the profile holds them.
ProfileEntries profileEntries(const Settings& s) {
    // writeProfile takes its line order from this list, so a key added here is both saved and
    // placed. Reading it back needs its own line in loadSettings.
    ProfileEntries entries;
    entries.emplace_back(QStringLiteral("web client"), s.webBrowser);
    entries.emplace_back(QStringLiteral("font face"), s.font.face);
    entries.emplace_back(QStringLiteral("font size"), s.font.size);
    entries.emplace_back(QStringLiteral("font flags"), s.font.flagText());
    addGeometry(entries, QStringLiteral("edit"), s.entryGeometry);
    addGeometry(entries, QStringLiteral("main"), s.mainGeometry);
    addGeometry(entries, QStringLiteral("import"), s.importGeometry);
    entries.emplace_back(QStringLiteral("show address"), truthText(s.showAddress));
    entries.emplace_back(QStringLiteral("show status"), truthText(s.showStatus));
    entries.emplace_back(QStringLiteral("show aliases"), truthText(s.showAliases));
    entries.emplace_back(QStringLiteral("show comments"), truthText(s.showComments));
    entries.emplace_back(QStringLiteral("button view"), buttonViewText(s.buttonView));
    entries.emplace_back(QStringLiteral("show toolbar"), truthText(s.showToolbar));
    addColor(entries, QStringLiteral("fore"), s.foreColor);
    addColor(entries, QStringLiteral("back"), s.backColor);
    return entries;
}

// The file is a plain INI file that keeps the keys and texts as they are: "key=value", the
// value being everything after the first "=". Qt's own INI format would escape the blanks of
// the keys and read commas, semicolons and backslashes in a hand-written browser path as
// syntax.
bool readProfile(QIODevice& device, QSettings::SettingsMap& map) {
    // Stays empty until the first header, so keys above it are stored without a section prefix.
    QString section;
    const QList<QByteArray> lines = device.readAll().split('\n');
    for (QByteArray line : lines) {
        // Lines are split at "\n" only; a file with CRLF endings would otherwise keep a "\r" at
        // the end of each value, and "t\r" would no longer read as true.
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromUtf8(line);
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
            trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // Blanks inside the brackets do not count: "[ Hostkite ]" opens the section
            // "Hostkite".
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            continue;
        }
        // Searches the untrimmed text, because blanks in a value carry meaning: "font flags=b  i "
        // must keep its five characters. Only the key is trimmed.
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = text.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        // The slash is how QSettings separates group and key, which lets beginGroup find these
        // entries. A key that occurs twice in a section keeps its last value.
        map.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key,
                   text.mid(equals + 1));
    }
    return true;
}

// A line break in a text would start a key of its own in the file.
QVariant oneLine(const QVariant& value) {
    // Numbers pass through unchanged; only strings can hold a line break.
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Cuts at the first break and drops the rest: "one\ntwo" is saved as "one".
        if (text[i] == u'\r' || text[i] == u'\n')
            return text.left(i);
    }
    return text;
}

bool writeProfile(QIODevice& device, const QSettings::SettingsMap& map) {
    // Built once from default settings, since only the key names matter here and not their values.
    static const QStringList order = [] {
        QStringList keys;
        for (const auto& entry : profileEntries(Settings{}))
            keys << entry.first;
        return keys;
    }();
    const auto rank = [](const QString& key) {
        const qsizetype i = order.indexOf(key);
        // An unknown key ranks behind all known ones. "web client" gets 0 and "font face" 1, while
        // a foreign key gets the size of the list.
        return i < 0 ? order.size() : i;
    };

    QMap<QString, std::vector<std::pair<QString, QString>>> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only the first slash divides: "a/b/c" becomes key "b/c" in section "a".
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        sections[section].emplace_back(key, it.value().toString());
    }

    QByteArray out;
    // The map is sorted, so the empty section name comes first. Its keys have no header and would
    // be read as part of the preceding section if they stood anywhere else.
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        auto& lines = it.value();
        // Other sections stay in the key order of the map. The stable sort does the same for
        // foreign keys within this section, as they share one rank.
        if (it.key() == kApplication)
            std::stable_sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
                return rank(a.first) < rank(b.first);
            });
        if (!out.isEmpty())
            out += '\n';
        if (!it.key().isEmpty())
            out += '[' + it.key().toUtf8() + "]\n";
        for (const auto& [key, value] : lines)
            out += key.toUtf8() + '=' + value.toUtf8() + '\n';
    }
    // A short write counts as a failure, as does an error result of -1.
    return device.write(out) == out.size();
}

// The static registers the format on the first call only. Qt has a limited number of custom
// formats, and each registration would use up another.
QSettings::Format profileFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readProfile, writeProfile);
    return format;
}

QString fromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Tells a missing key from an empty value: "web client=" yields an empty string, no such line
// yields nullopt.
std::optional<QString> textOf(const QSettings& profile, const QString& key) {
    const QVariant value = profile.value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// A value that is not a number counts as absent.
void readInt(const QSettings& profile, const QString& key, int& field) {
    if (const auto text = textOf(profile, key)) {
        bool ok = false;
        const int value = text->trimmed().toInt(&ok);
        if (ok)
            field = value;
    }
}

// Keeps the lowest eight bits, so the result is within 0-255: 300 becomes 44 and -1 becomes 255.
// The wide type also takes numbers beyond int, such as 4294967295, which becomes 255.
void readColorComponent(const QSettings& profile, const QString& key, int& field) {
    if (const auto text = textOf(profile, key)) {
        bool ok = false;
        const qlonglong value = text->trimmed().toLongLong(&ok);
        if (ok)
            field = static_cast<int>(value & 0xFF);
    }
}

// The x key decides for the position and the width key for the size. A y without an x is ignored;
// an x without a y leaves the old y in place.
void readGeometry(const QSettings& profile, const QString& prefix, WindowGeometry& g) {
    if (profile.contains(prefix + QStringLiteral(" x"))) {
        readInt(profile, prefix + QStringLiteral(" x"), g.x);
        readInt(profile, prefix + QStringLiteral(" y"), g.y);
    }
    if (profile.contains(prefix + QStringLiteral(" width"))) {
        readInt(profile, prefix + QStringLiteral(" width"), g.width);
        readInt(profile, prefix + QStringLiteral(" height"), g.height);
    }
}

// The blue key stands for the whole colour: without it, red and green are ignored too.
void readColor(const QSettings& profile, const QString& prefix, RgbColor& c) {
    if (!profile.contains(prefix + QStringLiteral(" blue")))
        return;
    readColorComponent(profile, prefix + QStringLiteral(" blue"), c.blue);
    readColorComponent(profile, prefix + QStringLiteral(" red"), c.red);
    readColorComponent(profile, prefix + QStringLiteral(" green"), c.green);
}

// Present: true only for exactly "t". Absent: true.
bool readTruth(const QSettings& profile, const QString& key) {
    const auto text = textOf(profile, key);
    return !text || *text == QStringLiteral("t");
}

} // namespace

QColor RgbColor::toQColor() const {
    // The fields are plain ints that any code can set, and QColor takes only 0-255, so each is
    // masked to that range.
    return QColor(red & 0xFF, green & 0xFF, blue & 0xFF);
}

RgbColor RgbColor::fromQColor(const QColor& color) {
    // A colour held in another model, such as HSV, is converted first. Alpha is not kept, so a
    // translucent colour comes back opaque.
    const QColor rgb = color.toRgb();
    return RgbColor{rgb.red(), rgb.green(), rgb.blue()};
}

QString FontSpec::flagText() const {
    // The position of each flag is fixed and unset ones stay blank: bold with italic gives "b  i
    // ".
    QString text(5, QLatin1Char(' '));
    if (bold)
        text[0] = QLatin1Char('b');
    if (outline)
        text[1] = QLatin1Char('o');
    if (underscore)
        text[2] = QLatin1Char('u');
    if (italic)
        text[3] = QLatin1Char('i');
    if (strikeout)
        text[4] = QLatin1Char('s');
    return text;
}

// Only turns flags on; a letter missing from the text leaves its flag as it was.
void FontSpec::addFlags(const QString& text) {
    bold = bold || text.contains(QLatin1Char('b'));
    italic = italic || text.contains(QLatin1Char('i'));
    underscore = underscore || text.contains(QLatin1Char('u'));
    strikeout = strikeout || text.contains(QLatin1Char('s'));
    outline = outline || text.contains(QLatin1Char('o'));
}

QFont FontSpec::toQFont() const {
    QFont font;
    // An empty face or a size of 0 leaves the default font's own value in place. setPointSize
    // accepts only sizes above 0.
    if (!face.isEmpty())
        font.setFamily(face);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underscore);
    font.setStrikeOut(strikeout);
    return font;
}

void FontSpec::takeFrom(const QFont& font) {
    face = font.family();
    // A font set in pixels has no point size of its own.
    size = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    bold = font.bold();
    italic = font.italic();
    underscore = font.underline();
    strikeout = font.strikeOut();
}

FontSpec FontSpec::fromQFont(const QFont& font) {
    // Starts from a fresh spec, so outline is false here, whereas takeFrom on an existing spec
    // keeps it.
    FontSpec spec;
    spec.takeFrom(font);
    return spec;
}

bool loadSettings(Settings& settings, const QString& file) {
    QFile probe(file);
    // QSettings would treat a missing file as an empty profile, so existence and read access are
    // tested beforehand. isFile also turns away directories.
    if (!QFileInfo(file).isFile() || !probe.open(QIODevice::ReadOnly))
        return false;
    probe.close();

    QSettings profile(file, profileFormat());
    // A readable file without the program's section still counts as loaded, with settings
    // untouched.
    if (!profile.childGroups().contains(kApplication))
        return true;
    profile.beginGroup(kApplication);

    // Size and flags are read only along with a face; without that key the whole font stays as it
    // was.
    if (const auto face = textOf(profile, QStringLiteral("font face"))) {
        settings.font.face = *face;
        readInt(profile, QStringLiteral("font size"), settings.font.size);
        if (const auto flags = textOf(profile, QStringLiteral("font flags")))
            settings.font.addFlags(*flags);
    }

    // Unlike the other fields, these do not keep their earlier value when the key is absent: they
    // become true.
    settings.showAddress = readTruth(profile, QStringLiteral("show address"));
    settings.showStatus = readTruth(profile, QStringLiteral("show status"));
    settings.showComments = readTruth(profile, QStringLiteral("show comments"));
    settings.showAliases = readTruth(profile, QStringLiteral("show aliases"));

    readGeometry(profile, QStringLiteral("main"), settings.mainGeometry);
    readGeometry(profile, QStringLiteral("edit"), settings.entryGeometry);
    readGeometry(profile, QStringLiteral("import"), settings.importGeometry);

    // Any other text leaves the current view unchanged.
    if (const auto view = textOf(profile, QStringLiteral("button view"))) {
        if (*view == QStringLiteral("b"))
            settings.buttonView = ButtonView::IconsOnly;
        else if (*view == QStringLiteral("t"))
            settings.buttonView = ButtonView::TextOnly;
        else if (*view == QStringLiteral("bt"))
            settings.buttonView = ButtonView::TextAndIcons;
    }

    readColor(profile, QStringLiteral("fore"), settings.foreColor);
    readColor(profile, QStringLiteral("back"), settings.backColor);

    settings.showToolbar = readTruth(profile, QStringLiteral("show toolbar"));

    if (const auto browser = textOf(profile, QStringLiteral("web client")))
        settings.webBrowser = *browser;
    return true;
}

bool loadSettings(Settings& settings, const std::filesystem::path& file) {
    // The program's own profile (it names the program that Help starts) is read through the
    // directory that was checked, never by a path that may lead elsewhere by now.
    const OwnFilePlace place(file);
    if (!place.usable().ok || !place.exists())
        return false;
    return loadSettings(settings, fromPath(place.pinnedPath()));
}

namespace {

// QSettings merges these keys with those it has read from the file, which is how foreign keys
// survive a save. sync writes at once.
void storeSettings(const Settings& settings, const QString& file) {
    QSettings profile(file, profileFormat());
    profile.beginGroup(kApplication);
    for (const auto& [key, value] : profileEntries(settings))
        profile.setValue(key, oneLine(value));
    profile.endGroup();
    profile.sync();
}

} // namespace

void saveSettings(const Settings& settings, const QString& file) {
    // A profile that another user could have planted or pointed elsewhere is not written.
    if (!checkOwnFile(std::filesystem::path(QFile::encodeName(file).toStdString())).ok)
        return;
    storeSettings(settings, file);
}

void saveSettings(const Settings& settings, const std::filesystem::path& file) {
    // Written where it was checked, as it is read.
    const OwnFilePlace place(file);
    // Goes straight to storeSettings, so the pinned path is not put through checkOwnFile again.
    if (place.usable().ok)
        storeSettings(settings, fromPath(place.pinnedPath()));
}

// The all-zero geometry of fresh settings fails this test, so a profile without a saved main
// window does too.
bool isUsableMainGeometry(const WindowGeometry& g) {
    return g.width >= 1 && g.height >= 1 && g.x >= 0 && g.y >= 0;
}

void applyGeometry(QWidget* window, const WindowGeometry& geometry) {
    window->move(geometry.x, geometry.y);
    if (geometry.width > 0 && geometry.height > 0)
        window->resize(geometry.width, geometry.height);
}

// pos includes the window frame and size leaves it out, just as move and resize do in
// applyGeometry, so a captured geometry can be applied again unchanged.
void captureGeometry(const QWidget* window, WindowGeometry& geometry) {
    const QPoint pos = window->pos();
    const QSize size = window->size();
    geometry = WindowGeometry{pos.x(), pos.y(), size.width(), size.height()};
}
