#pragma once

#include <cstddef>
#include <string>

class HostsSession;

// What a batch run has to tell the one who started it. The front end chooses the words and
// the means: a message box with a display, standard output and error without one.
class BatchNotices {
public:
    virtual ~BatchNotices() = default;
    // What the start found worth saying (HostsSession::startupNotice, never empty here).
    virtual void startupFindings(const std::string& text) = 0;
    // USE_HOSTS_FIRST is not 1: the resolver would answer from the HOSTS file that is being
    // verified. The run does not take place. Returns when the user has seen it.
    virtual void resolverNotSet() = 0;
    // A mirror could not be updated; `error` says which and why. Told at once, also in a run
    // that ends with the sound.
    virtual void mirrorNotUpdated(const std::string& error) = 0;
    // The end of the run: the HOSTS file has been written, or (`writeError` not empty) could
    // not be; `mirrorsNotUpdated` mirrors of it could not be updated (each told already).
    // Returns when the user has seen it.
    virtual void finished(const std::string& writeError, std::size_t mirrorsNotUpdated) = 0;
    // The end of the run, told by playing the sound file instead (also when it could not be
    // written); returns when the sound has ended.
    virtual void playSound() = 0;
};

struct BatchOptions {
    // The end is told by the sound instead of the notice.
    bool soundEnabled = false;
};

// The whole of a batch run without a window, on the calling thread: reads the HOSTS file,
// verifies every entry, writes the file and its mirrors, tells the user and writes
// hostkite.dat. Returns the exit status: 1 when the HOSTS file or one of its mirrors could not
// be written, otherwise 0. The session must have been opened, and must never be destroyed (see
// HostsSession).
int runBatch(HostsSession& session, const BatchOptions& options, BatchNotices& notices);
