// The command table: the parser and both helps are made from it, so a declaration the parser
// cannot follow, or a help that no longer says what the parser takes, is a fault of its own.
#include "cli/clicommand.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

bool takesTheRest(const CliArgument& argument) {
    return std::holds_alternative<std::vector<std::string> CliRequest::*>(argument.field);
}

std::string optionName(const std::string& name) {
    return "--" + name;
}

// Only what the parser can follow: one command per word, a word argument 1 can be (not an
// option, not the slash options of a start with a window), arguments that fill a list or are
// optional only at the end, and options that neither repeat nor take the parser's own names.
TEST(CliCommands, DeclarationsTheParserCanFollow) {
    std::set<std::string> words;
    for (const CliCommand& command : cliCommands()) {
        const std::string word = command.name;
        SCOPED_TRACE(word);
        EXPECT_TRUE(words.insert(word).second) << "declared twice";
        ASSERT_FALSE(word.empty());
        EXPECT_NE(word.front(), '-');
        EXPECT_NE(word.front(), '/');
        EXPECT_TRUE(command.summary && *command.summary);
        EXPECT_TRUE(command.run);
        bool optionalSeen = false;
        for (std::size_t i = 0; i < command.arguments.size(); ++i) {
            const CliArgument& argument = command.arguments[i];
            SCOPED_TRACE(argument.name);
            EXPECT_TRUE(!takesTheRest(argument) || i + 1 == command.arguments.size())
                << "a list before the last argument leaves nothing for the rest";
            EXPECT_TRUE(argument.optional || !optionalSeen)
                << "a required argument after an optional one";
            optionalSeen = optionalSeen || argument.optional;
        }
        std::set<std::string> options;
        for (const CliOption& option : command.options) {
            EXPECT_TRUE(options.insert(option.name).second) << option.name;
            for (const char* taken : {"h", "help", "etc"})
                EXPECT_NE(std::string(option.name), taken);
            EXPECT_TRUE(option.help && *option.help) << option.name;
        }
    }
}

// For every command: "hostkite --help" names it with its usage, argument 1 makes it a command
// line, COMMAND --help (also after --etc) prints its help, every option it declares is taken and
// named in its help, and another command's option is refused.
TEST(CliCommands, EachCommandIsListedAndTakesWhatItsHelpSays) {
    std::set<std::string> allOptions;
    for (const CliCommand& command : cliCommands()) {
        for (const CliOption& option : command.options)
            allOptions.insert(option.name);
    }
    const std::string summary = cliCommandsSummary();
    for (const CliCommand& command : cliCommands()) {
        const std::string word = command.name;
        SCOPED_TRACE(word);
        EXPECT_NE(summary.find("  " + word + " " + cliCommandUsage(command) + "\n      " +
                               command.summary + "\n"),
                  std::string::npos);
        EXPECT_TRUE(isCliCommandLine({"hostkite", word}));
        const std::string help = cliCommandHelp(command);
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"hostkite", word, "--help"}, {"hostkite", "--etc", "/x", word, "-h"}}) {
            const CliParse parsed = parseCliCommandLine(args, std::nullopt);
            ASSERT_FALSE(parsed.request);
            EXPECT_EQ(parsed.exit.status, 0);
            EXPECT_EQ(parsed.exit.standardOutput, help);
            EXPECT_EQ(parsed.exit.standardError, "");
        }
        std::set<std::string> declared;
        for (const CliOption& option : command.options) {
            declared.insert(option.name);
            EXPECT_NE(help.find("\n  " + optionName(option.name)), std::string::npos)
                << option.name;
            std::vector<std::string> args{"hostkite", word, optionName(option.name)};
            if (option.valueName)
                args.push_back("value");
            args.push_back("--help");
            EXPECT_EQ(parseCliCommandLine(args, std::nullopt).exit.status, 0) << option.name;
        }
        for (const std::string& other : allOptions) {
            if (declared.contains(other))
                continue;
            const CliParse parsed =
                parseCliCommandLine({"hostkite", word, optionName(other), "--help"}, std::nullopt);
            EXPECT_EQ(parsed.exit.status, 2) << other;
            EXPECT_EQ(parsed.exit.standardError,
                      "hostkite: " + word + ": Unknown option '" + other + "'.\n");
        }
    }
}

// The helps as the manual page and the README show them: the parts the table's help is made of
// (an argument's line of its own, an option with a value, notes, the padding) in place.
TEST(CliCommands, HelpTextsAsDocumented) {
    struct Case {
        const char* word;
        std::string help;
    };
    const std::string etc = "  --etc DIR       (before the command) the HOSTS file's directory; "
                            "default $ETC, else /etc\n";
    const Case cases[] = {
        {"verify", "Usage: hostkite [--etc DIR] verify [NAME...] [--dry-run] [--json]\n"
                   "look the entries up in DNS and write what changed.\n"
                   "  NAME...         only these host names (default: every entry)\n"
                   "  --dry-run       print what a run would change and change nothing\n"
                   "  --json          one JSON object instead of lines\n" +
                       etc},
        {"add", "Usage: hostkite [--etc DIR] add ADDRESS NAME [ALIAS...] [--comment TEXT] "
                "[--dry-run] [--json]\n"
                "add an entry after the last line (nothing changes when NAME is there with "
                "ADDRESS).\n"
                "  --comment TEXT  the comment written after the entry's \"#\"\n"
                "  --dry-run       print the lines that would change and change nothing\n"
                "  --json          one JSON object: {\"changed\": true|false, ...}\n" +
                    etc},
        {"remove", "Usage: hostkite [--etc DIR] remove NAME... [--dry-run] [--json]\n"
                   "remove the entries of these host names.\n"
                   "  --dry-run       print the lines that would change and change nothing\n"
                   "  --json          one JSON object: {\"changed\": true|false, ...}\n"
                   "A name that is not there changes nothing (one line on stderr, exit status "
                   "0).\n" +
                       etc},
    };
    for (const Case& c : cases) {
        const CliParse parsed = parseCliCommandLine({"hostkite", c.word, "--help"}, std::nullopt);
        EXPECT_EQ(parsed.exit.standardOutput, c.help) << c.word;
    }
    const CliParse wrong = parseCliCommandLine({"hostkite", "import"}, std::nullopt);
    EXPECT_EQ(wrong.exit.standardError, "hostkite: import: wrong number of arguments; usage: "
                                        "hostkite [--etc DIR] import FORMAT [FILE] [--profile "
                                        "NAME] [--dry-run] [--json]\n");
}

} // namespace
