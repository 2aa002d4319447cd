/*
 * Runs one command from arguments to exit status. The arguments are parsed first, and a parse
 * without a request ends the program with the texts and status it prepared; otherwise the Qt
 * application, the resolver and the paths are set up and the request runs against them.
 */
#include "cli/climain.h"

#include "cli/clirun.h"
#include "hosts/apppaths.h"
#include "verify/dnsresolver.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

int runCommandLineProgram(int& argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // An unset ETC gives a null pointer, from which no std::string may be built, so it becomes
    // nullopt; a variable set to nothing still arrives as an empty string.
    const char* etc = std::getenv("ETC");
    const CliParse parsed =
        parseCliCommandLine(args, etc ? std::optional<std::string>(etc) : std::nullopt);
    if (!parsed.request) {
        std::fputs(parsed.exit.standardOutput.c_str(), stdout);
        std::fputs(parsed.exit.standardError.c_str(), stderr);
        return parsed.exit.status;
    }
    // Some readers load Qt plugins (the SQLite driver); nothing here needs a display.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Hostkite"));
    // The resolver's lookups all end before the command returns.
    static DnsResolver resolver;
    const AppPaths paths = AppPaths::fromEnvironment();
    const CliEnvironment env{paths.workDir,      resolver,
                             std::cout,          std::cerr,
                             std::time(nullptr), BrowserHome{paths.homeDir, paths.configHome}};
    const int status = runCliCommand(*parsed.request, env);
    std::cout.flush();
    return status;
}
