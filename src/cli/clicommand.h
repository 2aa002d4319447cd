#pragma once

#include "cli/cliparse.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class CommandRun;

// An argument after the command word, and the field of the request it fills. One that fills a
// list takes every argument left, so it is the last.
struct CliArgument {
    using Field = std::variant<std::string CliRequest::*, std::filesystem::path CliRequest::*,
                               std::vector<std::string> CliRequest::*>;

    const char* name; // as the usage line shows it: ADDRESS, NAME
    Field field;
    bool optional = false;      // only at the end
    const char* help = nullptr; // a line of its own in COMMAND --help
};

// An option after the command word: a switch, or one with a value (valueName set).
struct CliOption {
    using Field = std::variant<bool CliRequest::*, std::optional<std::string> CliRequest::*>;

    const char* name; // without "--"
    Field field;
    const char* help;
    const char* valueName = nullptr;
};

// One command of the command line for scripts. The parser, "hostkite --help" and
// "hostkite COMMAND --help" are made from these, in the order of cliCommands().
struct CliCommand {
    const char* name;
    const char* summary; // a line of "hostkite --help"; COMMAND --help ends it with a full stop
    std::vector<CliArgument> arguments = {};
    std::vector<CliOption> options = {};
    std::string notes = {}; // COMMAND --help's lines after the options
    // What the arguments must be beyond their number: the reason they are not (shown after
    // "hostkite: COMMAND: "), or nothing.
    std::string (*check)(const CliRequest& request) = nullptr;
    // The exit status: 0 done (also when there was nothing to change), 1 something failed.
    int (*run)(CommandRun& run) = nullptr;
};

// Every command, in the order of "hostkite --help".
const std::vector<CliCommand>& cliCommands();

// The command with this word, or null.
const CliCommand* cliCommandNamed(const std::string& word);

// What follows the command word in its usage line: "ADDRESS NAME [ALIAS...] [--comment TEXT]".
std::string cliCommandUsage(const CliCommand& command);

// What "hostkite COMMAND --help" prints.
std::string cliCommandHelp(const CliCommand& command);

// One line of a command's help: LABEL in a column of its own, then the text.
std::string cliHelpLine(std::string label, const std::string& text);
