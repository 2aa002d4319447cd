// One change to the table is one line of the written file: people keep /etc under version
// control, and a save that rewrites every line (or turns CR LF into LF here and there) hides
// the change. Undoing the change gives back the file byte for byte.
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"

#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// One input text and the entry to change in it. The test finds `target` by its exact host name and
// not by an alias, so the Debian case names debian.example, not debian. `name` becomes part of the
// generated test name, so it may hold only letters, digits and underscores.
struct FileCase {
    const char* name;
    std::string text;
    const char* target; // the host name of the entry the change is made to
};

// Expects text whose line ends are bare '\n': each gets a '\r' put before it, so a "\r\n" already
// there would come out as "\r\r\n".
std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Must stay above kFiles: objects in one source file are initialized in order of definition, and
// kFiles copies this string and passes it to withCrLf.
const std::string kDebian = "127.0.0.1\tlocalhost\n"
                            "127.0.1.1\tdebian.example\tdebian\n"
                            "\n"
                            "# The following lines are desirable for IPv6 capable hosts\n"
                            "::1     localhost ip6-localhost ip6-loopback\n"
                            "ff02::1 ip6-allnodes\n"
                            "ff02::2 ip6-allrouters\n";

// Numbers its names from ad0 to ad(entries - 1), and each tenth line also ends in a comment. The
// target ad1500 is one of those (1500 % 10 == 0), so changes there also have to cope with a
// trailing comment.
std::string blockList(int entries) {
    std::string text = "# Title: a block list\n# Expires: 4 days\n#\n"
                       "127.0.0.1 localhost\n::1 localhost\n\n# Start of entries\n";
    for (int i = 0; i < entries; ++i)
        text +=
            "0.0.0.0 ad" + std::to_string(i) + ".example" + (i % 10 == 0 ? " # tracker\n" : "\n");
    return text + "\n# End of entries\n# " + std::to_string(entries) + " names\n";
}

// Lines as the system's resolver reads them, and lines it does not read, around the target: an
// indented entry, blanks of every kind, a NUL byte, a carriage return inside a line, bytes that
// are not UTF-8, a line of 70,000 bytes, and first fields it refuses.
std::string resolverOddities() {
    using namespace std::string_literals;
    // Counting from 10000 keeps every number at five digits, so each alias adds 21 bytes: 7 + 3950
    // * 21 = 82,957 bytes before the line end.
    std::string longLine = "0.0.0.0";
    for (int i = 0; i < 3950; ++i)
        longLine += " b" + std::to_string(10000 + i) + ".block.example";
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // after it, and the "127" that follows would be read as part of \xBF. The `s` on the NUL line
    // keeps the bytes after \0; a plain literal would be cut off there when appended.
    return "\xEF\xBB\xBF"s + "127.0.0.1 localhost\n" + "  \t10.1.2.3 nas.example files\n" +
           "192.0.2.11\vvtab.example\fff.example\n" + "127.1 short.example\n" +
           "fe80::1%lo0 localhost\n" + "[::1] bracket.example\n" +
           "192.0.2.13 nul.example\0after\n"s + "192.0.2.15 cra.example\rcrb.example\n" +
           "192.0.2.16 bad\xff\xfe.example\n" + "gateway named.example\n" +
           "#      102.54.94.97     rhino.example          # source server\n" + longLine + "\n" +
           "192.0.2.20 last.example # end\n";
}

