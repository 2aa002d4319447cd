/*
 * Turns the argument vector into decisions before the program starts: whether to end at once with
 * a text and a status, and otherwise which batch and sound flags to set. Both decisions share one
 * test for a batch run, so a start let through without a display also gets batchMode.
 */
#include "app/commandline.h"

#include "cli/cliparse.h"

namespace {

bool isBatchRun(const std::vector<std::string>& args) {
    return args.size() >= 2 && args[1] == "/batch";
}

// Ends with the heading for the commands, because earlyExit appends their summary straight after
// it.
constexpr const char* kUsage =
    "Usage: hostkite [/batch [/wav FILE]]\n"
    "       hostkite [--etc DIR] COMMAND [ARGUMENTS...]\n"
    "       hostkite --help | --version\n"
    "Shows the HOSTS file $ETC/hosts as a table and verifies its host names.\n"
    "  /batch      as the first argument: verify every entry, write the file and end, with\n"
    "              no window (the only way to run without a display)\n"
    "  /wav FILE   after /batch: play FILE at the end instead of giving the notice\n"
    "Environment:\n"
    "  ETC              the directory of the HOSTS file, normally /etc\n"
    "  USE_HOSTS_FIRST  must be 1: the resolver reads the HOSTS file before the name server\n"
    "Commands, for scripts (no window; exit status 0 done, 1 failed, 2 wrong usage;\n"
    "hostkite COMMAND --help tells more):\n";

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args,
                             const std::function<bool(const std::string&)>& fileExists) {
    CommandLine result;
    if (!isBatchRun(args))
        return result;
    result.batchMode = true;
    // Needs the file argument too: "hostkite /batch /wav" has three arguments, so it runs as a
    // batch without sound. The prefix match also accepts "/wavx".
    if (args.size() >= 4 && args[2].compare(0, 4, "/wav") == 0) {
        result.soundFile = args[3];
        // A missing file leaves its name in soundFile but the sound off.
        result.soundEnabled = fileExists(result.soundFile);
    }
    return result;
}

std::optional<EarlyExit> earlyExit(const std::vector<std::string>& args, bool windowSystem) {
    const std::string first = args.size() >= 2 ? args[1] : std::string();
    if (first == "--help" || first == "-h")
        return EarlyExit{0, kUsage + cliCommandsSummary(), {}};
    if (first == "--version")
        return EarlyExit{0, "hostkite " HOSTKITE_VERSION "\n", {}};
    if (!windowSystem && !isBatchRun(args)) {
        // Started anyway, it would show its window to nobody and run until killed.
        return EarlyExit{2,
                         {},
                         "hostkite: no display to show the window on (neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set); use /batch to run without one, or "
                         "--help\n"};
    }
    return std::nullopt;
}
