/*
 * Turns the arguments of a scripted run into either a filled CliRequest or a CliExit holding the
 * text to print and the status. Parsing goes left to right: the global --etc, the command word,
 * then Qt's parser for that command's options and arguments, and last the command's own check. The
 * command table drives both parsing and help: its arguments and options hold pointers to members
 * of CliRequest, so values reach the request without code for each command. The HOSTS file is not
 * touched here.
 */
#include "cli/cliparse.h"

#include "cli/clicommand.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <type_traits>

namespace {

// The "=" is part of the second test, so a longer word such as "--etcetera" is not taken for this
// option.
bool isEtcOption(const std::string& arg) {
    return arg == "--etc" || arg.starts_with("--etc=");
}

QString fromBytes(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// Status 2 keeps a malformed command line apart from the 0 and 1 a command that ran returns.
CliParse usageError(const std::string& line) {
    return {std::nullopt, CliExit{2, {}, "hostkite: " + line + "\n"}};
}

// NAME, or NAME... for one that takes the arguments left.
std::string argumentWord(const CliArgument& argument) {
    const bool list =
        std::holds_alternative<std::vector<std::string> CliRequest::*>(argument.field);
    return argument.name + std::string(list ? "..." : "");
}

std::string optionWords(const CliOption& option) {
    return std::string("--") + option.name +
           (option.valueName ? std::string(" ") + option.valueName : "");
}

std::string usageLine(const CliCommand& command) {
    return std::string("Usage: hostkite [--etc DIR] ") + command.name + " " +
           cliCommandUsage(command) + "\n";
}

// Puts the arguments after the command word and its options into the request's fields; false
// when there are too few or too many for the command.
bool takeArguments(const CliCommand& command, const std::vector<std::string>& given,
                   CliRequest& request) {
    std::size_t required = 0;
    bool takesTheRest = false;
    for (const CliArgument& argument : command.arguments) {
        required += argument.optional ? 0 : 1;
        // Overwritten on each turn, so only the last argument's kind counts: a list must stand
        // last in a command's table.
        takesTheRest =
            std::holds_alternative<std::vector<std::string> CliRequest::*>(argument.field);
    }
    // With one required and one optional argument, none given is too few and three are too many; a
    // list at the end lifts the upper limit.
    if (given.size() < required || (!takesTheRest && given.size() > command.arguments.size()))
        return false;
    auto next = given.begin();
    for (const CliArgument& argument : command.arguments) {
        // The lambda is instantiated for each kind of field in the variant, so the branch is
        // chosen at compile time and each assignment only has to fit its own type.
        std::visit(
            [&](auto field) {
                auto& value = request.*field;
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>,
                                             std::vector<std::string>>) {
                    value.assign(next, given.end());
                    // The list may be empty; either way nothing is left for an argument after it.
                    next = given.end();
                } else if (next != given.end()) {
                    // An optional argument that was not given never gets here, and its field keeps
                    // the default from CliRequest.
                    value = *next++;
                }
            },
            argument.field);
    }
    return true;
}

} // namespace

// The result points into the table of cliCommands() and is kept in CliRequest::command, so that
// table must outlive every request.
const CliCommand* cliCommandNamed(const std::string& word) {
    for (const CliCommand& command : cliCommands()) {
        if (word == command.name)
            return &command;
    }
    return nullptr;
}

// A required list NAME and a flag json give "NAME... [--json]".
std::string cliCommandUsage(const CliCommand& command) {
    std::string usage;
    auto add = [&](const std::string& part) { usage += (usage.empty() ? "" : " ") + part; };
    for (const CliArgument& argument : command.arguments)
        add(argument.optional ? "[" + argumentWord(argument) + "]" : argumentWord(argument));
    for (const CliOption& option : command.options)
        add("[" + optionWords(option) + "]");
    return usage;
}

std::string cliHelpLine(std::string label, const std::string& text) {
    // Pads to 16 characters, or by one space when the label is longer: "--json" grows from 6 to
    // 16, a label of 20 to 21, so label and text never touch.
    label.resize(std::max<std::size_t>(label.size() + 1, 16), ' ');
    return "  " + label + text + "\n";
}