// The targets are picked for their place as well: nas.example in NoFinalLineFeed is on the last
// line, which has no line end, and b10000.block.example is the first name of the very long line,
// so the change rewrites that line itself.
const FileCase kFiles[] = {
    {"Debian", kDebian, "debian.example"},
    {"DebianCrLf", withCrLf(kDebian), "debian.example"},
    {"NoFinalLineFeed",
     "127.0.0.1\tlocalhost\n192.0.2.10\tprinter.example printer\t# office\n192.0.2.11 nas.example",
     "nas.example"},
    {"NoFinalLineFeedAfterAComment", "127.0.0.1 localhost\n# the last word", "localhost"},
    {"BlockList", blockList(3000), "ad1500.example"},
    {"IndentedAmongOddLines", resolverOddities(), "nas.example"},
    {"LongLineAmongOddLines", resolverOddities(), "b10000.block.example"},
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a parameter, in
// place of a dump of the object.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// What a change does to the file's lines.
enum class Diff { None, AddedAtEnd, Removed, Changed };

// `make` and `undo` run on the same table and entry, with the file written and checked between
// them. `diff` selects which check applies, and `before` holds the entry's texts from ahead of
// `make`, for undos that set a value back.
struct ChangeCase {
    const char* name;
    Diff diff;
    std::function<void(HostTable&, HostEntry&)> make;
    std::function<void(HostTable&, HostEntry&, const HostEntry::Texts& before)> undo;
    // The file as saved with the target switched off is where the change starts.
    bool fromSwitchedOff = false;
};

const ChangeCase kChanges[] = {
    {"Nothing", Diff::None, [](HostTable&, HostEntry&) {},
     [](HostTable&, HostEntry&, const HostEntry::Texts&) {}},
    // A verification that confirms the address sets it and the status anew.
    {"SameAddressVerified", Diff::None,
     [](HostTable&, HostEntry& e) {
         // Setting an equal value must not count as an edit: Diff::None demands the original
         // bytes, including the tabs and blanks of this line.
         e.setAddress(e.address());
         e.setStatusText(StatusText::unresolved);
     },
     [](HostTable&, HostEntry&, const HostEntry::Texts&) {}},
    {"Add", Diff::AddedAtEnd,
     [](HostTable& table, HostEntry&) {
         table.append(std::make_unique<HostEntry>("added.example", "192.0.2.99", "",
                                                  std::vector<std::string>{}));
     },
     [](HostTable& table, HostEntry&, const HostEntry::Texts&) {
         // The new entry is the last one, and it is marked as removed, not taken out of the table.
         // In a file without a final line end, the one added for its sake has to vanish again too.
         table.at(table.size() - 1)->setRemoved(true);
     }},
    {"Remove", Diff::Removed, [](HostTable&, HostEntry& e) { e.setRemoved(true); },
     [](HostTable&, HostEntry& e, const HostEntry::Texts&) { e.setRemoved(false); }},
    // As verification does when the name moved.
    {"Address", Diff::Changed, [](HostTable&, HostEntry& e) { e.setAddress("198.51.100.7"); },
     [](HostTable&, HostEntry& e, const HostEntry::Texts& before) {
         e.setAddress(before.address);
     }},
    {"HostName", Diff::Changed, [](HostTable&, HostEntry& e) { e.setHostName("renamed.example"); },
     [](HostTable&, HostEntry& e, const HostEntry::Texts& before) {
         e.setHostName(before.hostName);
     }},
    {"Alias", Diff::Changed,
     [](HostTable&, HostEntry& e) { e.setAliasesText(e.aliasesText() + "extra"); },
     [](HostTable&, HostEntry& e, const HostEntry::Texts& before) {
         e.setAliasesText(before.aliasesText);
     }},
    {"Comment", Diff::Changed, [](HostTable&, HostEntry& e) { e.setComments(" moved to rack 4"); },
     [](HostTable&, HostEntry& e, const HostEntry::Texts& before) {
         e.setComments(before.comments);
     }},
    {"SwitchOff", Diff::Changed, [](HostTable&, HostEntry& e) { e.setDisabled(true); },
     [](HostTable&, HostEntry& e, const HostEntry::Texts&) { e.setDisabled(false); }},
    {"SwitchOn", Diff::Changed, [](HostTable&, HostEntry& e) { e.setDisabled(false); },
     [](HostTable&, HostEntry& e, const HostEntry::Texts&) { e.setDisabled(true); }, true},
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

// The lines of a text, each with its line end.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        // Without a '\n' left, find() gives npos and the minimum falls back to the last index, so
        // the rest becomes a line: "a\nb" gives "a\n" and "b". The loop condition keeps size() - 1
        // from wrapping around on empty text.
        const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

// "\r\n" is tested first because such a line also ends with '\n'. The views returned point to
// literals, so they outlive `line`.
std::string_view lineEndOf(std::string_view line) {
    if (line.ends_with("\r\n"))
        return "\r\n";
    return line.ends_with('\n') ? "\n" : "";
}

// Gives the first match, or null if there is none; the table still owns the entry.
HostEntry* entryNamed(const HostTable& table, const std::string& name) {
    for (const auto& entry : table)
        if (entry->hostName() == name)
            return entry.get();
    return nullptr;
}

class OneChangeOneLine : public testing::TestWithParam<std::tuple<FileCase, ChangeCase>> {};

TEST_P(OneChangeOneLine, AndUndoingItGivesBackTheFile) {
    const auto& [file, change] = GetParam();
    std::string original = file.text;
    // The switched-off text is written from a table of its own and parsed afresh below, so
    // switching on starts from what the file alone tells.
    if (change.fromSwitchedOff) {
        HostTable table;
        HostsFile::parseInto(table, original, nullptr);
        entryNamed(table, file.target)->setDisabled(true);
        original = HostsFile::formatTable(table);
    }
    HostTable table;
    HostsFile::parseInto(table, original, nullptr);
    // Every later comparison is against `original`, so it has to survive parsing and formatting
    // untouched first.
    ASSERT_EQ(HostsFile::formatTable(table), original) << "saved without a change";
    HostEntry* target = entryNamed(table, file.target);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->disabled(), change.fromSwitchedOff);
    // Copied before the change, line end included, to be compared with whole lines from linesOf
    // afterwards.
    const std::string targetLine(target->line());
    const HostEntry::Texts before = target->texts();

    change.make(table, *target);
    const std::string written = HostsFile::formatTable(table);
    EXPECT_EQ(HostsSnapshot::of(table).text().size(), written.size());
    const auto oldLines = linesOf(original), newLines = linesOf(written);
    // One "\r\n" anywhere makes the added line end in CR LF; the lone '\r' among the odd lines
    // does not count.
    const std::string lineEnd = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    switch (change.diff) {
    case Diff::None:
        EXPECT_EQ(written, original);
        break;
    case Diff::AddedAtEnd:
        // After the last line, which gets a line end only now.
        EXPECT_EQ(written, original + (original.ends_with('\n') ? "" : lineEnd) +
                               "192.0.2.99\tadded.example" + lineEnd);
        break;
    case Diff::Removed: {
        auto expected = oldLines;
        expected.erase(std::find(expected.begin(), expected.end(), targetLine));
        EXPECT_EQ(newLines, expected);
        break;
    }
    case Diff::Changed: {
        // Equal counts are asserted, not just expected, because the loop indexes both lists with
        // the same i.
        ASSERT_EQ(newLines.size(), oldLines.size());
        std::vector<std::size_t> differing;
        for (std::size_t i = 0; i < oldLines.size(); ++i)
            if (newLines[i] != oldLines[i])
                differing.push_back(i);
        ASSERT_EQ(differing.size(), 1u) << written;
        EXPECT_EQ(oldLines[differing[0]], targetLine);
        // Also holds for a target on an unterminated last line: its end is "" before and must
        // still be "" after.
        EXPECT_EQ(lineEndOf(newLines[differing[0]]), lineEndOf(targetLine))
            << newLines[differing[0]];
        break;
    }
    }

    // What was written reads back as the table.
    HostTable back;
    // Removed entries are not written, so they are left out of `kept`; the rest are then paired
    // with the reread ones by position.
    const auto reread = HostsFile::parseInto(back, written, nullptr);
    std::vector<const HostEntry*> kept;
    for (const auto& entry : table)
        if (!entry->removed())
            kept.push_back(entry.get());
    ASSERT_EQ(reread.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto a = kept[i]->texts(), b = reread[i]->texts();
        EXPECT_EQ(b.address, a.address);
        EXPECT_EQ(b.hostName, a.hostName);
        EXPECT_EQ(b.aliasesText, a.aliasesText);
        EXPECT_EQ(b.comments, a.comments);
        EXPECT_EQ(reread[i]->disabled(), kept[i]->disabled()) << a.hostName;
    }

    // Works on the same `target` pointer as the change did, which is possible because removal only
    // marks the entry and leaves it in the table.
    change.undo(table, *target, before);
    EXPECT_EQ(HostsFile::formatTable(table), original) << "undone";
}

// Pairs each file with each change, 7 * 10 = 70 tests, with names such as DebianCrLf_SwitchOn.
INSTANTIATE_TEST_SUITE_P(RealisticFiles, OneChangeOneLine,
                         testing::Combine(testing::ValuesIn(kFiles), testing::ValuesIn(kChanges)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
