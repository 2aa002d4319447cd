#include "hosts/address.h"
#include "hosts/childprocess.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "support/fakeresolver.h"
#include "support/resultprinters.h"
#include "support/tempdir.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

struct LineCase {
    std::string_view line; // with a NUL byte inside, written with the sv suffix
    bool entry;
    const char* address = "";
    const char* hostName = "";
    const char* aliasesText = "";
    const char* comments = "";
};

class HostsLineRule : public testing::TestWithParam<LineCase> {};

TEST_P(HostsLineRule, TakesALineApart) {
    const auto& c = GetParam();
    HostTable table;
    auto read = HostsFile::parseInto(table, std::string(c.line), nullptr);
    ASSERT_EQ(read.size(), c.entry ? 1u : 0u) << '"' << c.line << '"';
    if (!c.entry)
        return;
    const auto t = read[0]->texts();
    EXPECT_EQ(t.address, c.address);
    EXPECT_EQ(t.hostName, c.hostName);
    EXPECT_EQ(t.aliasesText, c.aliasesText);
    EXPECT_EQ(t.comments, c.comments);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostsLineRule,
    testing::Values(LineCase{"10.0.0.1 alpha beta gamma # office\n", true, "10.0.0.1", "alpha",
                             "beta gamma ", " office"},
                    LineCase{"10.0.0.1\talpha\t\tbeta\n", true, "10.0.0.1", "alpha", "beta ", ""},
                    LineCase{"10.0.0.1 alpha\r\n", true, "10.0.0.1", "alpha", "", ""},
                    LineCase{"10.0.0.1 alpha#c\r\n", true, "10.0.0.1", "alpha", "", "c"},
                    LineCase{"10.0.0.1 alpha", true, "10.0.0.1", "alpha", "", ""},
                    // Blanks before the line end make no empty last field.
                    LineCase{"10.0.0.1 alpha \n", true, "10.0.0.1", "alpha", "", ""},
                    LineCase{"10.0.0.1 alpha beta\t\r\n", true, "10.0.0.1", "alpha", "beta ", ""},
                    LineCase{"10.0.0.1 alpha ", true, "10.0.0.1", "alpha", "", ""},
                    // Blanks before the address, and every blank of the resolver between the
                    // fields: space, tab, \v, \f and a carriage return inside the line.
                    LineCase{" 10.0.0.1 alpha\n", true, "10.0.0.1", "alpha"},
                    LineCase{"\t10.0.0.1 alpha\n", true, "10.0.0.1", "alpha"},
                    LineCase{"\r\v 10.0.0.1 alpha\n", true, "10.0.0.1", "alpha"},
                    LineCase{"10.0.0.1\valpha\fbeta\rgamma\n", true, "10.0.0.1", "alpha",
                             "beta gamma "},
                    // A NUL byte ends the line; a comment sign inside a field ends it too.
                    LineCase{"10.0.0.1 alpha\0beta # c\n"sv, true, "10.0.0.1", "alpha"},
                    LineCase{"10.0.0.1 al#pha beta\n", true, "10.0.0.1", "al", "", "pha beta"},
                    // Lines that are no entry.
                    LineCase{"# only a comment\n", false}, LineCase{"\n", false},
                    LineCase{"  # indented comment\n", false},
                    LineCase{"10.0.0.1\0 alpha\n"sv, false},
                    LineCase{"\0 10.0.0.1 alpha\n"sv, false}, LineCase{"10.0.0.1\n", false},
                    LineCase{"10.0.0.1 #alpha\n", false}, LineCase{"10.0.0.1 \n", false},
                    LineCase{"10.0.0.1 \r\n", false}, LineCase{"10.0.0.1\t", false}));

// A new or changed entry: address, tab, host name, the aliases one space apart, the comment
// behind " # " when it has more than blanks; nothing trails.
struct PlainLineCase {
    const char* comments;
    std::vector<std::string> aliases;
    const char* line;
};

class PlainLine : public testing::TestWithParam<PlainLineCase> {};

TEST_P(PlainLine, IsWrittenForANewEntryAndReadsBack) {
    const auto& c = GetParam();
    HostTable table;
    table.append(std::make_unique<HostEntry>("alpha", "10.0.0.1", c.comments, c.aliases));
    const std::string written = HostsFile::formatTable(table);
    EXPECT_EQ(written, c.line);
    HostTable back;
    HostsFile::parseInto(back, written, nullptr);
    EXPECT_EQ(HostsFile::formatTable(back), written);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlainLine,
    testing::Values(PlainLineCase{"", {}, "10.0.0.1\talpha\n"},
                    PlainLineCase{
                        " office", {"beta", "gamma"}, "10.0.0.1\talpha beta gamma # office\n"},
                    PlainLineCase{"office", {}, "10.0.0.1\talpha # office\n"},
                    // The blanks a comment read from "#  two" starts with stay; those at its
                    // end go, and a comment of blanks only is none.
                    PlainLineCase{"  two \t", {}, "10.0.0.1\talpha #  two\n"},
                    PlainLineCase{" \t ", {"beta"}, "10.0.0.1\talpha beta\n"},
                    PlainLineCase{"", {"", "beta", ""}, "10.0.0.1\talpha beta\n"}));

