#pragma once

// Drives the modal dialogs that the code under test opens with exec(): each step acts on the
// next modal dialog that appears, in order. A modal dialog that no step expects is failed and
// closed, so no test ever waits on one.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

class ModalScript {
public:
    ModalScript() {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }
    ~ModalScript() { m_poll.stop(); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    template <typename T> ModalScript& then(std::function<void(T*)> act) {
        m_steps.push_back([act](QWidget* w) {
            auto* dialog = qobject_cast<T*>(w);
            if (dialog == nullptr) {
                ADD_FAILURE() << "an unexpected dialog opened: " << w->metaObject()->className();
                closeModal(w);
                return;
            }
            act(dialog);
        });
        return *this;
    }

    int opened() const { return m_opened; }
    bool finished() const { return m_steps.empty(); }

private:
    static void closeModal(QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }

    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->property("scripted").toBool())
            return;
        modal->setProperty("scripted", true);
        ++m_opened;
        if (m_steps.empty()) {
            ADD_FAILURE() << "a modal dialog opened that the test did not expect: "
                          << modal->metaObject()->className();
            closeModal(modal);
            return;
        }
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        // Not inside this timer's own call: a step may open a nested modal dialog, which the
        // next poll must be able to see.
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, modal, [step, target] {
            if (target)
                step(target);
        });
    }

    QTimer m_poll;
    std::deque<std::function<void(QWidget*)>> m_steps;
    int m_opened = 0;
};
