#include "cli/clioutput.h"

#include "hosts/hosttable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString fromBytes(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A comment as the reader keeps it starts after the "#", blanks included.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

const char* resultWord(VerifyResult result) {
    switch (result) {
    case VerifyResult::Unchanged:
        return "unchanged";
    case VerifyResult::Changed:
        return "changed";
    case VerifyResult::Invalid:
        return "invalid";
    }
    return "";
}

} // namespace

std::string listText(const HostTable& table) {
    std::string out;
    for (const auto& entry : table) {
        if (entry->removed())
            continue;
        entry->withTexts([&](std::string_view name, std::string_view address,
                             std::string_view comments, std::string_view aliases,
                             std::string_view) {
            // As in the HOSTS file: "#" before the address of an entry switched off.
            if (entry->disabled())
                out.push_back('#');
            out.append(address).append("\t").append(name).append("\t");
            out.append(trimmed(aliases)).append("\t").append(trimmed(comments)).append("\n");
        });
    }
    return out;
}

std::string listJson(const HostTable& table, const std::string& hostsFile) {
    QJsonArray entries;
    for (const auto& entry : table) {
        if (entry->removed())
            continue;
        QJsonArray aliases;
        for (const auto& alias : entry->aliases())
            aliases.append(fromBytes(alias));
        const HostEntry::Texts texts = entry->texts();
        entries.append(QJsonObject{
            {QStringLiteral("address"), fromBytes(texts.address)},
            {QStringLiteral("aliases"), aliases},
            {QStringLiteral("comment"), fromBytes(trimmed(texts.comments))},
            {QStringLiteral("enabled"), !entry->disabled()},
            {QStringLiteral("name"), fromBytes(texts.hostName)},
            {QStringLiteral("status"), fromBytes(texts.statusText)},
        });
    }
    return jsonLine(QJsonObject{{QStringLiteral("entries"), entries},
                                {QStringLiteral("hostsFile"), fromBytes(hostsFile)}});
}

std::string verifyText(const std::vector<VerifyOutcome>& outcomes) {
    std::string out;
    for (const auto& outcome : outcomes) {
        if (outcome.result == VerifyResult::Unchanged)
            continue;
        out += outcome.name + ": " + outcome.oldAddress + " -> " +
               (outcome.result == VerifyResult::Invalid ? "invalid" : outcome.newAddress) + "\n";
    }
    return out;
}

std::string verifyJson(const std::vector<VerifyOutcome>& outcomes, const std::string& hostsFile,
                       bool dryRun, bool written) {
    QJsonArray entries;
    for (const auto& outcome : outcomes) {
        entries.append(QJsonObject{
            {QStringLiteral("name"), fromBytes(outcome.name)},
            {QStringLiteral("newAddress"), fromBytes(outcome.newAddress)},
            {QStringLiteral("oldAddress"), fromBytes(outcome.oldAddress)},
            {QStringLiteral("result"), QString::fromLatin1(resultWord(outcome.result))},
        });
    }
    return jsonLine(QJsonObject{{QStringLiteral("dryRun"), dryRun},
                                {QStringLiteral("entries"), entries},
                                {QStringLiteral("hostsFile"), fromBytes(hostsFile)},
                                {QStringLiteral("written"), written}});
}

std::string importText(const std::vector<ImportOutcome>& outcomes) {
    std::string out;
    for (const auto& outcome : outcomes) {
        if (!outcome.added)
            out += "skip " + outcome.name + "\n";
        else if (outcome.address.empty())
            out += "add " + outcome.name + "\n";
        else
            out += "add " + outcome.name + " " + outcome.address + "\n";
    }
    return out;
}