TEST(HostsFormat, KeepsLinesThatAreNoEntriesWithTheEntryThatFollows) {
    const std::string text = "# head comment\n"
                             "\n"
                             "127.0.0.1 localhost\n"
                             "# about beta\n"
                             "   # indented note\n"
                             "192.0.2.2 beta\n"
                             "192.0.2.3 gamma\n"
                             "# tail\n";
    HostTable table;
    auto read = HostsFile::parseInto(table, text, nullptr);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(table.headLines, "# head comment\n\n");
    EXPECT_EQ(read[1]->keptLines(), "# about beta\n   # indented note\n");
    EXPECT_EQ(table.tailLines, "# tail\n");

    // Sorting moves kept lines with their entry; head and tail stay put.
    table.sort([](const HostEntry& a, const HostEntry& b) { return a.hostName() > b.hostName(); });
    table.at(2)->setRemoved(true); // beta
    EXPECT_EQ(HostsFile::formatTable(table), "# head comment\n"
                                             "\n"
                                             "127.0.0.1 localhost\n"
                                             "192.0.2.3 gamma\n"
                                             "# about beta\n"
                                             "   # indented note\n"
                                             "# tail\n");
}

TEST(HostsFormat, AFileOfOnlyCommentsIsWrittenBackUnchanged) {
    const std::string text = "# one\n\n   # two\r\n#three";
    HostTable table;
    EXPECT_TRUE(HostsFile::parseInto(table, text, nullptr).empty());
    EXPECT_EQ(HostsFile::formatTable(table), text);
}

// A file read and written back without a change is the same file, byte for byte, and so is a
// file written by the program read and written back: each save of an unchanged table must
// leave the file as it was, or every save would take a little more of it.
struct RoundTripCase {
    const char* name;
    std::string text;
    std::size_t entries;
    // What the first save writes: the text itself unless the entries are not in the written
    // format already.
    std::optional<std::string> written = std::nullopt;
};

class HostsRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(HostsRoundTrip, AFileSavedUnchangedStaysByteForByteTheSame) {
    const auto& c = GetParam();
    HostTable first;
    const auto read = HostsFile::parseInto(first, c.text, nullptr);
    const std::string written = HostsFile::formatTable(first);
    EXPECT_EQ(read.size(), c.entries);
    EXPECT_EQ(written, c.written.value_or(c.text));

    HostTable second;
    const auto reread = HostsFile::parseInto(second, written, nullptr);
    ASSERT_EQ(reread.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto a = read[i]->texts(), b = reread[i]->texts();
        EXPECT_EQ(a.address, b.address);
        EXPECT_EQ(a.hostName, b.hostName);
        EXPECT_EQ(a.aliasesText, b.aliasesText);
        EXPECT_EQ(a.comments, b.comments);
    }
    EXPECT_EQ(HostsFile::formatTable(second), written);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, HostsRoundTrip,
    testing::Values(RoundTripCase{"AddressAndBlankAtALineEnd",
                                  "192.0.2.1     a          #\n10.0.0.1 \n10.0.0.2\t \n"
                                  "192.0.2.2     b          #\n",
                                  2},
                    RoundTripCase{"AddressAndBlankAsTheLastLineWithoutLineFeed",
                                  "192.0.2.1     a          #\n10.0.0.1 ", 1},
                    RoundTripCase{"EmptyTrailingAlias",
                                  "192.0.2.1 a \n192.0.2.2 b c \n192.0.2.3 d e\t\n", 3},
                    RoundTripCase{"LinesThatAreNoEntryEndingInCarriageReturns",
                                  "# head\r\r\n192.0.2.1     a          #\n# two\r\r\r\n\r\n"
                                  "192.0.2.2     b          #\n# tail\r\n\r\r\n",
                                  2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostsFormat, KeepsAnOverlongLineWholeInsteadOfCuttingIt) {
    // Cut into 2,046-character pieces, the tail of this line would pass for an entry.
    const std::string longLine = "#" + std::string(2044, 'x') + " 192.0.2.9 sneaky.test";
    HostTable table;
    auto read = HostsFile::parseInto(table, longLine + "\n192.0.2.1 a\n", nullptr);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->hostName(), "a");
    EXPECT_EQ(HostsFile::formatTable(table), longLine + "\n192.0.2.1 a\n");

    // Exactly at the limit (2,045 characters and the line feed) the line is still one read.
    const std::string fits = "192.0.2.1 fits " + std::string(2045 - 15, 'y');
    HostTable t2;
    ASSERT_EQ(HostsFile::parseInto(t2, fits + "\n", nullptr).size(), 1u);
}

TEST(HostsFormat, LinesWithoutAddressAreKeptButNotWritten) {
    HostTable table;
    HostsFile::parseInto(table, "# c\n192.0.2.1 a\n", nullptr);
    table.at(0)->setAddress("");
    EXPECT_EQ(HostsFile::formatTable(table), "# c\n");
}

TEST(HostsFormat, AHostNameWithASpaceReadsBackAsNamePlusAlias) {
    HostTable table;
    table.append(
        std::make_unique<HostEntry>("two words", "192.0.2.1", "", std::vector<std::string>{}));
    HostTable back;
    auto read = HostsFile::parseInto(back, HostsFile::formatTable(table), nullptr);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->hostName(), "two");
    EXPECT_EQ(read[0]->aliasesText(), "words ");
}

