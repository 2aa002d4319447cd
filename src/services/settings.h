#pragma once

#include <QString>
#include <filesystem>

class QColor;
class QFont;
class QWidget;

// The toolbar's button style; the profile stores "b", "t" or "bt".
enum class ButtonView { IconsOnly = 0, TextOnly = 1, TextAndIcons = 2 };

// A colour as the profile keeps it: three components of 0-255.
struct RgbColor {
    int red = 0;
    int green = 0;
    int blue = 0;

    QColor toQColor() const;
    static RgbColor fromQColor(const QColor& color);
    bool operator==(const RgbColor&) const = default;
};

// A font as the profile keeps it. An empty face and a size of 0 stand for the platform's
// default user-interface font.
struct FontSpec {
    QString face;
    int size = 0; // points
    bool bold = false;
    bool italic = false;
    bool underscore = false;
    bool strikeout = false;
    bool outline = false;

    // Five characters, one per position: "b", "o", "u", "i", "s" or a blank.
    QString flagText() const;
    // Turns on the flag of every letter "b", "i", "u", "s", "o" found anywhere in text.
    void addFlags(const QString& text);

    QFont toQFont() const;
    // Takes face, size and styles from font. Qt draws no outlined type, so outline keeps its
    // value and survives a round trip through a widget's font.
    void takeFrom(const QFont& font);
    static FontSpec fromQFont(const QFont& font);

    bool operator==(const FontSpec&) const = default;
};

// A window's position (screen coordinates of its top left corner) and size in pixels.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowGeometry&) const = default;
};

// The appearance the program remembers between runs, at its start values.
struct Settings {
    bool showStatus = true;
    bool showAddress = true;
    bool showAliases = true;
    bool showComments = true;
    bool showToolbar = true;
    ButtonView buttonView = ButtonView::TextAndIcons;
    QString webBrowser;
    RgbColor foreColor{0, 0, 0};
    RgbColor backColor{255, 255, 255};
    FontSpec font;
    WindowGeometry mainGeometry;
    WindowGeometry entryGeometry;
    WindowGeometry importGeometry;
    QString favoritesPath; // never saved

    bool operator==(const Settings&) const = default;
};

// Reads every key of the profile that is present into settings. Returns false, reading
// nothing, when the file does not exist or cannot be read: the caller then keeps the default
// placement of the main window. With a std::filesystem::path, the program's own profile: read
// only where checkOwnFile finds nothing wrong, through the directory that it checked.
bool loadSettings(Settings& settings, const QString& file);
bool loadSettings(Settings& settings, const std::filesystem::path& file);

// Writes every key, in its fixed order. Keys of the file that are not the program's stay. A
// profile that checkOwnFile refuses is not written; with a std::filesystem::path, it is written
// through the directory that was checked.
void saveSettings(const Settings& settings, const QString& file);
void saveSettings(const Settings& settings, const std::filesystem::path& file);

// A saved main window geometry is used only with a size of at least 1 x 1 at x, y >= 0.
bool isUsableMainGeometry(const WindowGeometry& geometry);

// Moves the window to the saved position, and gives it the saved size only when both width
// and height are above 0.
void applyGeometry(QWidget* window, const WindowGeometry& geometry);
void captureGeometry(const QWidget* window, WindowGeometry& geometry);
