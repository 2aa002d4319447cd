#include "mainwin/windowrunui.h"

#include "mainwin/mainwindow.h"
#include "resources/strings.h"
#include "services/app.h"
#include "services/prompter.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QThread>
#include <mutex>
#include <vector>

WindowRunUi::WindowRunUi(MainWindow* window)
    : m_window(window)
    , m_app(window->app()) {
    // Never deleted: a run that is still going when the window closes may call it after that
    // (detach() makes it drop those calls). Listed here, it stays reachable to the end.
    static std::mutex mutex;
    static auto* const all = new std::vector<WindowRunUi*>;
    std::lock_guard lock(mutex);
    all->push_back(this);
}

template <typename Fn> void WindowRunUi::queue(Fn fn) {
    if (m_detached)
        return;
    QPointer<MainWindow> window = m_window;
    QMetaObject::invokeMethod(
        window,
        [window, fn] {
            if (window)
                fn(*window);
        },
        Qt::QueuedConnection);
}

void WindowRunUi::setStatusLine(const std::string& line) {
    const QString text = QString::fromStdString(line);
    queue([text](MainWindow& w) { w.setStatusLine(text); });
}

void WindowRunUi::showProgressSlider() {
    queue([](MainWindow& w) { w.hideStatusLine(); });
}

void WindowRunUi::showStatusLine() {
    queue([](MainWindow& w) { w.showStatusLine(); });
}

void WindowRunUi::moveProgressArm(int) {
    // The window's bar shows entries done, which it reads from RunControl, not ticks.
}

void WindowRunUi::disableMenuItems() {
    queue([](MainWindow& w) { w.setRunActionsEnabled(false); });
}

void WindowRunUi::enableMenuItems() {
    queue([](MainWindow& w) { w.setRunActionsEnabled(true); });
}

void WindowRunUi::disableQuickAdd() {
    queue([](MainWindow& w) { w.quickAddButton()->setEnabled(false); });
}

void WindowRunUi::enableQuickAdd() {
    queue([](MainWindow& w) { w.quickAddButton()->setEnabled(true); });
}

void WindowRunUi::showMessage(RunMessage message) {
    if (m_detached)
        return;
    QPointer<MainWindow> window = m_window;
    auto show = [window, message] {
        if (!window)
            return;
        window->app().prompter.inform(window, text(static_cast<int>(message)));
    };
    if (QThread::currentThread() == window->thread())
        show();
    else
        QMetaObject::invokeMethod(window, show, Qt::BlockingQueuedConnection);
}

void WindowRunUi::playSound() {
    // Only a batch run ends with a sound, and a batch run has no window.
}

void WindowRunUi::beep() {
    m_app.beep();
}

void WindowRunUi::postSaveHosts() {
    if (!m_detached)
        Q_EMIT m_window->saveHostsRequested();
}

void WindowRunUi::postCloseRequest() {
    if (!m_detached)
        Q_EMIT m_window->closeRequested();
}
