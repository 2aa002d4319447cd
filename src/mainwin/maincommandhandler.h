#pragma once

class MainWindow;

// Carries out the main window's commands by their numbers, whether they come from the menu
// bar, the toolbar, the host list's pop-up menu or the "Add!" button.
class MainCommandHandler {
public:
    explicit MainCommandHandler(MainWindow& window)
        : m_window(window) {}

    // False for a number that is no command of the window.
    bool run(int id);

private:
    void addEntry();
    void changeEntry();
    void importBookmarks();
    // The mirror and ignore-list editors: modeless, one of each at a time.
    void openListEditor(int dialogId);
    void showAbout();
    void removeSelected();
    void quickAdd();
    void copyHostsFile(bool askToMirror);

    MainWindow& m_window;
};
