/*
 * Turns the arguments into flags, leaving the defaults where nothing matches.
 */
#include "shell/commandline.h"

CommandLine parseCommandLine(const std::vector<std::string>& args,
                             const std::function<bool(const std::string&)>& fileExists) {
    CommandLine result;
    if (args.size() < 2 || args[1] != "/batch")
        return result;
    result.batchMode = true;
    // A prefix match, so "/wavX" passes too; it needs four arguments, program included.
    if (args.size() >= 4 && args[2].compare(0, 4, "/wav") == 0) {
        result.soundFile = args[3];
        result.soundEnabled = fileExists(result.soundFile);
    }
    return result;
}
