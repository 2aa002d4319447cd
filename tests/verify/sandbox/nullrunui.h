#pragma once

#include "verify/runui.h"

#include <functional>

// A window that is not there; `onSave` stands for the user-interface thread's handling of
// SaveHostsEvent.
class NullRunUi final : public RunUi {
public:
    std::function<void()> onSave;
    int messages = 0;

    void setStatusLine(const std::string&) override {}
    void showProgressSlider() override {}
    void showStatusLine() override {}
    void moveProgressArm(int) override {}
    void disableMenuItems() override {}
    void enableMenuItems() override {}
    void disableQuickAdd() override {}
    void enableQuickAdd() override {}
    void showMessage(RunMessage) override { ++messages; }
    void playSound() override {}
    void beep() override {}
    void postSaveHosts() override {
        if (onSave)
            onSave();
    }
    void postCloseRequest() override {}
};
