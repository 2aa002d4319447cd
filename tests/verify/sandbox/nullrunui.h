#pragma once

#include "verify/runui.h"

#include <functional>

// A window that is not there; `onSave` stands for the user-interface thread's handling of
// SaveHostsEvent.
class NullRunUi final : public SilentRunUi {
public:
    std::function<void()> onSave;
    int messages = 0;

    void showMessage(RunMessage) override { ++messages; }
    void postSaveHosts() override {
        if (onSave)
            onSave();
    }
};
