#pragma once

#include "resources/menus.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

struct App;
class HostEntry;
class HostTableModel;
class MainCommandHandler;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolBar;
class QTreeView;
class RunUi;

enum class SortKey { ByName, ByStatus, ByAddress, ByAliases, ByComments };

// The program's one window: the host list with its menus, toolbar, quick-add bar and the
// status line that a full verification run swaps for a progress slider.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(App& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    App& app() const { return m_app; }
    HostTableModel* model() const { return m_model; }
    QTreeView* hostList() const { return m_hostList; }
    QToolBar* toolbar() const { return m_toolbar; }
    QWidget* quickAddBar() const { return m_quickAddBar; }
    QLineEdit* quickAddField() const { return m_quickAddField; }
    QPushButton* quickAddButton() const { return m_quickAddButton; }
    QLabel* statusLine() const { return m_statusLine; }
    QSlider* progressSlider() const { return m_progressSlider; }
    QAction* menuAction(int id) const;
    QAction* toolbarAction(int id) const;

    void setStatusLine(const QString& text);
    void refillHostList();
    void disableMenuItem(int id);
    void enableMenuItem(int id);
    // The bottom place holds either the status line or, during a full run, the slider.
    void showProgressSlider();
    void showStatusLine();

    // Selected rows, kept from the list's selection notifications.
    int selectionCount() const { return m_selectionCount; }
    // The entries of the selected rows, in list order.
    std::vector<HostEntry*> selectedEntries() const;

    void sortHosts(SortKey key);
    // Shows or hides an optional column (Status, Address, Aliases, Comments by their command
    // numbers 1373, 1332, 1333, 1334) and stores the setting.
    void toggleColumn(int command);
    void setToolbarShown(bool shown);
    void applyButtonView();

    // Runs a command by its number, as the menus, the toolbar and the "Add!" button do.
    void runCommand(int id);

    // The bridge that verification runs use; it outlives the window.
    RunUi& runUi() const { return *m_runUi; }

    // Writes the HOSTS file and its mirrors, and tells the user when that failed.
    void saveHosts();
    // Closes without the close-time saving (the close request).
    void closeWithoutSaving();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildQuickAddBar();
    void buildClient();
    void applyColumns();
    void applyListLook();
    void showHostListMenu(const QPoint& pos);
    void handleStartup();
    void reportWriteFailure(const QString& why);

    App& m_app;
    HostTableModel* m_model = nullptr;
    QTreeView* m_hostList = nullptr;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_quickAddBar = nullptr;
    QLineEdit* m_quickAddField = nullptr;
    QPushButton* m_quickAddButton = nullptr;
    QLabel* m_statusLine = nullptr;
    QSlider* m_progressSlider = nullptr;
    MenuActions m_menuActions;
    std::map<int, QAction*> m_toolbarActions;
    MainCommandHandler* m_commands = nullptr;
    RunUi* m_runUi = nullptr; // never freed: runs may call it after the window is gone
    int m_selectionCount = 0;
    bool m_closeRequested = false;
    bool m_writeFailureShown = false;
};
