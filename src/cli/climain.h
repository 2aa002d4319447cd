#pragma once

// The command line for scripts as a program: a Qt core application, the commands' arguments
// read, the command run with the name service, standard output and standard error. Returns the
// exit status (2: the command line itself is wrong).
int runCommandLineProgram(int& argc, char** argv);