std::string cliCommandHelp(const CliCommand& command) {
    std::string help = usageLine(command) + command.summary + ".\n";
    for (const CliArgument& argument : command.arguments) {
        if (argument.help)
            help += cliHelpLine(argumentWord(argument), argument.help);
    }
    for (const CliOption& option : command.options)
        help += cliHelpLine(optionWords(option), option.help);
    help += command.notes;
    help += cliHelpLine("--etc DIR", "(before the command) the HOSTS file's directory; default "
                                     "$ETC, else /etc");
    return help;
}

// A lone --etc counts too, so that parseCliCommandLine gets to report the missing command.
bool isCliCommandLine(const std::vector<std::string>& args) {
    return args.size() >= 2 && (cliCommandNamed(args[1]) != nullptr || isEtcOption(args[1]));
}

std::string cliCommandsSummary() {
    std::string text;
    for (const CliCommand& command : cliCommands())
        text += std::string("  ") + command.name + " " + cliCommandUsage(command) + "\n      " +
                command.summary + "\n";
    return text;
}

CliParse parseCliCommandLine(const std::vector<std::string>& args,
                             const std::optional<std::string>& etcFromEnvironment) {
    CliRequest request;
    // A variable that is set but empty counts as unset.
    request.etcDir = etcFromEnvironment && !etcFromEnvironment->empty()
                         ? std::filesystem::path(*etcFromEnvironment)
                         : std::filesystem::path("/etc");
    // Index of the first argument not yet consumed; 0 is the program.
    std::size_t next = 1;
    if (next < args.size() && isEtcOption(args[next])) {
        std::string dir;
        if (args[next] == "--etc") {
            if (next + 1 >= args.size())
                return usageError("--etc needs a directory");
            dir = args[next + 1];
            next += 2;
        } else {
            // Skips the six characters of "--etc=", so "--etc=/tmp/x" leaves "/tmp/x".
            dir = args[next].substr(6);
            next += 1;
        }
        if (dir.empty())
            return usageError("--etc needs a directory");
        request.etcDir = dir;
    }
    if (next >= args.size())
        return usageError("a command is missing after --etc; see hostkite --help");
    const CliCommand* command = cliCommandNamed(args[next]);
    if (command == nullptr)
        return usageError("unknown command '" + args[next] + "'; see hostkite --help");
    request.command = command;
    const std::string word = command->name;

    // Qt's parser takes what follows the command word; its first argument stands for the
    // program.
    QStringList arguments{QStringLiteral("hostkite")};
    // Starting after the command word keeps the global --etc away from Qt's parser, which would
    // report it as unknown.
    for (std::size_t i = next + 1; i < args.size(); ++i)
        arguments << fromBytes(args[i]);
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    // Kept in the order of command->options, because the loop that stores the values pairs the two
    // by index.
    std::vector<QCommandLineOption> options;
    options.reserve(command->options.size());
    for (const CliOption& option : command->options) {
        // An empty value name makes the option a plain flag to Qt; any other makes it expect a
        // value.
        options.emplace_back(QString::fromUtf8(option.name), QString(),
                             option.valueName ? QString::fromUtf8(option.valueName) : QString());
        parser.addOption(options.back());
    }
    // parse() only reports failure, whereas process() would print the message and end the program
    // itself.
    if (!parser.parse(arguments))
        return usageError(word + ": " + toBytes(parser.errorText()));
    // Comes before the arguments are counted, so help works without the required ones.
    if (parser.isSet(help))
        return {std::nullopt, CliExit{0, cliCommandHelp(*command), {}}};

    for (std::size_t i = 0; i < options.size(); ++i) {
        const QCommandLineOption& option = options[i];
        std::visit(
            [&](auto field) {
                auto& value = request.*field;
                // A flag is written either way; other fields only when the option was given, so an
                // absent --comment stays nullopt rather than becoming an empty string.
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
                    value = parser.isSet(option);
                else if (parser.isSet(option))
                    value = toBytes(parser.value(option));
            },
            command->options[i].field);
    }
    std::vector<std::string> positional;
    for (const QString& arg : parser.positionalArguments())
        positional.push_back(toBytes(arg));
    if (!takeArguments(*command, positional, request)) {
        // Drops the 7 characters of "Usage: " here and the newline below, since usageError adds
        // its own line end.
        const std::string usage = usageLine(*command).substr(7);
        return usageError(
            word + ": wrong number of arguments; usage: " + usage.substr(0, usage.size() - 1));
    }
    // Runs last because it judges the completed request; an empty answer means no objection.
    if (command->check) {
        if (const std::string why = command->check(request); !why.empty())
            return usageError(word + ": " + why);
    }
    return {request, {}};
}
