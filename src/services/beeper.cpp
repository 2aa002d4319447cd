/*
 * Rings the bell directly on the application's thread and queues it there from others.
 */
#include "services/beeper.h"

#include <QApplication>
#include <QThread>

SystemBeeper::SystemBeeper(std::function<void()> bell)
    : m_bell(bell ? std::move(bell) : std::function<void()>(&QApplication::beep)) {}

void SystemBeeper::beep() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to post to.
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        m_bell();
    else
        QMetaObject::invokeMethod(app, m_bell, Qt::QueuedConnection);
}
