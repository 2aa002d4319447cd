// The program's entry point.
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int status = runHostkite(argc, argv);
    // A verification thread may still be waiting on the name service: it is never joined, so
    // the process ends here without running static destructors under its feet. Everything the
    // program keeps on disk has been written by now.
    std::fflush(nullptr);
    std::_Exit(status);
}
