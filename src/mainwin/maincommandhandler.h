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
    void removeSelected();
    void quickAdd();
    void copyHostsFile(bool askToMirror);

    MainWindow& m_window;
};