TEST(HostsFormat, WrittenEntriesReadBackUnchanged) {
    std::mt19937 random(7);
    auto word = [&](int min) {
        std::string w;
        const int n = min + static_cast<int>(random() % 12);
        for (int i = 0; i < n; ++i)
            w.push_back("abcdefghijklmnopqrstuvwxyz0123456789-."[random() % 38]);
        return w;
    };
    HostTable table;
    for (int i = 0; i < 500; ++i) {
        std::vector<std::string> aliases;
        for (unsigned k = random() % 3; k > 0; --k)
            aliases.push_back(word(1));
        std::string comment = random() % 2 ? "" : " " + word(0) + " # more\t" + word(0);
        table.append(std::make_unique<HostEntry>(word(1), dottedText(random()), comment, aliases));
    }
    const std::string written = HostsFile::formatTable(table);
    HostTable back;
    auto read = HostsFile::parseInto(back, written, nullptr);
    ASSERT_EQ(read.size(), table.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto a = table.at(i)->texts(), b = read[i]->texts();
        EXPECT_EQ(a.address, b.address);
        EXPECT_EQ(a.hostName, b.hostName);
        EXPECT_EQ(a.aliasesText, b.aliasesText);
        // A written line has no blanks at its end.
        EXPECT_EQ(a.comments.substr(0, a.comments.find_last_not_of(" \t") + 1), b.comments);
    }
    EXPECT_EQ(HostsFile::formatTable(back), written);
}

TEST(HostsFormat, SurvivesGarbage) {
    std::mt19937 random(11);
    std::string garbage(5 << 20, '\0');
    for (auto& c : garbage)
        c = static_cast<char>(random());
    garbage += std::string(100 << 10, 'z') + "\n192.0.2.1 after.test\n";
    garbage += std::string("10.0.0.1\0nul.test\n", 18); // a NUL is a byte like any other
    HostTable table;
    auto read = HostsFile::parseInto(table, garbage, nullptr);
    ASSERT_FALSE(read.empty());
    // Whatever was not taken as an entry comes back out.
    const std::string out = HostsFile::formatTable(table);
    EXPECT_NE(out.find(std::string(100 << 10, 'z')), std::string::npos);
}

TEST(HostsFormat, AnIPv6LineStaysIPv6) {
    FakeResolver dns;
    HostTable table;
    const std::string text = "::1 localhost ip6-localhost\nff02::1 ip6-allnodes\n";
    auto read = HostsFile::parseInto(table, text, addressLookupThrough(dns));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(dns.forwardCalls, 0);
    EXPECT_EQ(HostsFile::formatTable(table), text);
}

// The file on disk: reading, writing, mirrors, the backup and safe replacement.
class HostsFileOnDisk : public testing::Test {
protected:
    TempDir dir;
    HostsFile hosts{dir.path()};
    HostTable table;
    MirrorList mirrors;

    std::string hostsText() const { return dir.read("hosts"); }
};

TEST_F(HostsFileOnDisk, ReadsAppendsAndHandsOverTheNewEntries) {
    dir.write("hosts", "192.0.2.1 a\n192.0.2.2 b\n");
    auto read = hosts.readHostsFile(table, nullptr);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], table.at(0));
    EXPECT_EQ(read[1]->hostName(), "b");
}

TEST_F(HostsFileOnDisk, WithoutEtcNoFileIsTouched) {
    dir.write("hosts", "192.0.2.1 a\n");
    HostsFile noEtc(std::nullopt);
    EXPECT_TRUE(noEtc.readHostsFile(table, nullptr).empty());
    table.append(std::make_unique<HostEntry>("x", "192.0.2.9", "", std::vector<std::string>{}));
    EXPECT_TRUE(noEtc.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_EQ(hostsText(), "192.0.2.1 a\n");
}

TEST_F(HostsFileOnDisk, MissingFileGivesAnEmptyTableAndTheWriteCreatesIt) {
    EXPECT_TRUE(hosts.readHostsFile(table, nullptr).empty());
    table.append(std::make_unique<HostEntry>("a", "192.0.2.1", "", std::vector<std::string>{}));
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_EQ(hostsText(), "192.0.2.1\ta\n");
    EXPECT_FALSE(fs::exists(dir / "hosts.hkbak")) << "there was nothing to back up";
}

TEST_F(HostsFileOnDisk, CopiesToEveryMirrorInByteOrder) {
    fs::create_directory(dir / "mirrordir");
    mirrors = {(dir / "z-copy").string(), (dir / "a-copy").string(), (dir / "mirrordir").string(),
               (dir / "no/such/dir/x").string()};
    dir.write("hosts", "192.0.2.1 a\n");
    hosts.readHostsFile(table, nullptr);
    const auto result = hosts.writeHostsFile(table, mirrors);
    ASSERT_TRUE(result.hosts.ok);
    EXPECT_EQ(result.mirrorErrors.size(), 1u) << "the failed mirror is reported, the rest copied";
    for (const char* copy : {"a-copy", "z-copy", "mirrordir/hosts"})
        EXPECT_EQ(dir.read(copy), hostsText()) << copy;
    EXPECT_LE(fs::last_write_time(dir / "a-copy"), fs::last_write_time(dir / "z-copy"));
}

TEST_F(HostsFileOnDisk, KeepsPermissionsAndASymbolicLink) {
    fs::create_directory(dir / "real");
    dir.write("real/hosts", "192.0.2.1 a\n");
    ::chmod((dir / "real/hosts").c_str(), 0640);
    fs::create_symlink("real/hosts", dir / "hosts");
    hosts.readHostsFile(table, nullptr);
    table.at(0)->setHostName("b");
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_TRUE(fs::is_symlink(dir / "hosts"));
    EXPECT_EQ(dir.read("real/hosts"), "192.0.2.1\tb\n");
    EXPECT_EQ(fs::status(dir / "real/hosts").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "real"))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(HostsFileOnDisk, KeepsTheOwnerWhenItCan) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    dir.write("hosts", "192.0.2.1 a\n");
    ASSERT_EQ(::chown((dir / "hosts").c_str(), 1234, 5678), 0);
    hosts.readHostsFile(table, nullptr);
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "hosts").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

