#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Prompter;
class QUrl;
class QWidget;
struct Settings;

// A command line cut at its first blank: the program before it, the parameters after it
// (possibly empty). Without a blank the whole text is the program and the parameters are a
// single blank.
struct ProgramCommand {
    QString program;
    QString parameters;

    bool operator==(const ProgramCommand&) const = default;
};

ProgramCommand splitProgramCommand(const QString& commandLine);

// Splits parameter text into arguments as a POSIX shell splits words, without running one:
// blanks, tabs and line breaks separate; '...' keeps its text as it is; "..." keeps its text
// with a backslash escaping only $ ` " \ and a line break; elsewhere a backslash escapes the
// next character. Nothing is expanded, and ; | & < > $ are ordinary characters.
QStringList splitArguments(const QString& parameters);

// Starts the program of the command line with its parameters as an independent process that
// inherits this program's environment, and returns at once without waiting for it. True when
// the program was started.
bool startProgram(const QString& commandLine);

using ProgramStarter = std::function<bool(const QString& commandLine)>;
using UrlOpener = std::function<bool(const QUrl& url)>;

// Opens the address with the program the desktop has chosen for it (xdg-open here). False when
// the desktop has none.
bool openWithDesktop(const QUrl& url);

// Shows the address of the argument (which begins with the blank that separates it): in the
// browser of settings.webBrowser, started with the argument appended; with no browser set, in
// the desktop's own through openUrl. Only when that fails too, asks whether to choose a browser
// now, and a chosen program becomes settings.webBrowser.
void launchBrowser(const QString& argument, Settings& settings, Prompter& prompter, QWidget* owner,
                   const UrlOpener& openUrl, const ProgramStarter& start = startProgram);

// Lets the user pick the program to use as web browser (starting in /usr/bin); a chosen program
// becomes settings.webBrowser. False when the choice was cancelled.
bool chooseBrowser(Settings& settings, Prompter& prompter, QWidget* owner);

// The help page, hostkite.html: in share/hostkite beside the program's bin directory when
// installed, else in the source tree the program was built in (the build directory lies
// inside it). Empty when neither has it.
QString findHelpPage(const QString& programDir);
// The project's README: share/doc/hostkite when installed, else the source tree's.
QString findHomePage(const QString& programDir);

// A file:// address that stays one argument after splitArguments: blanks, quotes and
// backslashes of the path are percent-encoded.
QString fileAddress(const QString& path, const QString& anchor = QString());

// Arguments for launchBrowser (each begins with its blank), for the program that is running.
QString helpArgument();       // Help Contents
QString importHelpArgument(); // the import dialog's Help button
QString homePageArgument();   // Hostkite Home Page
