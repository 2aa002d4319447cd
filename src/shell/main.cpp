// Start-up and shutdown of the program.
#include "mainwin/maineventhandler.h"
#include "mainwin/mainwindow.h"
#include "mainwin/programevents.h"
#include "shell/app.h"
#include "shell/prompter.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    return runHostkite(argc, argv);
}