TEST_F(HostsFileOnDisk, AWriterKilledMidwayNeverLeavesACutFile) {
    const std::string a(3 << 20, 'a'), b(2 << 20, 'b');
    dir.write("hosts", a);
    for (int round = 0; round < 5; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                replaceFile(dir / "hosts", i % 2 ? a : b);
        }
        ::usleep(20000 + round * 7000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = hostsText();
        EXPECT_TRUE(now == a || now == b) << "size " << now.size();
    }
}

TEST_F(HostsFileOnDisk, BacksUpTheFileAsItWasBeforeTheFirstWriteOnly) {
    dir.write("hosts", "# original\n192.0.2.1 a\n");
    hosts.readHostsFile(table, nullptr);
    table.at(0)->setHostName("b");
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    table.at(0)->setHostName("c");
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_EQ(dir.read("hosts.hkbak"), "# original\n192.0.2.1 a\n");
    EXPECT_NE(hostsText().find("\tc\n"), std::string::npos);
}

// Files as people have them. The backup must be the file, byte for byte, whatever the table
// keeps of it (the table keeps joined alias texts beside the file's text, for instance).
std::string blockList(int lines) {
    std::string text = "# a block list\n127.0.0.1 localhost\n::1 localhost ip6-localhost\n";
    std::mt19937 random(7);
    for (int i = 0; i < lines; ++i) {
        text += "0.0.0.0 ad" + std::to_string(random() % 100000) + ".example";
        text += i % 7 == 0 ? "\ttracker" + std::to_string(i) + ".example  # block\n" : "\n";
    }
    return text;
}

struct BackupCase {
    const char* name;
    std::string text;
};

const std::string kDebianHosts = "127.0.0.1\tlocalhost\n"
                                 "127.0.1.1\tworkstation.example.org\tworkstation\n"
                                 "\n"
                                 "# The following lines are desirable for IPv6 capable hosts\n"
                                 "::1     localhost ip6-localhost ip6-loopback\n"
                                 "ff02::1 ip6-allnodes\n"
                                 "ff02::2 ip6-allrouters\n";

class StartupBackup : public testing::TestWithParam<BackupCase> {};

TEST_P(StartupBackup, IsTheFileByteForByte) {
    const std::string& original = GetParam().text;
    TempDir dir;
    dir.write("hosts", original);
    MirrorList mirrors;
    {
        // The table goes before the backup writer is done with the text it read.
        HostsFile hosts(dir.path());
        {
            HostTable table;
            hosts.readHostsFile(table, nullptr);
        }
        EXPECT_TRUE(hosts.backupTaken());
    }
    ASSERT_EQ(dir.read("hosts.hkbak"), original);

    // A later start that changes the file keeps the backup of that start, taken before its
    // first write.
    HostsFile hosts(dir.path());
    HostTable table;
    hosts.readHostsFile(table, nullptr);
    table.append(
        std::make_unique<HostEntry>("added.test", "192.0.2.1", "", std::vector<std::string>{}));
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_EQ(dir.read("hosts.hkbak"), original);
    EXPECT_NE(dir.read("hosts"), original);
}

