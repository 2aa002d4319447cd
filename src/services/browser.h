#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Prompter;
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

// Starts the browser of settings.webBrowser with the argument appended (the argument begins
// with the blank that separates it). With no browser set, asks whether to choose one now, and
// a chosen program becomes settings.webBrowser.
void launchBrowser(const QString& argument, Settings& settings, Prompter& prompter, QWidget* owner,
                   const ProgramStarter& start = startProgram);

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
