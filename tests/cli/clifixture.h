#pragma once

#include "cli/cliparse.h"
#include "cli/clirun.h"
#include "support/fakeresolver.h"
#include "support/tempdir.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A HOSTS file in a temporary ETC directory, hostkite.dat with a mirror and an ignore pattern
// in a working directory beside it, a home directory for browsers' profiles, and a name service
// from a table. Commands run in the test
// program as the program runs them, with "--etc ETC" before their arguments.
class CliFixture {
public:
    struct Run {
        int status = 0;
        std::string out; // in both, the temporary directory's path is shown as "@"
        std::string err;
    };

    explicit CliFixture(const std::string& hosts) {
        std::filesystem::create_directory(dir / "etc");
        std::filesystem::create_directory(dir / "work");
        std::filesystem::create_directory(dir / "mirror");
        dir.write("etc/hosts", hosts);
        dir.write("work/hostkite.dat", (dir / "mirror").string() + "\n203.0.113.*\n");
        dns.add("alpha.test", "192.0.2.1");
        dns.add("moved.test", "198.51.100.7");
        dns.add("named.test", "198.51.100.5");
        dns.add("new.test", "198.51.100.9");
        dns.add("fresh.test", "198.51.100.10");
    }

    Run run(const std::vector<std::string>& arguments) {
        std::vector<std::string> args{"hostkite", "--etc", (dir / "etc").string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const CliParse parsed = parseCliCommandLine(args, std::nullopt);
        if (!parsed.request)
            return {parsed.exit.status, parsed.exit.standardOutput,
                    shown(parsed.exit.standardError)};
        std::ostringstream out, err;
        const CliEnvironment env{dir / "work", dns, out, err, std::time(nullptr), browsers};
        const int status = runCliCommand(*parsed.request, env);
        return {status, shown(out.str()), shown(err.str())};
    }

    // Every file under the temporary directory with its bytes: what "changes nothing" keeps.
    std::string files() const {
        std::vector<std::string> lines;
        for (const auto& item : std::filesystem::recursive_directory_iterator(dir.path())) {
            std::string line = item.path().lexically_relative(dir.path()).string();
            if (item.is_regular_file())
                line += " = " + TempDir::readFile(item.path());
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }

    // What a command run left behind: without `hosts` every file as `before` (its files()
    // before the run); with it, the HOSTS file and its mirror hold `hosts`, and the backup keeps
    // `original`, the file as it was before this change.
    void expectFiles(const std::optional<std::string>& hosts, const std::string& before,
                     const std::string& original) const {
        if (!hosts) {
            EXPECT_EQ(files(), before);
            return;
        }
        EXPECT_EQ(dir.read("etc/hosts"), *hosts);
        EXPECT_EQ(dir.read("mirror/hosts"), *hosts);
        EXPECT_EQ(dir.read("etc/hosts.hkbak"), original);
    }

    std::string shown(std::string text) const {
        const std::string path = dir.path().string();
        for (auto at = text.find(path); at != std::string::npos; at = text.find(path, at))
            text.replace(at, path.size(), "@");
        return text;
    }

    TempDir dir;
    FakeResolver dns;
    // $HOME and $XDG_CONFIG_HOME as the commands see them: a home without browsers until a test
    // makes some.
    BrowserHome browsers{dir / "home", dir / "home" / ".config"};
};