INSTANTIATE_TEST_SUITE_P(
    RealisticFiles, StartupBackup,
    testing::Values(BackupCase{"DebianStock", kDebianHosts},
                    BackupCase{"CrLf", "127.0.0.1 localhost\r\n192.0.2.1 a b c\r\n"},
                    BackupCase{"AliasesAtLineEnds", "192.0.2.1 a  b\tc \n192.0.2.2 d e f\n"},
                    BackupCase{"NoFinalLineEnd", "192.0.2.1 a b\n192.0.2.2 c d"},
                    BackupCase{"Empty", ""},
                    BackupCase{"BlockListOf170000Lines", blockList(170000)}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is written in pieces through a reused buffer; what lands on disk must be the one
// text of the table, whatever the pieces' borders, and its announced size must be exact (the
// in-place write reserves that much room before it overwrites anything).
TEST(HostsSnapshot, WritesInPiecesExactlyTheTextOfTheTable) {
    for (const auto& [name, text] :
         {std::pair{"DebianStock", kDebianHosts}, std::pair{"BlockList", blockList(30000)},
          std::pair{"Empty", std::string()}}) {
        SCOPED_TRACE(name);
        HostTable table;
        HostsFile::parseInto(table, text, nullptr);
        if (table.size() > 2) {
            table.at(1)->setRemoved(true);
            table.at(2)->setComments(" changed");
        }
        const std::string whole = HostsFile::formatTable(table);
        const HostsSnapshot snapshot = HostsSnapshot::of(table);
        EXPECT_EQ(snapshot.text().size(), whole.size());
        TempDir dir;
        ASSERT_TRUE(replaceFile(dir / "hosts", snapshot.text()).ok);
        EXPECT_EQ(dir.read("hosts"), whole);
    }
}

// Started as a user who may write neither the file nor its directory (the system's file, an
// ordinary user): the failure names the file, not the backup the in-place write would need.
TEST(HostsFileWriteProblem, AUserWhoMayNotWriteIsToldSo) {
    TempDir dir;
    dir.write("hosts", "192.0.2.1 a\n");
    ::chmod((dir / "hosts").c_str(), 0644);
    ::chmod(dir.path().c_str(), 0755);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        if (::access((dir / "hosts").c_str(), W_OK) == 0)
            ::_exit(4); // this user may write it after all: nothing to show
        bool toldSo = false;
        {
            // Scoped so the backup writer's thread is joined before _exit.
            HostsFile hosts(dir.path());
            HostTable table;
            hosts.readHostsFile(table, nullptr);
            table.at(0)->setHostName("b");
            const auto result = hosts.writeHostsFile(table, {});
            toldSo = !result.hosts.ok && result.hosts.kind == Result::Kind::NotAllowed &&
                     result.hosts.message == "no permission to write " + (dir / "hosts").string();
        }
        ::_exit(toldSo ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "this user may write the file";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("hosts"), "192.0.2.1 a\n");
}

TEST_F(HostsFileOnDisk, NoWriteWithoutTheBackupAndALaterOneHoldsTheFileAsFound) {
    const std::string original = kDebianHosts;
    dir.write("hosts", original);
    fs::create_directory(dir / "hosts.hkbak"); // in the way of the backup
    mirrors = {(dir / "mirror").string()};
    hosts.readHostsFile(table, nullptr);
    EXPECT_FALSE(hosts.backupTaken());
    table.at(0)->setHostName("first-change");
    const auto refused = hosts.writeHostsFile(table, mirrors);
    EXPECT_FALSE(refused.hosts.ok);
    EXPECT_NE(refused.hosts.message.find("its backup could not be made"), std::string::npos)
        << refused.hosts.message;
    EXPECT_EQ(hostsText(), original);
    EXPECT_FALSE(dir.exists("mirror"));
    EXPECT_FALSE(hosts.backupTaken());

    fs::remove(dir / "hosts.hkbak");
    table.at(0)->setHostName("second-change");
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_TRUE(hosts.backupTaken());
    EXPECT_EQ(dir.read("hosts.hkbak"), original);
}

TEST_F(HostsFileOnDisk, AFailedWriteIsReportedWithItsReason) {
    fs::create_directory(dir / "hosts"); // a directory where the file should be
    table.append(std::make_unique<HostEntry>("a", "192.0.2.1", "", std::vector<std::string>{}));
    mirrors = {(dir / "mirror").string()};
    const auto result = hosts.writeHostsFile(table, mirrors);
    EXPECT_FALSE(result.hosts.ok);
    EXPECT_NE(result.hosts.message.find((dir / "hosts").string()), std::string::npos)
        << result.hosts.message;
    EXPECT_FALSE(fs::exists(dir / "mirror")) << "nothing was written, so nothing is mirrored";
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(HostsFileOnDisk, TheBackupAndNewMirrorsAreNoMoreReadableThanTheFile) {
    const mode_t umaskBefore = ::umask(022);
    dir.write("hosts", "192.0.2.1 a\n");
    ::chmod((dir / "hosts").c_str(), 0600);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "hosts").c_str(), 1234, 5678), 0);
    }
    dir.write("hosts.hkbak", "# a backup of an earlier start\n");
    dir.write("old-mirror", "");
    ::chmod((dir / "old-mirror").c_str(), 0604);
    mirrors = {(dir / "new-mirror").string(), (dir / "old-mirror").string()};
    hosts.readHostsFile(table, nullptr);
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    ::umask(umaskBefore);
    EXPECT_EQ(modeOf(dir / "hosts.hkbak"), 0600u);
    EXPECT_EQ(modeOf(dir / "new-mirror"), 0600u);
    EXPECT_EQ(modeOf(dir / "old-mirror"), 0604u) << "an existing mirror keeps its own";
    if (root) {
        for (const char* copy : {"hosts.hkbak", "new-mirror"}) {
            struct stat st {};
            ASSERT_EQ(::stat((dir / copy).c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 1234u) << copy;
            EXPECT_EQ(st.st_gid, 5678u) << copy;
        }
    }
}

TEST_F(HostsFileOnDisk, RefusesAMirrorInADirectoryThatOthersMayWriteTo) {
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0777);
    mirrors = {(dir / "shared/hosts").string(), (dir / "own-copy").string()};
    dir.write("hosts", "192.0.2.1 a\n");
    hosts.readHostsFile(table, nullptr);
    const auto result = hosts.writeHostsFile(table, mirrors);
    ASSERT_TRUE(result.hosts.ok);
    ASSERT_EQ(result.mirrorErrors.size(), 1u);
    EXPECT_TRUE(result.mirrorErrors[0].message.starts_with("refused: "))
        << result.mirrorErrors[0].message;
    EXPECT_EQ(result.mirrorErrors[0].kind, Result::Kind::Refused);
    EXPECT_FALSE(dir.exists("shared/hosts"));
    EXPECT_EQ(dir.read("own-copy"), hostsText());
}

// Where the file can only be rewritten in place ($ETC takes no new files), a write stopped
// midway mixes the old and the new text: the backup of this start has to be on disk first, and
// the new text in the journal, which can then only be a file that is there already (emptied by
// the last write in place).
struct InPlaceCase {
    const char* name;
    bool backupAtStart;         // taken while $ETC still took new files
    const char* olderBackup;    // a backup of an earlier start, writable, or nullptr
    const char* backupLater;    // what the backup holds by the time of the write, or nullptr
    bool journalThere;          // an empty journal, writable
    const char* refusedBecause; // nullptr: the file is written
};

class HostsFileInPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(HostsFileInPlace, OnlyWithTheBackupOfThisStartOnDisk) {
    const auto& c = GetParam();
    TempDir dir;
    const std::string original = "# as found\n192.0.2.1 a\n";
    dir.write("hosts", original);
    ::chmod((dir / "hosts").c_str(), 0666);
    if (c.olderBackup) {
        dir.write("hosts.hkbak", c.olderBackup);
        ::chmod((dir / "hosts.hkbak").c_str(), 0666);
    }
    if (c.journalThere) {
        dir.write("hosts.hkjournal", "");
        ::chmod((dir / "hosts.hkjournal").c_str(), 0666);
    }
    HostsFile hosts(dir.path());
    HostTable table;
    if (c.backupAtStart) {
        hosts.readHostsFile(table, nullptr);
        ASSERT_TRUE(hosts.backupTaken());
    }
    if (c.backupLater)
        dir.write("hosts.hkbak", c.backupLater);
    ::chmod(dir.path().c_str(), 0555);
    const std::string heard = inChild([&] {
        if (!becomeOrdinaryUser())
            return std::string("cannot give up root");
        if (!c.backupAtStart)
            hosts.readHostsFile(table, nullptr);
        table.at(0)->setHostName("changed");
        const auto result = hosts.writeHostsFile(table, MirrorList{});
        return result.hosts.ok ? std::string("written") : result.hosts.message;
    });
    ::chmod(dir.path().c_str(), 0700);
    if (c.refusedBecause) {
        EXPECT_NE(heard.find(c.refusedBecause), std::string::npos) << heard;
        EXPECT_EQ(dir.read("hosts"), original);
    } else {
        EXPECT_EQ(heard, "written");
        EXPECT_EQ(dir.read("hosts"), "# as found\n192.0.2.1\tchanged\n");
        EXPECT_EQ(dir.read("hosts.hkbak"), original);
        EXPECT_EQ(dir.read("hosts.hkjournal"), "") << "emptied, as it cannot be removed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Backups, HostsFileInPlace,
    testing::Values(
        InPlaceCase{"BackupTakenAtStart", true, nullptr, nullptr, true, nullptr},
        // The backup itself can only be rewritten in place as well.
        InPlaceCase{"OverTheBackupOfAnEarlierStart", false, "# older\n", nullptr, true, nullptr},
        InPlaceCase{"NoBackupPossible", false, nullptr, nullptr, true, "backup could not be made"},
        InPlaceCase{"BackupChangedSinceItWasWritten", true, nullptr, "# someone else's\n", true,
                    "has changed since it was written"},
        InPlaceCase{"NoJournalPossible", true, nullptr, nullptr, false,
                    "in place without a journal"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program writes the file while this one holds it in its table (a user's editor, a
// VPN client adding its lines); then this one saves a change.
struct DiskChangeCase {
    const char* name;
    std::optional<std::string> atRead; // the file when this program read it
    std::optional<std::string> other;  // what the other program left (nothing: it removed it)
    bool refused;
};

void PrintTo(const DiskChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class HostsFileChangedOnDisk : public testing::TestWithParam<DiskChangeCase> {};

TEST_P(HostsFileChangedOnDisk, IsNeverWrittenOver) {
    const DiskChangeCase& c = GetParam();
    TempDir dir;
    HostsFile hosts(dir.path());
    HostTable table;
    if (c.atRead)
        dir.write("hosts", *c.atRead);
    hosts.readHostsFile(table, nullptr);
    if (c.other)
        dir.write("hosts", *c.other);
    else
        fs::remove(dir / "hosts");
    table.append(std::make_unique<HostEntry>("new", "192.0.2.9", "", std::vector<std::string>{}));

    const auto result = hosts.writeHostsFile(table, {(dir / "mirror").string()});
    EXPECT_EQ(result.hosts.kind == Result::Kind::ChangedOnDisk, c.refused);
    EXPECT_EQ(result.hosts.ok, !c.refused) << result.hosts.message;
    EXPECT_EQ(hosts.changedOnDisk(), c.refused);
    if (c.refused) {
        EXPECT_EQ(dir.read("hosts"), *c.other) << "the other program's text stays, byte for byte";
        EXPECT_NE(result.hosts.message.find("changed by another program"), std::string::npos);
        EXPECT_FALSE(dir.exists("mirror")) << "nothing was written, so nothing is mirrored";
    } else {
        EXPECT_EQ(dir.read("hosts"), HostsFile::formatTable(table));
        EXPECT_EQ(dir.read("mirror"), dir.read("hosts"));
    }
}

const std::string kStockDebianHosts = "127.0.0.1\tlocalhost\n"
                                      "127.0.1.1\tworkstation.example.org\tworkstation\n\n"
                                      "# The following lines are desirable for IPv6 capable hosts\n"
                                      "::1     localhost ip6-localhost ip6-loopback\n"
                                      "ff02::1 ip6-allnodes\nff02::2 ip6-allrouters\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostsFileChangedOnDisk,
    testing::Values(
        DiskChangeCase{"EditedByHand", kStockDebianHosts,
                       kStockDebianHosts + "10.8.0.1\tvpn-gateway # added by the VPN client\n",
                       true},
        DiskChangeCase{"OneByteChanged", kStockDebianHosts,
                       "127.0.0.2" + kStockDebianHosts.substr(9), true},
        DiskChangeCase{"CreatedAfterTheRead", std::nullopt, "192.0.2.7 made.by.another\n", true},
        DiskChangeCase{"EmptiedByAnother", kStockDebianHosts, "", true},
        DiskChangeCase{"RewrittenWithTheSameText", kStockDebianHosts, kStockDebianHosts, false},
        DiskChangeCase{"RemovedByAnother", kStockDebianHosts, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program that takes no lock (an editor, a VPN client) changes the file while this one
// writes it: after the new text was produced, before it replaces the file. The comparison is
// made at the last moment, so the change stays and the write is refused; nothing is left
// behind. Where the file is written in place (mounted over), the same holds.
struct LateChangeCase {
    const char* name;
    bool mountedOver;
    bool otherProgramWrites;
};

class HostsFileLateChange : public testing::TestWithParam<LateChangeCase> {};

TEST_P(HostsFileLateChange, IsNeverWrittenOver) {
    const auto& c = GetParam();
    TempDir dir;
    const std::string theirs = "10.8.0.1\tvpn-gateway # added by the VPN client\n";
    dir.write("hosts", kStockDebianHosts);
    const std::string heard = inChild([&]() -> std::string {
        if (c.mountedOver) {
            if (::geteuid() != 0)
                return "skip: mounting needs root";
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "skip: no private mount namespace here";
            dir.write("source", kStockDebianHosts);
            if (::mount((dir / "source").c_str(), (dir / "hosts").c_str(), nullptr, MS_BIND,
                        nullptr) != 0)
                return "skip: cannot bind-mount a file";
        }
        HostsFile hosts(dir.path());
        HostTable table;
        hosts.readHostsFile(table, nullptr);
        hosts.backupTaken(); // the in-place write relies on it
        const std::string mine = "# mine\n" + kStockDebianHosts;
        // The other program strikes once the whole text has been produced for a new file (the
        // first production only compares, and stops at the first line), or, for a write in
        // place, when the writer reserves room for it, just before it overwrites the file.
        bool struck = !c.otherProgramWrites;
        auto strike = [&] {
            if (!std::exchange(struck, true))
                std::ofstream(dir / "hosts", std::ios::app) << theirs;
        };
        const FileText text{[&](const auto& piece) {
                                if (!piece(std::string_view(mine).substr(0, 7)) ||
                                    !piece(std::string_view(mine).substr(7)))
                                    return false;
                                strike();
                                return true;
                            },
                            [&] {
                                strike();
                                return mine.size();
                            }};
        const Result result =
            hosts.replaceHostsText(text, false, ContentHash::of(kStockDebianHosts));
        const std::string now = readWholeFile(dir / "hosts").value_or("unreadable");
        if (result.ok)
            return now == mine ? "written" : "written, but the file holds: " + now;
        if (result.kind != Result::Kind::ChangedOnDisk)
            return result.message;
        return now == kStockDebianHosts + theirs ? "refused" : "refused, but the file holds " + now;
    });
    if (heard.starts_with("skip: "))
        GTEST_SKIP() << heard.substr(6);
    EXPECT_EQ(heard, c.otherProgramWrites ? "refused" : "written");
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "hosts" || name == "hosts.hkbak" || name == "source")
            << "left behind: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, HostsFileLateChange,
                         testing::Values(LateChangeCase{"Replaced", false, true},
                                         LateChangeCase{"ReplacedUndisturbed", false, false},
                                         LateChangeCase{"MountedOver", true, true},
                                         LateChangeCase{"MountedOverUndisturbed", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that may not write the file hands each write to a replacer (the privileged
// helper), with what the change is based on; the replacer's refusal of a changed file is a
// refusal like this program's own, and a write that changes nothing is not handed over.
TEST_F(HostsFileOnDisk, AReplacerGetsWhatTheChangeIsBasedOn) {
    struct Call {
        std::string text;
        bool firstWrite;
        std::optional<ContentHash> basedOn;
    };
    std::vector<Call> calls;
    bool refuse = false;
    hosts.setReplacer(
        [&](const FileText& text, bool firstWrite, const std::optional<ContentHash>& basedOn) {
            std::string whole;
            text.produce([&](std::string_view piece) {
                whole += piece;
                return true;
            });
            calls.push_back({whole, firstWrite, basedOn});
            if (refuse)
                return Result::failure("refused by the replacer", Result::Kind::ChangedOnDisk);
            dir.write("hosts", whole);
            return Result::success();
        });
    // A file as the writer writes it, so that a write without a change writes the same text.
    HostTable scratch;
    HostsFile::parseInto(scratch, kStockDebianHosts, nullptr);
    const std::string start = HostsFile::formatTable(scratch);
    dir.write("hosts", start);
    hosts.readHostsFile(table, nullptr);
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_TRUE(calls.empty()) << "nothing changed, so nothing was handed over";

    table.at(0)->setComments(" first");
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    table.at(0)->setComments(" second");
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].firstWrite);
    EXPECT_EQ(calls[0].basedOn, ContentHash::of(start));
    EXPECT_FALSE(calls[1].firstWrite);
    EXPECT_EQ(calls[1].basedOn, ContentHash::of(calls[0].text)) << "what it wrote last";

    // The replacer found the file changed (as the helper does after the password dialog).
    refuse = true;
    table.at(0)->setComments(" third");
    const auto refused = hosts.writeHostsFile(table, mirrors);
    EXPECT_EQ(refused.hosts.kind, Result::Kind::ChangedOnDisk);
    EXPECT_EQ(refused.hosts.message,
              (dir / "hosts").string() + " was changed by another program since Hostkite read it");
    EXPECT_TRUE(hosts.lastWriteRefused());
}

// A verification or a command that changes nothing writes nothing: not the file, not a mirror
// that holds the text already.
TEST_F(HostsFileOnDisk, AWriteOfTheTextOnDiskTouchesNoFile) {
    dir.write("hosts", kStockDebianHosts);
    mirrors = {(dir / "mirror").string()};
    hosts.readHostsFile(table, nullptr);
    table.append(std::make_unique<HostEntry>("a", "192.0.2.1", "", std::vector<std::string>{}));
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    auto stamp = [&](const char* name) {
        struct stat st {};
        ::stat((dir / name).c_str(), &st);
        return std::tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_nsec);
    };
    const auto hostsBefore = stamp("hosts"), mirrorBefore = stamp("mirror");
    ::usleep(10000);
    const auto again = hosts.writeHostsFile(table, mirrors);
    ASSERT_TRUE(again.hosts.ok) << again.hosts.message;
    EXPECT_TRUE(again.mirrorErrors.empty());
    EXPECT_EQ(stamp("hosts"), hostsBefore);
    EXPECT_EQ(stamp("mirror"), mirrorBefore);
    EXPECT_FALSE(hosts.changedOnDisk());

    // The next change is written as usual.
    table.at(0)->setHostName("changed.test");
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_NE(stamp("hosts"), hostsBefore);
    EXPECT_EQ(hostsText(), HostsFile::formatTable(table));
    EXPECT_EQ(dir.read("mirror"), hostsText());
}

TEST_F(HostsFileOnDisk, ItsOwnWritesAreNoChangeButTheUsersChoiceToOverwriteCounts) {
    dir.write("hosts", kStockDebianHosts);
    hosts.readHostsFile(table, nullptr);
    table.append(std::make_unique<HostEntry>("a", "192.0.2.1", "", std::vector<std::string>{}));
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    table.append(std::make_unique<HostEntry>("b", "192.0.2.2", "", std::vector<std::string>{}));
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok) << "the first write was its own";
    EXPECT_FALSE(hosts.changedOnDisk());

    dir.write("hosts", "192.0.2.3 theirs\n");
    EXPECT_EQ(hosts.writeHostsFile(table, mirrors).hosts.kind, Result::Kind::ChangedOnDisk);
    hosts.acceptDiskContent();
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);
    EXPECT_EQ(hostsText(), HostsFile::formatTable(table));
}

TEST_F(HostsFileOnDisk, ReadingAgainTakesTheOtherProgramsTextAndKeepsTheOldEntriesAlive) {
    dir.write("hosts", kStockDebianHosts);
    const auto first = hosts.readHostsFile(table, nullptr);
    const std::string theirs = "# managed elsewhere\n192.0.2.3\ttheirs alias\n" + kStockDebianHosts;
    dir.write("hosts", theirs);
    ASSERT_TRUE(hosts.changedOnDisk());

    table.retireAll();
    const auto again = hosts.readHostsFile(table, nullptr);
    EXPECT_EQ(again.size(), first.size() + 1);
    EXPECT_EQ(table.size(), again.size());
    for (const HostEntry* old : first)
        EXPECT_TRUE(old->removed()) << "still there for whoever holds it, but gone from the table";
    EXPECT_EQ(table.headLines, "# managed elsewhere\n");
    EXPECT_FALSE(hosts.changedOnDisk());
    ASSERT_TRUE(hosts.writeHostsFile(table, mirrors).hosts.ok);

    // Saved as a fresh start on their file saves it.
    TempDir fresh;
    fresh.write("hosts", theirs);
    HostsFile freshFile(fresh.path());
    HostTable freshTable;
    freshFile.readHostsFile(freshTable, nullptr);
    ASSERT_TRUE(freshFile.writeHostsFile(freshTable, mirrors).hosts.ok);
    EXPECT_EQ(hostsText(), fresh.read("hosts"));
}

TEST_F(HostsFileOnDisk, SaveAsIntoADirectoryWritesAFileNamedHosts) {
    dir.write("hosts", "192.0.2.1 a\n");
    fs::create_directory(dir / "out");
    ASSERT_TRUE(hosts.copyHostsFileTo(dir / "out").ok);
    EXPECT_EQ(dir.read("out/hosts"), "192.0.2.1 a\n");
}

} // namespace

namespace {

TEST(HostsFileMayWrite, NamesTheMissingPermission) {
    TempDir dir;
    dir.write("hosts", "192.0.2.1 a\n");
    HostsFile hosts(dir.path());
    EXPECT_TRUE(hosts.mayWrite().ok);
    EXPECT_TRUE(HostsFile(std::nullopt).mayWrite().ok);

    // A user who may not write the file (as root, a child process gives up its rights).
    ::chmod((dir / "hosts").c_str(), 0444);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const Result writable = hosts.mayWrite();
        ::_exit(!writable.ok && writable.kind == Result::Kind::NotAllowed &&
                        writable.message == "no permission to write " + (dir / "hosts").string()
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
