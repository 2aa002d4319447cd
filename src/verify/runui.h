#pragma once

#include <string>

// The ticks of the main window's progress slider, numbered 0 to 9. A constant, so that a run
// never has to ask the user-interface thread for it.
inline constexpr int kProgressTicks = 10;

// Messages a run shows, by their number in the string table.
enum class RunMessage {
    HostsUpdated = 1388, // "Hostkite has updated your Hosts file(s)."
};

// Everything a verification run asks of the main window. Runs call it from their own thread;
// the window carries each call over to the user-interface thread in the order it was made.
//
// Only showMessage and playSound wait for the user-interface thread (until the message is
// closed, until the sound has ended); every other operation must return without waiting for
// it, because a run makes those calls while it holds entries' locks, which the user-interface
// thread may be waiting for (the HOSTS writer).
//
// A run may still be calling after the window has closed (runs are never joined): the object
// behind this interface must live until the process ends and drop calls it can no longer
// carry out.
class RunUi {
public:
    virtual ~RunUi() = default;

    virtual void setStatusLine(const std::string& text) = 0;
    // Takes statusLine out of the frame and puts progressSlider in its place.
    virtual void showProgressSlider() = 0;
    // Takes progressSlider out, puts statusLine back (one text line high), hides the slider.
    virtual void showStatusLine() = 0;
    // Moves the slider's arm to `tick` (0 to kProgressTicks - 1).
    virtual void moveProgressArm(int tick) = 0;
    // Greys out / restores the menu items a run must not meet: Import, Sort By, Add, Remove,
    // Verify, Verify All.
    virtual void disableMenuItems() = 0;
    virtual void enableMenuItems() = 0;
    virtual void disableQuickAdd() = 0;
    virtual void enableQuickAdd() = 0;
    // Shows the message (title "Hostkite") owned by the main window and returns when the user
    // has closed it.
    virtual void showMessage(RunMessage message) = 0;
    // Plays the sound file and returns when it has ended.
    virtual void playSound() = 0;
    // The short beep of a busy lock.
    virtual void beep() = 0;
    // Posts SaveHostsEvent: the user-interface thread writes the HOSTS file and its mirrors.
    virtual void postSaveHosts() = 0;
    // Posts the close request that ends the program (batch mode).
    virtual void postCloseRequest() = 0;
};

// A run with nobody watching (batch mode, the command line, tests): everything it would show
// is dropped. Derived classes take over the calls they have a use for, usually postSaveHosts.
class SilentRunUi : public RunUi {
public:
    void setStatusLine(const std::string&) override {}
    void showProgressSlider() override {}
    void showStatusLine() override {}
    void moveProgressArm(int) override {}
    void disableMenuItems() override {}
    void enableMenuItems() override {}
    void disableQuickAdd() override {}
    void enableQuickAdd() override {}
    void showMessage(RunMessage) override {}
    void playSound() override {}
    void beep() override {}
    void postSaveHosts() override {}
    void postCloseRequest() override {}
};
