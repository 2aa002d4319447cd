#pragma once

#include <QObject>

class MainWindow;

// Sees the main window's events before the window does and acts on the program's own:
// StartupEvent (the resolver check and loading the HOSTS file, and in batch mode the run over
// all entries), SaveHostsEvent and VerifyUnresolvedEvent. Every event goes on to the window.
class MainEventHandler final : public QObject {
    Q_OBJECT
public:
    explicit MainEventHandler(MainWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startup();

    MainWindow& m_window;
};
