#pragma once

#include <QDialog>
#include <map>

struct App;
class QLineEdit;
class QListWidget;
class QPushButton;

// Four small dialogs, told apart by their id alone: the About box, the prompt for the path of
// the Favorites directory, and the editors of the mirror list and of the ignore list. OK
// replaces the shared value the dialog edits (favoritesPath, the mirrors, the ignore patterns);
// Cancel changes nothing.
class SimpleDialog final : public QDialog {
    Q_OBJECT
public:
    enum Kind : int { About = 1202, FavoritesPath = 1240, Mirrors = 1381, Ignores = 1413 };
    // What exec() returns.
    enum Result { Confirmed = 1, Cancelled = 2 };

    // Built and placed over `owner` at once, from the values as they are now.
    SimpleDialog(int dialogId, QWidget* owner, App& app);

    int dialogId() const { return m_id; }
    // The path field of the Favorites prompt, or the field above a list.
    QLineEdit* entryField() const { return m_entry; }
    QListWidget* listBox() const { return m_list; }
    // A push button by its id (1216 OK, 1217 Cancel, 1383 Browse..., 1387 Add, 1385 Remove);
    // null when this dialog has none of that id.
    QPushButton* button(int id) const;

    void reject() override;

private:
    void buildAbout();
    void buildFavoritesPath();
    void buildListEditor();
    QPushButton* addButton(int id);

    void confirm();
    void browse();
    void addItem();
    void removeItem();
    void applyMirrors();
    void applyIgnores();

    App& m_app;
    int m_id;
    QLineEdit* m_entry = nullptr;
    QListWidget* m_list = nullptr;
    std::map<int, QPushButton*> m_buttons;
};
