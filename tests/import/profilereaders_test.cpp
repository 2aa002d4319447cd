/*
 * Runs the FTP Browser and VxFTP readers on profile files, built in memory in the binary layout or
 * taken from the text samples. The first follows the keys of "Sites" to applications of the same
 * name and takes their "Addr"; the second cuts host names out of the single value "Aliases". They
 * differ in what counts as failure: a profile without "Sites" is read with success and no hosts,
 * one without "Aliases" fails.
 */
#include "import/bookmarkreaders.h"
#include "importtestutil.h"
#include "profilewriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using importtest::dataFile;
using importtest::hostNames;
using importtest::TempDir;
using profiletest::App;
using profiletest::text;
using profiletest::writeProfile;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Keeps success apart from the hosts found, since a reader can succeed and append nothing.
struct Outcome {
    bool ok;
    std::vector<std::string> hosts;
};

Outcome read(BookmarkReader reader, std::string_view bytes) {
    TempDir dir;
    std::vector<ImportedSite> list;
    const bool ok = reader(dir.write("profile.ini", bytes), list);
    // These readers fill in the host name and leave the other fields of a site empty.
    for (const auto& site : list)
        EXPECT_TRUE(site.address.empty() && site.comments.empty() && site.aliases.empty());
    return {ok, hostNames(list)};
}

// The applications stand in another order than the keys of "Sites", which shows whose order
// counts. Four sites must drop out: "Gone" has no application, "Blank" an empty address, "Zero" an
// address that starts with a zero byte and so reads as empty text, and "NoAddr" no "Addr" key.
const std::vector<App> kFtpBrowser = {
    {"Sites",
     {{"Home", text("1")},
      {"Gone", text("1")},
      {"Blank", text("1")},
      {"Zero", text("1")},
      {"NoAddr", text("1")},
      {"Work", text("1")}}},
    {"Work", {{"User", text("jo")}, {"Addr", text("ftp.work.test")}}},
    {"Home", {{"Addr", text("ftp.home.test")}}},
    {"Blank", {{"Addr", text("")}}},
    {"Zero", {{"Addr", std::string("\0ftp.zero.test", 14)}}},
    {"NoAddr", {{"Port", text("21")}}},
};

TEST(ReadFtpBrowserProfile, SitesInKeyOrderWithANonEmptyAddr) {
    for (const bool scattered : {false, true}) {
        const auto outcome =
            read(readFtpBrowserProfile, writeProfile(kFtpBrowser, scattered).bytes);
        EXPECT_TRUE(outcome.ok);
        EXPECT_THAT(outcome.hosts, ElementsAre("ftp.home.test", "ftp.work.test"));
    }
}

TEST(ReadFtpBrowserProfile, TextProfileFile) {
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readFtpBrowserProfile(dataFile("ftpbaddr.ini"), list));
    EXPECT_THAT(hostNames(list), ElementsAre("ftp.host1.test", "ftp.host2.test"));
}

TEST(ReadFtpBrowserProfile, AddressIsTakenUnchanged) {
    const auto outcome = read(
        readFtpBrowserProfile,
        writeProfile({{"Sites", {{"S", text("1")}}}, {"S", {{"Addr", text(" FTP://Odd Host ")}}}})
            .bytes);
    EXPECT_THAT(outcome.hosts, ElementsAre(" FTP://Odd Host "));
}

TEST(ReadFtpBrowserProfile, WithoutSitesSucceedsWithNothing) {
    const auto outcome = read(readFtpBrowserProfile, writeProfile({{"Home", {}}}).bytes);
    EXPECT_TRUE(outcome.ok);
    EXPECT_THAT(outcome.hosts, IsEmpty());
    EXPECT_TRUE(read(readFtpBrowserProfile, "").ok);
}

