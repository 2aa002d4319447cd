// The program's entry point.
#include "app/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // A file size limit (ulimit -f) then ends a write with EFBIG, which the writer reports,
    // instead of killing the program in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    const int status = runHostkite(argc, argv);
    // A verification thread may still be waiting on the name service: it is never joined, so
    // the process ends here without running static destructors under its feet. Everything the
    // program keeps on disk has been written by now.
    std::fflush(nullptr);
    std::_Exit(status);
}
