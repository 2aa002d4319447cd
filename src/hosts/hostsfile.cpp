#include "hosts/hostsfile.h"

#include "hosts/hostentry.h"
#include "hosts/hosttable.h"
#include "hosts/setaside.h"
#include "import/splitfields.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;

namespace {
// A read of the classic line reader takes at most this many characters, line feed included.
constexpr std::size_t kPieceSize = 2046;
} // namespace

std::optional<HostsLine> parseHostsLine(std::string_view line, std::string& scratch) {
    HostsLine result;
    std::string_view fieldsPart = line;
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
        std::string_view comment = line.substr(hash + 1);
        comment = comment.substr(0, comment.find_first_of("\r\n"));
        result.comments = comment;
        fieldsPart = line.substr(0, hash);
    }
    scratch.assign(fieldsPart);
    std::replace(scratch.begin(), scratch.end(), '\t', ' ');

    int index = 0;
    bool entry = true;
    forEachField(scratch, ' ', true, [&](std::optional<std::string_view> field) {
        if (index == 0 || index == 1) {
            if (!field)
                entry = false;
            else if (index == 0)
                result.address = *field;
            else
                result.hostName = *field;
        } else if (field) {
            result.aliases.push_back(*field);
        }
        ++index;
    });
    if (!entry || index < 2)
        return std::nullopt;
    return result;
}

void appendHostsLine(std::string& out, std::string_view address, std::string_view hostName,
                     std::string_view aliasesText, std::string_view comments) {
    out.append(address).append("     ").append(hostName).append("     ");
    out.append(aliasesText).append("     #").append(comments).push_back('\n');
}

HostsFile::HostsFile(std::optional<fs::path> etcDir, HostsSetAside& setAside)
    : m_etcDir(std::move(etcDir))
    , m_setAside(setAside) {}

std::optional<fs::path> HostsFile::path() const {
    if (!m_etcDir)
        return std::nullopt;
    return *m_etcDir / "hosts";
}

fs::path HostsFile::backupPath() const {
    return m_setAside.hostsPath().parent_path() / "hosts.hkbak";
}

std::vector<HostEntry*> HostsFile::readHostsFile(HostTable& table, const Resolver* resolver) {
    if (!m_etcDir)
        return {};
    const auto text =
        m_setAside.withCurrentFile([](const fs::path& p) { return readWholeFile(p); });
    if (!text)
        return {};
    return parseInto(table, *text, resolver);
}

std::vector<HostEntry*> HostsFile::parseInto(HostTable& table, std::string_view text,
                                             const Resolver* resolver) {
    std::vector<std::unique_ptr<HostEntry>> read;
    std::string kept; // lines since the last entry that are no entry themselves
    std::string line; // the current line as the classic reader hands it over
    std::string scratch;
    std::string aliases;
    bool headTaken = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* found = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const std::size_t lineEnd =
            found ? static_cast<const char*>(found) - text.data() : text.size();
        const bool hasFeed = found != nullptr;
        std::string_view content = text.substr(pos, lineEnd - pos);
        pos = hasFeed ? lineEnd + 1 : lineEnd;
        if (hasFeed && !content.empty() && content.back() == '\r')
            content.remove_suffix(1);

        std::optional<HostsLine> parsed;
        // A line too long for one read would fall apart into pieces that could pass for
        // entries; it is kept whole instead.
        if (content.size() + (hasFeed ? 1 : 0) <= kPieceSize) {
            line.assign(content);
            if (hasFeed)
                line.push_back('\n');
            parsed = parseHostsLine(line, scratch);
        }
        if (!parsed) {
            kept.append(content).push_back('\n');
            continue;
        }
        aliases.clear();
        for (auto alias : parsed->aliases)
            aliases.append(alias).push_back(' ');
        auto entry = std::make_unique<HostEntry>(
            std::string(parsed->hostName), std::string(parsed->address),
            std::string(parsed->comments), HostEntry::AliasesText{aliases}, resolver);
        if (!headTaken && table.empty()) {
            table.headLines += kept;
        } else {
            entry->setKeptLines(std::move(kept));
        }
        headTaken = true;
        kept.clear();
        read.push_back(std::move(entry));
    }
    if (!headTaken && table.empty())
        table.headLines += kept;
    else
        table.tailLines += kept;
    return table.appendAll(std::move(read));
}

std::string HostsFile::formatTable(const HostTable& table) {
    std::string out;
    out.reserve(table.headLines.size() + table.tailLines.size() + table.size() * 64);
    out += table.headLines;
    for (const auto& entry : table) {
        out += entry->keptLines();
        if (entry->removed())
            continue;
        const auto t = entry->texts();
        if (t.address.empty())
            continue;
        appendHostsLine(out, t.address, t.hostName, t.aliasesText, t.comments);
    }
    out += table.tailLines;
    return out;
}

void HostsFile::makeBackup(const fs::path& current) {
    std::error_code ec;
    if (!fs::exists(current, ec))
        return;
    if (copyFileTo(current, backupPath()).ok)
        m_backupTaken = true;
}

HostsWriteResult HostsFile::writeHostsFile(const HostTable& table, const MirrorList& mirrors) {
    HostsWriteResult result;
    if (!m_etcDir)
        return result;
    const std::string text = formatTable(table);
    result.hosts = m_setAside.withCurrentFile([&](const fs::path& current) {
        // One copy of the file as this start found it, before the first write.
        if (!m_backupTaken)
            makeBackup(current);
        return replaceFile(current, text, [&] {
            if (!m_backupTaken)
                makeBackup(current);
        });
    });
    if (!result.hosts.ok)
        return result; // the mirrors are copies of what was written: nothing was
    for (const auto& mirror : mirrors) {
        std::error_code ec;
        const fs::path target =
            fs::is_directory(mirror, ec) ? fs::path(mirror) / "hosts" : fs::path(mirror);
        if (auto copied = replaceFile(target, text); !copied.ok)
            result.mirrorErrors.push_back(copied.error);
    }
    return result;
}

FileResult HostsFile::copyHostsFileTo(const fs::path& target) {
    return m_setAside.withCurrentFile([&](const fs::path& current) {
        std::error_code ec;
        const fs::path to = fs::is_directory(target, ec) ? target / "hosts" : target;
        return copyFileTo(current, to);
    });
}
