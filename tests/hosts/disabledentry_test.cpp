// Entries switched off: a line that comments an entry out reads as an entry that is off, is
// written back byte for byte while it stays as read, and switching goes through the writer.
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"

#include <gtest/gtest.h>

namespace {

struct DisabledCase {
    const char* line;
    bool entry; // read as an entry switched off
    const char* address = "";
    const char* hostName = "";
    const char* aliasesText = "";
    const char* comments = "";
};

class DisabledLineRule : public testing::TestWithParam<DisabledCase> {};

TEST_P(DisabledLineRule, TellsAnEntrySwitchedOffFromAComment) {
    const auto& c = GetParam();
    HostTable table;
    const auto read = HostsFile::parseInto(table, c.line, nullptr);
    ASSERT_EQ(read.size(), c.entry ? 1u : 0u) << '"' << c.line << '"';
    if (c.entry) {
        EXPECT_TRUE(read[0]->disabled());
        const auto t = read[0]->texts();
        EXPECT_EQ(t.address, c.address);
        EXPECT_EQ(t.hostName, c.hostName);
        EXPECT_EQ(t.aliasesText, c.aliasesText);
        EXPECT_EQ(t.comments, c.comments);
    } else {
        std::string kept = c.line;
        if (!kept.ends_with('\n'))
            kept += '\n';
        EXPECT_EQ(table.headLines, kept) << "a comment stays a kept line";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisabledLineRule,
    testing::Values(
        DisabledCase{"#127.0.0.1 a\n", true, "127.0.0.1", "a"},
        DisabledCase{"# 127.0.0.1 a\n", true, "127.0.0.1", "a"},
        DisabledCase{"#\t192.0.2.1 a b # note\r\n", true, "192.0.2.1", "a", "b ", " note"},
        DisabledCase{"# ::1 localhost ip6-localhost", true, "::1", "localhost", "ip6-localhost "},
        DisabledCase{"#\t::1 a\vb\fc\n", true, "::1", "a", "b c "},
        DisabledCase{"# 0.0.0.0 ads.test#why\n", true, "0.0.0.0", "ads.test", "", "why"},
        DisabledCase{"# 255.255.255.255 broadcasthost\n", true, "255.255.255.255", "broadcasthost"},
        // Comments that are no entry: prose, numbers that are no address of the dotted form,
        // an address alone, a second comment sign, an indented comment.
        DisabledCase{"# a comment\n", false}, DisabledCase{"# 2 things to do\n", false},
        DisabledCase{"# 10.1 short.test\n", false}, DisabledCase{"# 10.0.0.256 big.test\n", false},
        DisabledCase{"# 010.0.0.1.5 five.test\n", false},
        DisabledCase{"# 0x7f.0.0.1 hex.test\n", false}, DisabledCase{"# 192.0.2.1\n", false},
        DisabledCase{"# 192.0.2.1 \n", false}, DisabledCase{"# 192.0.2.1 #a\n", false},
        DisabledCase{"## 192.0.2.1 a\n", false}, DisabledCase{"  # 192.0.2.1 a\n", false},
        DisabledCase{"#\n", false}, DisabledCase{"# ::g a\n", false},
        // Indented further after the comment sign: an example in the file's own prose, which
        // switching on would make the machine resolve.
        DisabledCase{"#      102.54.94.97     rhino.acme.test          # source server\n", false},
        DisabledCase{"#  \t ::1 localhost ip6-localhost\n", false},
        // Addresses the resolver would not read once switched on.
        DisabledCase{"#fe80::1%lo0 link.test\n", false},
        DisabledCase{"# 127.1 short.test\n", false},
        DisabledCase{"# 010.0.0.1 octal.test\n", false}, DisabledCase{"# [::1] b.test\n", false}));

// A file read and saved without a change is the same file, switched-off lines included.
TEST(DisabledEntries, AreWrittenBackByteForByte) {
    const std::string text = "# head\n"
                             "#127.0.0.1 a\n"
                             "# 127.0.0.1 a\n"
                             "192.0.2.1     on          #\n"
                             "#\t127.0.0.1 a b # note\n"
                             "# just words\n"
                             "# ::1   six\t\tsix-b  \r\n"
                             "# tail\n"
                             "#203.0.113.9 last.test";
    HostTable table;
    const auto read = HostsFile::parseInto(table, text, nullptr);
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(table.headLines, "# head\n");
    EXPECT_EQ(read[3]->keptLines(), "");
    EXPECT_EQ(read[4]->keptLines(), "# just words\n");
    EXPECT_EQ(read[4]->line(), "# ::1   six\t\tsix-b  \r\n");
    EXPECT_TRUE(read[4]->readDisabled());
    EXPECT_EQ(table.tailLines, "");
    const std::string written = HostsFile::formatTable(table);
    EXPECT_EQ(written, text);

    HostTable again;
    HostsFile::parseInto(again, written, nullptr);
    EXPECT_EQ(HostsFile::formatTable(again), written);
}

// A last line without a line feed gets none; its carriage return is a blank to the resolver.
TEST(DisabledEntries, ALastLineEndingInACarriageReturnIsWrittenBackAsItWas) {
    HostTable table;
    HostsFile::parseInto(table, "#192.0.2.1 a b\r", nullptr);
    const std::string written = HostsFile::formatTable(table);
    EXPECT_EQ(written, "#192.0.2.1 a b\r");
    HostTable back;
    const auto reread = HostsFile::parseInto(back, written, nullptr);
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread[0]->aliasesText(), "b ");
    EXPECT_EQ(HostsFile::formatTable(back), written);
}

// Switching an entry on takes the comment sign and the blanks after it off its line; switching
// it off puts "# " before its line; switching back (as undo does) gives back the very bytes that
// were read.
TEST(DisabledEntries, SwitchingRewritesTheLineAndSwitchingBackRestoresIt) {
    struct Case {
        const char* read;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {"#127.0.0.1 a\n", "127.0.0.1 a\n", "#127.0.0.1 a\n"},
        {"#\t192.0.2.1 a b # note\r\n", "192.0.2.1 a b # note\r\n", "#\t192.0.2.1 a b # note\r\n"},
        {"192.0.2.7 seven.test x\n", "192.0.2.7 seven.test x\n", "# 192.0.2.7 seven.test x\n"},
        // An indented line is switched off without its indent, so that it reads back as off.
        {"  \t192.0.2.8 eight.test\n", "  \t192.0.2.8 eight.test\n", "# 192.0.2.8 eight.test\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        HostTable table;
        HostEntry* entry = HostsFile::parseInto(table, c.read, nullptr).at(0);
        const bool wasOff = entry->disabled();
        entry->setDisabled(false);
        EXPECT_EQ(HostsFile::formatTable(table), c.on);
        entry->setDisabled(true);
        EXPECT_EQ(HostsFile::formatTable(table), c.off);
        entry->setDisabled(wasOff);
        EXPECT_EQ(HostsFile::formatTable(table), wasOff ? c.off : c.on);

        // What was switched off reads back switched off, with the same fields.
        HostTable back;
        const auto reread = HostsFile::parseInto(back, c.off, nullptr);
        ASSERT_EQ(reread.size(), 1u);
        EXPECT_TRUE(reread[0]->disabled());
        EXPECT_EQ(reread[0]->hostName(), entry->hostName());
        EXPECT_EQ(reread[0]->aliasesText(), entry->aliasesText());
    }
}

TEST(DisabledEntries, AnEditedLineIsWrittenInTheWritersFormUntilItIsAsReadAgain) {
    HostTable table;
    HostEntry* entry =
        HostsFile::parseInto(table, "# keep\n#\t192.0.2.1 a b # note\n", nullptr).at(0);
    entry->setAliasesText("b c");
    EXPECT_EQ(HostsFile::formatTable(table), "# keep\n# 192.0.2.1\ta b c # note\n");
    entry->setAliasesText("b");
    EXPECT_EQ(HostsFile::formatTable(table), "# keep\n#\t192.0.2.1 a b # note\n");
    entry->setRemoved(true);
    EXPECT_EQ(HostsFile::formatTable(table), "# keep\n");
}

TEST(DisabledEntries, AreNoExistingHost) {
    HostTable table;
    HostsFile::parseInto(table, "#192.0.2.1 Off.test\n192.0.2.2 on.test\n", nullptr);
    EXPECT_FALSE(table.hostExists("off.test"));
    EXPECT_TRUE(table.hostExists("ON.test"));
    table.at(0)->setDisabled(false);
    table.at(1)->setDisabled(true);
    EXPECT_TRUE(table.hostExists("off.test"));
    EXPECT_FALSE(table.hostExists("on.test"));
}

} // namespace