TEST(ProfileReaders, BadSignatureIsNoBinaryProfile) {
    auto ftp = writeProfile(kFtpBrowser).bytes;
    // One wrong signature byte, the first here and the last below, is enough for the file to be
    // read as text. No "Sites" is found then, which is a success with nothing for this reader,
    // while the VxFTP reader misses "Aliases" and fails.
    ftp[0] = '\xFE';
    const auto ftpOutcome = read(readFtpBrowserProfile, ftp);
    EXPECT_TRUE(ftpOutcome.ok);
    EXPECT_THAT(ftpOutcome.hosts, IsEmpty());
    auto vx = writeProfile({{"VxFTP", {{"Aliases", text("{a|host1|21|jo|/}")}}}}).bytes;
    vx[3] = '\0';
    EXPECT_FALSE(read(readVxFtpProfile, vx).ok);
}

TEST(ReadFtpBrowserProfile, UnopenableFileFails) {
    TempDir dir;
    // The entry put in beforehand shows that a failing reader leaves the caller's list as it was.
    std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
    EXPECT_FALSE(readFtpBrowserProfile(dir / "missing.ini", list));
    EXPECT_FALSE(readVxFtpProfile(dir / "missing.ini", list));
    EXPECT_FALSE(readFtpBrowserProfile(dir.path(), list));
    EXPECT_THAT(hostNames(list), ElementsAre("kept"));
}

std::string vxFtp(std::string_view aliases) {
    // "Version" stands before "Aliases", so the value has to be found by its key name and not by
    // position.
    return writeProfile({{"VxFTP", {{"Version", text("1")}, {"Aliases", text(aliases)}}}}).bytes;
}

struct VxCase {
    const char* aliases;
    std::vector<std::string> hosts;
};

class VxFtpAliasesTest : public testing::TestWithParam<VxCase> {};

// A record ends at "}" and its fields are split at "|". In "{a|host1|21|jo|/pub}" the opening
// brace is just part of the first field, which is why the third case works without it.
TEST_P(VxFtpAliasesTest, SecondFieldOfEachRecordOfFiveOrMore) {
    const auto outcome = read(readVxFtpProfile, vxFtp(GetParam().aliases));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.hosts, GetParam().hosts);
}

// Four fields are too few, and an empty second field gives no host. Text after the last "}" is no
// record: " trailing|host9|1|2|3" has five fields but is never closed. Blanks around a name stay.
INSTANTIATE_TEST_SUITE_P(
    Table, VxFtpAliasesTest,
    testing::Values(VxCase{"{a|host1|21|jo|/pub} {b|host2|21|me|/}", {"host1", "host2"}},
                    // The separator after "}" can be any character, and is skipped unread.
                    VxCase{"{a|host1|21|jo|/}}{b|host2|21|me|/}", {"host1", "host2"}},
                    VxCase{"a|host1|21|jo|/}xb|host2|21|me|/|more}", {"host1", "host2"}},
                    VxCase{"{a|host1|21|jo}", {}}, VxCase{"{a||21|jo|/}", {}},
                    VxCase{"{a|host1|21|jo|/} trailing|host9|1|2|3", {"host1"}},
                    VxCase{"{a| Host 1 |21|jo|/}", {" Host 1 "}}, VxCase{"", {}}, VxCase{"}", {}},
                    VxCase{"{a|host1|21|jo|/}", {"host1"}}));

TEST(ReadVxFtpProfile, TextProfileFile) {
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readVxFtpProfile(dataFile("vxftp.ini"), list));
    EXPECT_THAT(hostNames(list), ElementsAre("ftp.host1.test", "ftp.host2.test"));
}

TEST(ReadVxFtpProfile, WithoutAliasesFails) {
    // "Aliases" counts only inside the application "VxFTP"; the same key under "Other" does not
    // help.
    EXPECT_FALSE(
        read(readVxFtpProfile, writeProfile({{"VxFTP", {{"Version", text("1")}}}}).bytes).ok);
    EXPECT_FALSE(
        read(readVxFtpProfile, writeProfile({{"Other", {{"Aliases", text("{a|h|1|2|3}")}}}}).bytes)
            .ok);
    EXPECT_FALSE(read(readVxFtpProfile, "").ok);
    // An empty value is still a key.
    EXPECT_TRUE(
        read(readVxFtpProfile, writeProfile({{"VxFTP", {{"Aliases", text("")}}}}).bytes).ok);
}

} // namespace
