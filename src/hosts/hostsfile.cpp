#include "hosts/hostsfile.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"
#include "hosts/hostsjournal.h"
#include "hosts/hosttable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The resolver's blanks: isspace in the C locale. Any run of them separates two fields.
bool isResolverBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string_view resolverLineText(std::string_view line, bool hasFeed, std::string& scratch) {
    // A NUL byte ends the line: the resolver reads it as a C string.
    const std::size_t nul = line.find('\0');
    const bool cut = nul != std::string_view::npos;
    if (cut)
        line = line.substr(0, nul);
    std::size_t skip = 0;
    while (skip < line.size() && isResolverBlank(line[skip]))
        ++skip;
    if (skip == 0 || skip == line.size())
        return line.substr(skip);
    // The resolver moves the line over its leading blanks without the string's end: unless a
    // line feed ends what it moved, the line's last `skip` bytes stay behind it and read as
    // part of the line ("  1.2.3.4 name" last in the file is read as "1.2.3.4 nameme").
    if (hasFeed && !cut)
        return line.substr(skip);
    scratch.assign(line.substr(skip));
    scratch.append(line.substr(line.size() - skip));
    return scratch;
}

std::optional<HostsLine> parseHostsLine(std::string_view text) {
    HostsLine result;
    // The fields end at the first '#' or line feed. Two memchr scans rather than find_first_of,
    // which calls memchr once per byte of the line: this runs for every line of a block list.
    const std::size_t hash = std::min(text.find('#'), text.size());
    std::string_view fields = text.substr(0, hash);
    if (const auto feed = fields.find('\n'); feed != std::string_view::npos) {
        fields = fields.substr(0, feed);
    } else if (hash < text.size()) {
        const std::string_view comment = text.substr(hash + 1);
        result.comments = comment.substr(0, comment.find_first_of("\r\n"));
    }
    std::size_t pos = 0;
    auto nextField = [&]() -> std::string_view {
        while (pos < fields.size() && isResolverBlank(fields[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < fields.size() && !isResolverBlank(fields[pos]))
            ++pos;
        return fields.substr(start, pos - start);
    };
    result.address = nextField();
    result.hostName = nextField();
    // A line without a host name names nothing (the resolver reads it with an empty name).
    if (result.address.empty() || result.hostName.empty())
        return std::nullopt;
    for (std::string_view alias = nextField(); !alias.empty(); alias = nextField())
        result.aliases.push_back(alias);
    return result;
}

std::optional<HostsLine> parseDisabledHostsLine(std::string_view line) {
    // "#", at most one blank, then an entry the resolver would read: what a person or this
    // program writes to switch a line off. A comment indented further ("#      102.54.94.97
    // rhino.acme.com", the examples of many files) is prose, and no entry to switch on.
    if (line.size() < 2 || line.front() != '#')
        return std::nullopt;
    std::size_t start = 1;
    if (line[start] == ' ' || line[start] == '\t')
        ++start;
    if (start >= line.size() || isResolverBlank(line[start]))
        return std::nullopt;
    const std::string_view rest = line.substr(start, line.find('\0') - start);
    auto parsed = parseHostsLine(rest);
    if (!parsed || !resolverReads(parsed->address))
        return std::nullopt;
    return parsed;
}

namespace {

// Where the writer puts the text: a buffer, the writer's pieces, or only a count of the bytes.
struct StringOut {
    std::string& text;
    void append(std::string_view piece) { text.append(piece); }
};
struct CountOut {
    std::size_t size = 0;
    void append(std::string_view piece) { size += piece.size(); }
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

template <typename Out>
void putHostsLine(Out& out, std::string_view address, std::string_view hostName,
                  std::string_view aliasesText, std::string_view comments,
                  std::string_view lineEnd) {
    out.append(address);
    // No blank at the line's end, not even for an entry without a host name (which reads back
    // as no entry either way).
    if (!hostName.empty()) {
        out.append("\t");
        out.append(hostName);
    }
    // Each alias is followed by one space in the text; empty ones are skipped.
    for (std::size_t start = 0; start < aliasesText.size();) {
        const std::size_t space = std::min(aliasesText.find(' ', start), aliasesText.size());
        if (space > start) {
            out.append(" ");
            out.append(aliasesText.substr(start, space - start));
        }
        start = space + 1;
    }
    // The reader hands the comment over with what follows '#', usually a space first: that
    // space is the one of " # ", so that the comment reads back as it was. Blanks at the end go.
    while (!comments.empty() && isBlank(comments.back()))
        comments.remove_suffix(1);
    if (!comments.empty()) {
        out.append(isBlank(comments.front()) ? " #" : " # ");
        out.append(comments);
    }
    out.append(lineEnd);
}

} // namespace

void appendHostsLine(std::string& out, std::string_view address, std::string_view hostName,
                     std::string_view aliasesText, std::string_view comments,
                     std::string_view lineEnd) {
    StringOut to{out};
    putHostsLine(to, address, hostName, aliasesText, comments, lineEnd);
}

HostsFile::HostsFile(std::optional<fs::path> etcDir)
    : m_etcDir(std::move(etcDir)) {}

HostsFile::~HostsFile() {
    finishBackup();
}

void HostsFile::finishBackup() {
    if (m_backupWriter.joinable())
        m_backupWriter.join();
    if (m_backupWritten) {
        m_backupTaken = true;
        m_original.reset();
    }
}

std::optional<fs::path> HostsFile::path() const {
    if (!m_etcDir)
        return std::nullopt;
    return *m_etcDir / "hosts";
}

fs::path HostsFile::backupPath() const {
    return m_etcDir.value_or(fs::path()) / "hosts.hkbak";
}

bool HostsFile::backupTaken() {
    finishBackup();
    return m_backupTaken;
}

std::vector<HostEntry*> HostsFile::readHostsFile(HostTable& table, const AddressLookup& lookup,
                                                 bool backUp, Result* failure) {
    if (!m_etcDir)
        return {};
    FileAttributes attributes;
    Result why;
    bool missing = false;
    // The text, its attributes (which the backup gets) and the file's place checked through
    // one descriptor: no other user's file or link is read, and so never kept in the backup.
    auto read = readTargetFile(*path(), &why, &attributes, &missing);
    const bool exists = !missing;
    if (read || !exists)
        m_known = read ? ContentHash::of(*read) : ContentHash{};
    else if (failure)
        *failure = why;
    m_lastWriteRefused = false;
    if (!read)
        return {};
    auto text = std::make_shared<const std::string>(std::move(*read));
    // The backup of the file as this start found it is written from the very text that was
    // read, in the background, so that the first save does not pay for two writes.
    // With a replacer, whoever writes the file keeps the backup too.
    // Never from a file that a write cut short may have left incomplete.
    if (backUp && !m_replacer && !m_backupTaken && !m_backupWriter.joinable() && !m_original &&
        !interruptedWritePending()) {
        m_original = text;
        m_originalAttributes = attributes;
        m_backupWriter = std::thread(
            [this, text, attributes] { m_backupWritten = writeBackup(*text, attributes).ok; });
    }
    return parseInto(table, std::move(text), lookup);
}

std::vector<HostEntry*> HostsFile::parseInto(HostTable& table, std::string fileText,
                                             const AddressLookup& lookup) {
    return parseInto(table, std::make_shared<const std::string>(std::move(fileText)), lookup);
}

std::vector<HostEntry*> HostsFile::parseInto(HostTable& table,
                                             std::shared_ptr<const std::string> fileText,
                                             const AddressLookup& lookup) {
    // The entries point into the table's copy of the text instead of copying each field, and
    // so do the lines they keep.
    const std::string_view text = table.keepText(std::move(fileText));
    const std::size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
    std::vector<HostEntry*> read;
    read.reserve(lines);
    table.reserve(table.size() + lines);
    bool headTaken = !table.empty();
    if (!headTaken) {
        const std::size_t feed = text.find('\n');
        table.crLfLineEnds = feed != std::string_view::npos && feed > 0 && text[feed - 1] == '\r';
    }
    std::size_t keptFrom = 0; // where the lines since the last entry that are no entry start
    std::size_t pos = 0;
    std::string scratch;
    std::string_view lastReadable;
    while (pos < text.size()) {
        const void* found = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const std::size_t lineEnd =
            found ? static_cast<const char*>(found) - text.data() : text.size();
        const bool hasFeed = found != nullptr;
        const std::size_t lineStart = pos;
        std::string_view content = text.substr(pos, lineEnd - pos);
        pos = hasFeed ? lineEnd + 1 : lineEnd;
        if (hasFeed && !content.empty() && content.back() == '\r')
            content.remove_suffix(1);

        // The line as the resolver takes it apart: no length limit, up to a NUL byte, blanks
        // before the address skipped. A line that is no entry is written back as it came,
        // carriage returns included: taking one off each time would shorten a line that ends
        // in several at every save.
        std::optional<HostsLine> parsed;
        bool disabled = false;
        std::string_view readText = resolverLineText(content, hasFeed, scratch);
        if (!readText.empty() && readText.data() == scratch.data())
            readText = table.keepText(std::string(readText)); // the fields borrow from it
        if (!readText.empty() && readText.front() != '#') {
            parsed = parseHostsLine(readText);
        } else if (!content.empty() && content.front() == '#') {
            parsed = parseDisabledHostsLine(content);
            disabled = parsed.has_value();
        }
        if (!parsed)
            continue;
        HostEntry::Borrowed texts;
        texts.hostName = parsed->hostName;
        texts.address = parsed->address;
        texts.comments = parsed->comments;
        if (!parsed->aliases.empty()) {
            // "a b " can be borrowed when the file has the aliases one space apart, followed
            // by a space; otherwise the joined text is kept beside the file.
            const auto& aliases = parsed->aliases;
            const char* begin = aliases.front().data();
            const char* end = aliases.back().data() + aliases.back().size();
            std::size_t joinedSize = 0;
            for (auto alias : aliases)
                joinedSize += alias.size() + 1;
            // Runs of blanks between the aliases: the span only matches when each is one space.
            const std::string_view spanText(begin, end - begin);
            if (end < readText.data() + readText.size() && *end == ' ' &&
                static_cast<std::size_t>(end + 1 - begin) == joinedSize &&
                spanText.find_first_of("\t\v\f\r\n") == std::string_view::npos) {
                texts.aliasesText = std::string_view(begin, joinedSize);
            } else {
                std::string joined;
                joined.reserve(joinedSize);
                for (auto alias : aliases)
                    joined.append(alias).push_back(' ');
                texts.aliasesText = table.keepText(std::move(joined));
            }
        }
        if (!headTaken) {
            table.headLines.append(text.substr(keptFrom, lineStart - keptFrom));
            keptFrom = lineStart;
        }
        texts.lines = text.substr(keptFrom, pos - keptFrom);
        texts.lineSize = pos - lineStart;
        texts.disabled = disabled;
        // A block list gives most of its lines one address: it was read the line before.
        if (texts.address != lastReadable) {
            texts.notRead = !resolverReads(texts.address);
            if (!texts.notRead)
                lastReadable = texts.address;
        }
        HostEntry* entry = table.emplaceBack(texts);
        if (lookup && addressIsAName(texts.address))
            entry->takeLookedUpAddress(lookup(std::string(texts.hostName)));
        headTaken = true;
        keptFrom = pos;
        read.push_back(entry);
    }
    (headTaken ? table.tailLines : table.headLines).append(text.substr(keptFrom));
    return read;
}

HostsSnapshot HostsSnapshot::of(const HostTable& table) {
    HostsSnapshot snapshot{table.headLines, table.tailLines, {}, table.crLfLineEnds};
    snapshot.entries.reserve(table.size());
    for (const auto& entry : table)
        snapshot.entries.push_back(entry.get());
    return snapshot;
}

namespace {

// Puts lines one after the other. A last line without a line feed is written back without
// one; only when something follows it does it get the file's line end.
class LineJoiner {
public:
    explicit LineJoiner(std::string_view lineEnd)
        : m_lineEnd(lineEnd) {}
    std::string_view lineEnd() const { return m_lineEnd; }

    // Ends the line before when it was left open.
    template <typename Out> void startLine(Out& out) {
        if (m_open) {
            out.append(m_lineEnd);
            m_open = false;
        }
    }
    // Whole lines as they were read, the last perhaps without its line feed.
    template <typename Out> void putLines(Out& out, std::string_view lines) {
        if (lines.empty())
            return;
        startLine(out);
        out.append(lines);
        m_open = lines.back() != '\n';
    }
    // The line just put has no line end yet.
    void leaveOpen() { m_open = true; }

private:
    std::string_view m_lineEnd;
    bool m_open = false;
};

// Whether an entry's fields are still those of the line it was read from.
bool lineHolds(std::string_view line, bool readDisabled, std::string_view address,
               std::string_view hostName, std::string_view aliasesText, std::string_view comments) {
    // The reader took the line apart without its line end.
    const bool hasFeed = line.ends_with('\n');
    if (hasFeed) {
        line.remove_suffix(1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    }
    std::string scratch;
    const auto parsed = readDisabled ? parseDisabledHostsLine(line)
                                     : parseHostsLine(resolverLineText(line, hasFeed, scratch));
    if (!parsed || parsed->address != address || parsed->hostName != hostName ||
        parsed->comments != comments)
        return false;
    for (std::string_view alias : parsed->aliases) {
        if (!aliasesText.starts_with(alias) || aliasesText.size() == alias.size() ||
            aliasesText[alias.size()] != ' ')
            return false;
        aliasesText.remove_prefix(alias.size() + 1);
    }
    return aliasesText.empty();
}

// Puts the lines that `entry` is written as: its kept lines, and its own line unless it is
// removed. A line as read is written back as it was, behind "# " when the entry was switched
// off since, without its comment sign when it was switched on; a changed or new entry is
// written in the plain form.
template <typename Out> void putEntry(Out& out, LineJoiner& lines, const HostEntry& entry) {
    if (entry.removed()) {
        lines.putLines(out, entry.keptLines());
        return;
    }
    const bool disabled = entry.disabled();
    const bool readDisabled = entry.readDisabled();
    const std::string_view line = entry.line();
    // Nearly every entry of a large file: no field was set since it was read.
    if (!line.empty() && disabled == readDisabled && !entry.fieldsChanged()) {
        lines.putLines(out, entry.keptLinesAndLine());
        return;
    }
    lines.putLines(out, entry.keptLines());
    entry.withTexts([&](std::string_view hostName, std::string_view address,
                        std::string_view comments, std::string_view aliasesText, std::string_view) {
        // Fields set back to the values read (an undo) give back the line as it was.
        if (!line.empty() &&
            (!entry.fieldsChanged() ||
             lineHolds(line, readDisabled, address, hostName, aliasesText, comments))) {
            if (disabled == readDisabled) {
                lines.putLines(out, line);
            } else if (disabled) {
                // Without the blanks before the address, so that it reads back as an entry
                // switched off.
                lines.startLine(out);
                out.append("# ");
                const std::size_t start = line.find_first_not_of(" \t\v\f\r");
                lines.putLines(out, line.substr(std::min(start, line.size())));
            } else {
                lines.putLines(out, line.substr(line.find_first_not_of(" \t", 1)));
            }
            return;
        }
        if (address.empty())
            return;
        lines.startLine(out);
        if (disabled)
            out.append("# ");
        // The file's last line, read without a line feed, stays without one unless something
        // follows it.
        const bool lastLine = !line.empty() && line.back() != '\n';
        putHostsLine(out, address, hostName, aliasesText, comments,
                     lastLine ? std::string_view() : lines.lineEnd());
        if (lastLine)
            lines.leaveOpen();
    });
}

// Hands each text on to the writer as a piece of its own, without copying it.
struct PieceOut {
    const std::function<bool(std::string_view)>& piece;
    bool ok = true;
    void append(std::string_view text) {
        if (ok && !text.empty())
            ok = piece(text);
    }
};

} // namespace

FileText HostsSnapshot::text() const {
    const std::string_view lineEnd = crLfLineEnds ? "\r\n" : "\n";
    return {[this, lineEnd](const std::function<bool(std::string_view)>& piece) {
                // One buffer of a few pages, filled and handed on again and again: formatting
                // a large file costs no fresh memory beyond it.
                constexpr std::size_t kPiece = std::size_t(64) << 10;
                thread_local std::string out;
                out.clear();
                out.reserve(kPiece + 4096);
                StringOut buffer{out};
                PieceOut direct{piece};
                LineJoiner lines(lineEnd);
                lines.putLines(direct, headLines);
                if (!direct.ok)
                    return false;
                for (const HostEntry* entry : entries) {
                    putEntry(buffer, lines, *entry);
                    if (out.size() >= kPiece) {
                        if (!piece(out))
                            return false;
                        out.clear();
                    }
                }
                direct.append(out);
                lines.putLines(direct, tailLines);
                return direct.ok;
            },
            [this, lineEnd] {
                CountOut count;
                LineJoiner lines(lineEnd);
                lines.putLines(count, headLines);
                for (const HostEntry* entry : entries)
                    putEntry(count, lines, *entry);
                lines.putLines(count, tailLines);
                return count.size;
            }};
}

std::string HostsFile::formatTable(const HostTable& table) {
    const HostsSnapshot snapshot = HostsSnapshot::of(table);
    const FileText text = snapshot.text();
    std::string out;
    out.reserve(text.size());
    text.produce([&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

Result HostsFile::writeBackup(const std::string& text, std::optional<FileAttributes> attributes) {
    // No more readable than the file it keeps, also over a backup of an earlier start.
    ReplaceOptions options;
    options.newFile = attributes;
    options.replaceAttributes = true;
    if (auto written = replaceFile(backupPath(), text, options); !written.ok)
        return written;
    // An in-place write reads it again before it relies on it (readyForInPlace).
    m_backupHash = ContentHash::of(text);
    return Result::success();
}

Result HostsFile::makeBackup(const fs::path& current) {
    // From the text this start read, so that a backup that failed at first and succeeds at a
    // later write still holds the file as it was found, not as an earlier write left it.
    if (m_original) {
        auto made = writeBackup(*m_original, m_originalAttributes);
        if (made.ok) {
            m_backupTaken = true;
            m_original.reset();
        }
        return made;
    }
    Result failure;
    FileAttributes attributes;
    bool missing = false;
    // The text and attributes from the descriptor that was checked, never a second look by name.
    const auto text = readTargetFile(current, &failure, &attributes, &missing);
    if (missing)
        return Result::success(); // nothing to keep
    if (!text)
        return failure;
    auto made = writeBackup(*text, attributes);
    m_backupTaken = made.ok;
    return made;
}

Result HostsFile::readyForInPlace(const fs::path& current) {
    const std::string lead = "not writing " + current.string() + " in place without a backup: ";
    // A file this user may not write at all: that is the reason to give, not what the backup
    // lacks.
    if (::access(current.c_str(), W_OK) != 0 && errno != ENOENT)
        return Result::fromErrno(errno, "write", current);
    if (!m_backupTaken) {
        if (auto made = makeBackup(current); !made.ok)
            return made.within(lead);
        if (!m_backupTaken)
            return Result::success(); // no file yet: nothing to lose
    }
    // Still there, as written.
    Result failure;
    const auto back = hashFileAt(backupPath(), &failure);
    if (!back)
        return failure.within(lead);
    if (*back != m_backupHash)
        return Result::failure(lead + backupPath().string() + " has changed since it was written");
    return Result::success();
}

HostsWriteResult HostsFile::writeHostsFile(const HostTable& table, const MirrorList& mirrors) {
    return writeHostsFile(HostsSnapshot::of(table), mirrors);
}

HostsWriteResult HostsFile::writeHostsFile(const HostsSnapshot& snapshot,
                                           const MirrorList& mirrors) {
    HostsWriteResult result;
    if (!m_etcDir)
        return result;
    const FileText text = snapshot.text();
    const fs::path current = *path();
    // Held through the mirrors too, so that they end up as the last writer left the file.
    const LockHold held = holdLock();
    if (!held.ok()) {
        result.hosts = held.result();
        return result;
    }
    if (m_replacer) {
        Replaced replaced = replaceThroughReplacer(text);
        result.hosts = std::move(replaced.result);
        result.cacheFlush = std::move(replaced.cacheFlush);
    } else
        // One copy of the file as this start found it, before the first write. Another
        // program's change since the last read or write (the user edited the file while the
        // window was open, a tool added its lines) would be lost without a word: it stays.
        result.hosts = replaceHostsText(text, true, m_known);
    m_lastWriteRefused = result.hosts.kind == Result::Kind::ChangedOnDisk;
    if (m_lastWriteRefused)
        result.hosts = refusedAsChanged();
    if (!result.hosts.ok)
        return result; // the mirrors are copies of what was written: nothing was
    if (mirrors.empty())
        return result;
    // The mirrors get the table's text once more rather than a read of the file, which another
    // program may have changed by now. A new mirror is no more readable than the file.
    ReplaceOptions mirrorOptions;
    mirrorOptions.keepSameText = true;
    if (struct stat st{}; ::stat(current.c_str(), &st) == 0)
        mirrorOptions.newFile = FileAttributes{st.st_mode & 0777, st.st_uid, st.st_gid};
    for (const auto& mirror : mirrors) {
        std::error_code ec;
        const fs::path target =
            fs::is_directory(mirror, ec) ? fs::path(mirror) / "hosts" : fs::path(mirror);
        if (auto copied = replaceFile(target, text, mirrorOptions); !copied.ok)
            result.mirrorErrors.push_back(std::move(copied));
    }
    return result;
}

bool HostsFile::isKnownText(const FileText& text) const {
    if (!m_known || !m_known->exists)
        return false;
    TextHasher hasher;
    hasher.hashing(text).produce([](std::string_view) { return true; });
    return hasher.result() == *m_known;
}

HostsFile::Replaced HostsFile::replaceThroughReplacer(const FileText& text) {
    // The replacer compares the file with m_known itself, under its lock. Comparing here first
    // spares the user a password for a write that would be refused, or that changes nothing.
    if (changedOnDisk())
        return refusedAsChanged();
    TextHasher hasher;
    if (m_known && m_known->exists) {
        hasher.hashing(text).produce([](std::string_view) { return true; });
        if (hasher.result() == *m_known)
            return {Result::success(), CacheFlushReport{}}; // nothing written: nothing to flush
    }
    finishBackup();
    Replaced written = m_replacer(hasher.hashing(text), !m_replacerWrote, m_known);
    if (written.result.ok) {
        m_replacerWrote = true;
        m_known = hasher.result();
    }
    return written;
}

Result HostsFile::replaceHostsText(const FileText& text, bool takeBackup,
                                   const std::optional<ContentHash>& basedOn) {
    if (!m_etcDir)
        return Result::success();
    const LockHold held = holdLock();
    if (!held.ok())
        return held.result();
    finishBackup();
    if (const auto left = finishInterruptedWrite(); left.found && !left.result.ok)
        return left.result;
    const fs::path current = *path();
    if (!m_backupTaken) {
        if (!takeBackup) {
            adoptBackupOnDisk();
        } else if (auto made = makeBackup(current); !made.ok) {
            // Without it, the file as this start found it would be gone with this write.
            return made.within("not writing " + current.string() +
                               ": its backup could not be made: ");
        }
    }
    TextHasher hasher;
    ReplaceOptions options;
    options.keepSameText = true;
    // The new text goes to the journal before the file's first byte is overwritten.
    bool journaled = false;
    bool touched = false;
    options.beforeInPlace = [&] {
        if (auto ready = readyForInPlace(current); !ready.ok)
            return ready;
        if (auto kept = writeJournal(journalPath(), text, journalAttributes(current)); !kept.ok)
            return kept.within("not writing " + current.string() + " in place without a journal: ");
        journaled = true;
        return Result::success();
    };
    // The file that the rename is about to replace, as it was compared: a program that takes no
    // lock may have opened it just before and write into it just after the rename.
    int replaced = -1;
    std::optional<ContentHash> compared;
    options.beforeReplace = [&](int newFile) {
        // The new file is locked before it takes the old one's place, so that a holder of
        // the lock keeps the file locked after the rename; first, so that nothing but the
        // rename itself comes after the comparison.
        if (m_lockHeld) {
            if (auto locked = m_lock.prepareMove(newFile); !locked.ok)
                return locked;
        }
        if (basedOn) {
            // Non-blocking: a pipe put where there was no file must not stall the write.
            replaced = ::open(current.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            Result failure;
            const auto now = hashFileAt(current, &failure);
            if (!now)
                return failure;
            // Gone: writing it again loses nothing.
            if (now->exists && *now != *basedOn)
                return refusedAsChanged();
            compared = now;
            if (m_afterComparison)
                m_afterComparison();
        }
        touched = journaled;
        return Result::success();
    };
    Result written = replaceFile(current, hasher.hashing(text), options);
    m_lock.finishMove(written.ok);
    if (journaled)
        written = settleJournal(std::move(written), touched);
    if (replaced >= 0) {
        // A write that reached the old file after the comparison would be lost with it: its
        // text goes back in the file's place, and the change is refused as one made over
        // another program's, so that the caller makes it again on that program's text.
        if (written.ok && compared && compared->exists) {
            std::string theirs;
            struct stat st {};
            struct stat now {};
            // Not after a write in place: that file is the one written.
            const bool renamed = ::stat(current.c_str(), &now) == 0 &&
                                 ::fstat(replaced, &st) == 0 &&
                                 (now.st_ino != st.st_ino || now.st_dev != st.st_dev);
            if (renamed && S_ISREG(st.st_mode)) {
                theirs.resize(static_cast<std::size_t>(st.st_size));
                theirs.resize(
                    std::max<ssize_t>(0, ::pread(replaced, theirs.data(), theirs.size(), 0)));
            }
            if (renamed && ContentHash::of(theirs) != *compared) {
                ReplaceOptions back;
                back.beforeReplace = [&](int newFile) {
                    return m_lockHeld ? m_lock.prepareMove(newFile) : Result::success();
                };
                const Result restored = replaceFile(current, theirs, back);
                m_lock.finishMove(restored.ok);
                if (restored.ok)
                    written = refusedAsChanged();
            }
        }
        ::close(replaced);
    }
    // What was just written (or found there already) is what the next write compares with.
    if (written.ok)
        m_known = hasher.result();
    return written;
}

std::optional<ContentHash> HostsFile::onDisk() const {
    if (!m_etcDir)
        return std::nullopt;
    return hashFileAt(*path());
}

Result HostsFile::refusedAsChanged() const {
    return Result::changedOnDisk(path().value_or(fs::path()));
}

HostsFile::LockHold::LockHold(LockHold&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
    , m_result(std::move(other.m_result)) {}

HostsFile::LockHold& HostsFile::LockHold::operator=(LockHold&& other) noexcept {
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_result = std::move(other.m_result);
    }
    return *this;
}

void HostsFile::LockHold::release() {
    if (!m_owner)
        return;
    m_owner->m_lock.release();
    m_owner->m_lockHeld = false;
    m_owner = nullptr;
}

HostsFile::LockHold HostsFile::holdLock() {
    if (!m_etcDir || m_replacer || m_lockHeld)
        return {};
    if (auto taken = m_lock.take(*path(), m_lockWait); !taken.ok)
        return {nullptr, std::move(taken)};
    m_lockHeld = true;
    return {this, Result::success()};
}

bool HostsFile::changedOnDisk() const {
    if (!m_known)
        return false;
    const auto now = onDisk();
    // Gone: writing it again loses nothing.
    return now && now->exists && *now != *m_known;
}

void HostsFile::acceptDiskContent() {
    m_known = onDisk();
    m_lastWriteRefused = false;
}

void HostsFile::adoptBackupOnDisk() {
    const auto back = hashFileAt(backupPath());
    if (!back || !back->exists)
        return;
    m_backupTaken = true;
    m_original.reset();
    m_backupHash = *back;
}

void HostsFile::setReplacer(Replacer replacer, Finisher finisher) {
    m_replacer = std::move(replacer);
    m_finisher = std::move(finisher);
}

std::vector<fs::path> HostsFile::writtenFiles() const {
    if (!m_etcDir)
        return {};
    return {*path(), backupPath(), journalPath()};
}

Result HostsFile::mayWrite() const {
    const auto file = path();
    if (!file || m_replacer)
        return Result::success();
    std::error_code ec;
    // Without a file, creating it needs the directory; with one, writing it in place is the
    // least the writer needs.
    const fs::path target = fs::exists(*file, ec) ? *file : file->parent_path();
    if (::access(target.c_str(), W_OK) == 0)
        return Result::success();
    return Result::fromErrno(errno, "write", *file);
}

Result HostsFile::copyHostsFileTo(const fs::path& target) {
    // Without ETC the copy is of "hosts" in the current directory.
    const fs::path current = path().value_or(fs::path("hosts"));
    std::error_code ec;
    const fs::path to = fs::is_directory(target, ec) ? target / "hosts" : target;
    return copyFileTo(current, to);
}
