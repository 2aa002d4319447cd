#include "cli/cliparse.h"

#include "cli/importformats.h"
#include "hosts/address.h"
#include "import/importsources.h"

#include <QCommandLineParser>
#include <QStringList>
#include <array>

namespace {

struct CommandForm {
    const char* word;
    CliCommand command;
    const char* arguments; // shown after the word in the usage line
    const char* summary;
};

constexpr std::array<CommandForm, 9> kCommands{{
    {"list", CliCommand::List, "[--json]", "print the entries of the HOSTS file"},
    {"add", CliCommand::Add, "ADDRESS NAME [ALIAS...] [--comment TEXT] [--dry-run] [--json]",
     "add an entry after the last line (nothing changes when NAME is there with ADDRESS)"},
    {"set", CliCommand::Set, "ADDRESS NAME [ALIAS...] [--comment TEXT] [--dry-run] [--json]",
     "make NAME have exactly this entry: adds it, or changes the entry that has NAME in "
     "ADDRESS's family (nothing changes when it already is so)"},
    {"remove", CliCommand::Remove, "NAME... [--dry-run] [--json]",
     "remove the entries of these host names"},
    {"disable", CliCommand::Disable, "NAME... [--dry-run] [--json]",
     "switch the entries of these host names off (kept behind \"# \")"},
    {"enable", CliCommand::Enable, "NAME... [--dry-run] [--json]",
     "switch the entries of these host names on again"},
    {"verify", CliCommand::Verify, "[NAME...] [--dry-run] [--json]",
     "look the entries up in DNS and write what changed"},
    {"import", CliCommand::Import, "FORMAT FILE [--dry-run] [--json]",
     "add the host names of a bookmark file (FORMATs: hostkite import --help)"},
    {"restore", CliCommand::Restore, "[--dry-run] [--json]",
     "put the backup hosts.hkbak back as the HOSTS file (run it again to undo it)"},
}};

// Every command but list may change the file.
bool writes(CliCommand command) {
    return command != CliCommand::List;
}

const CommandForm* commandNamed(const std::string& word) {
    for (const auto& form : kCommands) {
        if (word == form.word)
            return &form;
    }
    return nullptr;
}

bool isEtcOption(const std::string& arg) {
    return arg == "--etc" || arg.starts_with("--etc=");
}

QString fromBytes(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

CliParse usageError(const std::string& line) {
    return {std::nullopt, CliExit{2, {}, "hostkite: " + line + "\n"}};
}

std::string usageLine(const CommandForm& form) {
    return std::string("Usage: hostkite [--etc DIR] ") + form.word + " " + form.arguments + "\n";
}

std::string commandHelp(const CommandForm& form) {
    std::string help = usageLine(form) + form.summary + ".\n";
    switch (form.command) {
    case CliCommand::List:
        help += "  --json          one JSON object instead of tab-separated lines\n";
        break;
    case CliCommand::Add:
    case CliCommand::Set:
        help += "  --comment TEXT  the comment written after the entry's \"#\"\n"
                "  --dry-run       print the lines that would change and change nothing\n"
                "  --json          one JSON object: {\"changed\": true|false, ...}\n";
        break;
    case CliCommand::Remove:
    case CliCommand::Disable:
    case CliCommand::Enable:
        help += "  --dry-run       print the lines that would change and change nothing\n"
                "  --json          one JSON object: {\"changed\": true|false, ...}\n"
                "A name that is not there changes nothing (one line on stderr, exit status 0).\n";
        break;
    case CliCommand::Verify:
        help += "  NAME...         only these host names (default: every entry)\n"
                "  --dry-run       print what a run would change and change nothing\n"
                "  --json          one JSON object instead of lines\n";
        break;
    case CliCommand::Restore:
        help += "  --dry-run       print the lines that would change and change nothing\n"
                "  --json          one JSON object: {\"changed\": true|false, ...}\n"
                "The backup holds the file as Hostkite found it before its first write of an\n"
                "earlier run. Putting it back is a write like any other: the file as it is now\n"
                "becomes the backup, so a second restore takes the first one back.\n";
        break;
    case CliCommand::Import:
        help += "  --dry-run       print what would be added and change nothing\n"
                "  --json          one JSON object instead of lines\n"
                "FORMAT is one of:\n";
        for (const auto& format : importFormatNames()) {
            std::string name = format.shortName;
            name.resize(std::max<std::size_t>(name.size() + 1, 16), ' ');
            help += "  " + name + importSources()[format.source].displayName + "\n";
        }
        break;
    }
    help += "  --etc DIR       (before the command) the HOSTS file's directory; default $ETC, "
            "else /etc\n";
    return help;
}

// A host name or alias as the HOSTS file can hold it: one word, no comment sign.
bool isHostWord(const std::string& word) {
    if (word.empty() || word.front() == '-')
        return false;
    for (const unsigned char c : word) {
        if (c <= ' ' || c == '#' || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace

bool isCliCommandLine(const std::vector<std::string>& args) {
    return args.size() >= 2 && (commandNamed(args[1]) != nullptr || isEtcOption(args[1]));
}

std::string cliCommandsSummary() {
    std::string text;
    for (const auto& form : kCommands) {
        std::string line = std::string("  ") + form.word + " " + form.arguments;
        text += line + "\n      " + form.summary + "\n";
    }
    return text;
}

CliParse parseCliCommandLine(const std::vector<std::string>& args,
                             const std::optional<std::string>& etcFromEnvironment) {
    CliRequest request;
    request.etcDir = etcFromEnvironment && !etcFromEnvironment->empty()
                         ? std::filesystem::path(*etcFromEnvironment)
                         : std::filesystem::path("/etc");
    std::size_t next = 1;
    if (next < args.size() && isEtcOption(args[next])) {
        std::string dir;
        if (args[next] == "--etc") {
            if (next + 1 >= args.size())
                return usageError("--etc needs a directory");
            dir = args[next + 1];
            next += 2;
        } else {
            dir = args[next].substr(6);
            next += 1;
        }
        if (dir.empty())
            return usageError("--etc needs a directory");
        request.etcDir = dir;
    }
    if (next >= args.size())
        return usageError("a command is missing after --etc; see hostkite --help");
    const CommandForm* form = commandNamed(args[next]);
    if (form == nullptr)
        return usageError("unknown command '" + args[next] + "'; see hostkite --help");
    request.command = form->command;
    const std::string word = form->word;

    // Qt's parser takes what follows the command word; its first argument stands for the
    // program.
    QStringList arguments{QStringLiteral("hostkite")};
    for (std::size_t i = next + 1; i < args.size(); ++i)
        arguments << fromBytes(args[i]);
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption comment(QStringLiteral("comment"), QString(), QStringLiteral("TEXT"));
    parser.addOption(help);
    parser.addOption(json);
    if (writes(form->command))
        parser.addOption(dryRun);
    if (form->command == CliCommand::Add || form->command == CliCommand::Set)
        parser.addOption(comment);
    if (!parser.parse(arguments))
        return usageError(word + ": " + toBytes(parser.errorText()));
    if (parser.isSet(help))
        return {std::nullopt, CliExit{0, commandHelp(*form), {}}};

    std::vector<std::string> positional;
    for (const QString& arg : parser.positionalArguments())
        positional.push_back(toBytes(arg));
    request.json = parser.isSet(json);
    request.dryRun = writes(form->command) && parser.isSet(dryRun);

    const std::string usage = "; usage: " + usageLine(*form).substr(7);
    auto wrongCount = [&] {
        std::string text = word + ": wrong number of arguments" + usage;
        text.pop_back(); // the usage line's line end
        return usageError(text);
    };
    switch (form->command) {
    case CliCommand::List:
        if (!positional.empty())
            return wrongCount();
        break;
    case CliCommand::Add:
    case CliCommand::Set:
        if (positional.size() < 2)
            return wrongCount();
        request.address = positional[0];
        request.hostName = positional[1];
        request.names.assign(positional.begin() + 2, positional.end());
        if (parser.isSet(comment)) {
            request.comment = toBytes(parser.value(comment));
            if (request.comment->find_first_of("\r\n") != std::string::npos)
                return usageError(word + ": a comment is one line");
        }
        if (request.address.empty() || !resolverReads(request.address))
            return usageError(
                word + ": '" + request.address +
                "' is not an address the resolver reads: " + whyResolverRefuses(request.address));
        for (std::size_t i = 1; i < positional.size(); ++i) {
            if (!isHostWord(positional[i]))
                return usageError(word + ": '" + positional[i] + "' is not a host name");
        }
        break;
    case CliCommand::Remove:
    case CliCommand::Disable:
    case CliCommand::Enable:
        if (positional.empty())
            return wrongCount();
        request.names = positional;
        break;
    case CliCommand::Verify:
        request.names = positional;
        break;
    case CliCommand::Restore:
        if (!positional.empty())
            return wrongCount();
        break;
    case CliCommand::Import:
        if (positional.size() != 2)
            return wrongCount();
        request.format = positional[0];
        request.file = positional[1];
        if (importFormatNamed(request.format) == nullptr)
            return usageError(word + ": unknown format '" + request.format +
                              "'; see hostkite import --help");
        break;
    }
    return {request, {}};
}
