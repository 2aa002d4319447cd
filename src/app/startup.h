#pragma once

#include <functional>

struct App;
class MainWindow;

// The whole life of the program, from reading hostkite.dat to writing it again; returns the
// process's exit status. `prepare`, when given, sees the application's objects once the main
// window exists (tests use it to substitute services).
int runHostkite(int argc, char** argv, const std::function<void(App&, MainWindow&)>& prepare = {});
