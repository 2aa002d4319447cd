#pragma once

#include "verify/runui.h"

#include <QPointer>
#include <atomic>

struct App;
class MainWindow;

// Carries a verification run's requests over to the main window's thread, in the order the
// run makes them. Only the message and the sound wait; the rest are queued. Once the window is
// gone, calls are dropped (and the waiting ones return at once).
class WindowRunUi final : public RunUi {
public:
    explicit WindowRunUi(MainWindow* window);
    // The window is going away: from now on every call is dropped.
    void detach() { m_detached = true; }

    void setStatusLine(const std::string& text) override;
    void showProgressSlider() override;
    void showStatusLine() override;
    void moveProgressArm(int tick) override;
    void disableMenuItems() override;
    void enableMenuItems() override;
    void disableQuickAdd() override;
    void enableQuickAdd() override;
    void showMessage(RunMessage message) override;
    void playSound() override;
    void beep() override;
    void postSaveHosts() override;
    void postCloseRequest() override;

private:
    template <typename Fn> void queue(Fn fn);

    QPointer<MainWindow> m_window;
    App& m_app;
    std::atomic<bool> m_detached{false};
};
