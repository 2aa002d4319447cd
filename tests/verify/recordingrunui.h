#pragma once

#include "verify/runui.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Records every call a run makes to the window, in order, as short texts ("arm 3",
// "status Done Verifying", "message 1395"). `note` can add what the test wants to see at the
// moment of each call (for example " aside" while the HOSTS file is set aside), and
// `whileWaiting` runs inside the two calls that wait for the user-interface thread.
class RecordingRunUi final : public RunUi {
public:
    std::function<std::string()> note;
    std::function<void()> whileWaiting;
    // What the user-interface thread does on SaveHostsEvent, before the call is recorded.
    std::function<void()> onSave;
    // Also fed by a HostEntryObserver in tests that follow entry changes.
    void record(const std::string& call) {
        const std::string noted = note ? call + note() : call;
        std::lock_guard lock(m_mutex);
        m_calls.push_back(noted);
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    void setStatusLine(const std::string& text) override { record("status " + text); }
    void showProgressSlider() override { record("slider in"); }
    void showStatusLine() override { record("slider out"); }
    void moveProgressArm(int tick) override { record("arm " + std::to_string(tick)); }
    void disableMenuItems() override { record("menu off"); }
    void enableMenuItems() override { record("menu on"); }
    void disableQuickAdd() override { record("quick-add off"); }
    void enableQuickAdd() override { record("quick-add on"); }
    void showMessage(RunMessage message) override {
        if (whileWaiting)
            whileWaiting();
        record("message " + std::to_string(static_cast<int>(message)));
    }
    void playSound() override {
        if (whileWaiting)
            whileWaiting();
        record("sound");
    }
    void beep() override { record("beep"); }
    void postSaveHosts() override {
        if (onSave)
            onSave();
        record("save");
    }
    void postCloseRequest() override { record("close"); }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};
