#pragma once

#include <QString>
#include <string>

// The notice at the end of a batch run: one sound file played to its end through Qt
// Multimedia's QMediaPlayer with the GStreamer back end. Sound is optional: without an audio
// output device (no sound server running) or without a usable back end it is simply
// unavailable, and every failure is silent.

// Qt Multimedia reads QT_MEDIA_BACKEND once, when it is first used. Call this in main() before
// the QApplication is created (no other thread exists yet, so changing the environment is safe).
// GStreamer is chosen because it copes with a machine that has no sound server, where the
// FFmpeg back end may crash.
void selectSoundBackend();

// Results of initSound: 0 when sound is available, otherwise the step that failed.
enum SoundInitResult : int {
    SoundReady = 0,
    SoundNoApplication = 1, // no QCoreApplication yet
    SoundNoBackend = 2,     // the GStreamer back end cannot be loaded, or its player is unusable
    SoundNoOutput = 3,      // no audio output device
};

// Decides whether sound is available and, if it is, creates the player. Call it on the UI
// thread (whose event loop the player needs) after the QApplication exists; Qt Multimedia must
// not have been used before it with another back end. Calling it again decides afresh.
int initSound();

bool soundAvailable();

// Plays the file once, to its end, and returns when the sound has ended. Meant for a worker
// thread: the player lives on the UI thread, whose event loop must be running, and the calling
// thread blocks meanwhile. Called on the UI thread itself it runs a local event loop instead.
// Returns at once when sound is unavailable. Never waits forever: an error, a player that makes
// no progress for a few seconds, or a UI thread that stops answering ends the wait.
void playSound(const QString& soundFile);
// The same for a path held as the bytes the command line gave.
void playSound(const std::string& soundFile);
