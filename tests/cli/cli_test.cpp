// The commands for scripts, run as the program runs them on a HOSTS file in a temporary ETC
// directory: what each prints, its exit status and what it leaves in the files.
#include "cli/importformats.h"
#include "clifixture.h"
#include "hosts/hostslock.h"
#include "import/importsources.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

const std::string kHosts = "# fleet\n"
                           "127.0.0.1 localhost\n"
                           "192.0.2.1 alpha.test a1 # office\n"
                           "192.0.2.2 moved.test\n"
                           "192.0.2.3 gone.test\n"
                           "10.0.0.5 private.test\n"
                           "203.0.113.9 ignored.test\n"
                           "gateway named.test\n"
                           "#192.0.2.8 off.test # parked\n";

// kHosts line by line: a line whose entry did not change is written back as it was read.
const std::string kHead = "# fleet\n";
const std::string kLocal = "127.0.0.1 localhost\n";
// Written with single spaces, which is how the tests tell an untouched line from a rewritten one:
// an entry whose address or names change comes back with a tab after the address.
const std::string kAlpha = "192.0.2.1 alpha.test a1 # office\n";
const std::string kMoved = "192.0.2.2 moved.test\n";
const std::string kGone = "192.0.2.3 gone.test\n";
const std::string kPrivate = "10.0.0.5 private.test\n";
const std::string kIgnored = "203.0.113.9 ignored.test\n";
const std::string kNamed = "gateway named.test\n";
const std::string kOff = "#192.0.2.8 off.test # parked\n";

// Bookmark files beside the ETC directory; "@" in an argument stands for that directory.
const std::string kImportHosts =
    "192.0.2.70 fresh.test\n192.0.2.1 alpha.test\n198.51.100.1 Fresh.test\n";
// Only the host of a link counts. new.test is absent from kHosts and moved.test is there already,
// so one import shows an added and a skipped name.
const std::string kImportHtml =
    "<a href=\"http://new.test/x\">x</a> <a href=\"https://moved.test/\">m</a>\n";

// One command line with all that it may leave behind. An empty `err` is an expectation too: a
// command has to be silent on standard error unless its row says otherwise.
struct CliCase {
    const char* name;
    std::vector<std::string> args;
    int status = 0;
    std::string out;
    std::string err;
    // The HOSTS file afterwards (and its mirror); nothing: no file anywhere was changed.
    std::optional<std::string> hosts;
};

void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

class CliGolden : public testing::TestWithParam<CliCase> {};

// Each case gets a fixture of its own, so a command that writes cannot disturb the next case and
// the rows may stand in any order. The input files are written for all cases, also for those that
// import nothing.
TEST_P(CliGolden, PrintsExitsAndWrites) {
    const CliCase& c = GetParam();
    CliFixture f(kHosts);
    f.dir.write("in.hosts", kImportHosts);
    f.dir.write("in.html", kImportHtml);
    f.dir.write("old.hosts", "192.0.2.1 alpha.test\n");
    const std::string before = f.files();
    std::vector<std::string> args;
    for (std::string arg : c.args) {
        // Only the sign is replaced and the rest of the argument is kept: "@/in.html" becomes
        // in.html below the temporary directory, and a plain word such as "list" passes unchanged.
        if (arg.starts_with("@"))
            arg.replace(0, 1, f.dir.path().string());
        args.push_back(arg);
    }

    const CliFixture::Run run = f.run(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // With a HOSTS text in the case, that text is expected afterwards; without one the snapshot
    // decides. kHosts is handed over as the text the file had before the run.
    f.expectFiles(c.hosts, before, kHosts);
}

// Four columns divided by tabs: address, host name, aliases and comment. Empty columns keep their
// tabs, so the number of fields is the same in each line: localhost, with neither alias nor
// comment, ends in two tabs. An entry that is switched off has the sign directly before its
// address.
const std::string kListText = "127.0.0.1\tlocalhost\t\t\n"
                              "192.0.2.1\talpha.test\ta1\toffice\n"
                              "192.0.2.2\tmoved.test\t\t\n"
                              "192.0.2.3\tgone.test\t\t\n"
                              "10.0.0.5\tprivate.test\t\t\n"
                              "203.0.113.9\tignored.test\t\t\n"
                              "gateway\tnamed.test\t\t\n"
                              "#192.0.2.8\toff.test\t\tparked\n";

// Builds the JSON of an entry that the resolver can read and that has no duplicates; those parts
// are fixed text. An entry switched off uses it as well, with `enabled` as "false". `aliases` goes
// in as it is, so the caller supplies the quotation marks around each name. `line` counts from 1
// over all lines of the file.
std::string entryJson(int line, const std::string& address, const std::string& name,
                      const std::string& aliases = "", const std::string& comment = "",
                      const std::string& enabled = "true") {
    // The keys stand in alphabetical order because the whole text is compared; a key added to the
    // output has to be added here at its place in that order.
    return "{\"address\":\"" + address + "\",\"aliases\":[" + aliases + "],\"comment\":\"" +
           comment + "\",\"duplicates\":[],\"enabled\":" + enabled +
           ",\"line\":" + std::to_string(line) + ",\"name\":\"" + name +
           "\",\"state\":\"ok\",\"status\":\"\"}";
}

const std::string kListJson =
    "{\"entries\":[" + entryJson(2, "127.0.0.1", "localhost") + "," +
    entryJson(3, "192.0.2.1", "alpha.test", "\"a1\"", "office") + "," +
    entryJson(4, "192.0.2.2", "moved.test") + "," + entryJson(5, "192.0.2.3", "gone.test") + "," +
    entryJson(6, "10.0.0.5", "private.test") + "," + entryJson(7, "203.0.113.9", "ignored.test") +
    "," +
    // A line whose first field is a name is not read by the resolver, and says why.
    "{\"address\":\"gateway\",\"aliases\":[],\"comment\":\"\",\"duplicates\":[],"
    "\"enabled\":true,\"line\":8,\"name\":\"named.test\",\"reason\":\"a host name stands "
    "where the address belongs\",\"state\":\"not read\",\"status\":\"Not read by the "
    "resolver\"}," +
    entryJson(9, "192.0.2.8", "off.test", "", "parked", "false") +
    "],\"hostsFile\":\"@/etc/hosts\"}\n";

// Builds the result for one entry. For a host that was not found both addresses are the old one,
// as with gone.test below; only `result` tells it from an unchanged entry.
std::string verifyJson(const std::string& name, const std::string& oldAddress,
                       const std::string& newAddress, const std::string& result) {
    return "{\"name\":\"" + name + "\",\"newAddress\":\"" + newAddress + "\",\"oldAddress\":\"" +
           oldAddress + "\",\"result\":\"" + result + "\"}";
}

// The plain output names only the entries with news: alpha.test was confirmed and gets no line,
// and the private and the ignored address are not mentioned. In the line for gone.test the word
// "invalid" stands where the new address would.
const std::string kVerifyLines = "moved.test: 192.0.2.2 -> 198.51.100.7\n"
                                 "gone.test: 192.0.2.3 -> invalid\n"
                                 "named.test: gateway -> 198.51.100.5\n";

const std::string kVerifyEntriesJson =
    "[" + verifyJson("localhost", "127.0.0.1", "127.0.0.1", "unchanged") + "," +
    verifyJson("alpha.test", "192.0.2.1", "192.0.2.1", "unchanged") + "," +
    verifyJson("moved.test", "192.0.2.2", "198.51.100.7", "changed") + "," +
    verifyJson("gone.test", "192.0.2.3", "192.0.2.3", "invalid") + "," +
    verifyJson("private.test", "10.0.0.5", "10.0.0.5", "unchanged") + "," +
    verifyJson("ignored.test", "203.0.113.9", "203.0.113.9", "unchanged") + "," +
    verifyJson("named.test", "gateway", "198.51.100.5", "changed") + "]";

const std::string kNotInFile = " is not in @/etc/hosts\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, CliGolden,
    testing::Values(
        CliCase{"List", {"list"}, 0, kListText, "", {}},
        CliCase{"ListJson", {"list", "--json"}, 0, kListJson, "", {}},
        CliCase{"ListTakesNoNames",
                {"list", "alpha.test"},
                2,
                "",
                "hostkite: list: wrong number of arguments; usage: hostkite [--etc DIR] list "
                "[--json]\n",
                {}},
        CliCase{"ListHasNoDryRun",
                {"list", "--dry-run"},
                2,
                "",
                "hostkite: list: Unknown option 'dry-run'.\n",
                {}},

        // add: after the last line, where it takes over no name or address of the file.
        CliCase{"Add",
                {"add", "192.0.2.50", "new.test", "n1", "n2", "--comment", "rack 4"},
                0,
                "",
                "",
                kHosts + "192.0.2.50\tnew.test n1 n2 # rack 4\n"},
        CliCase{"AddIPv6",
                {"add", "2001:db8::5", "six.test"},
                0,
                "",
                "",
                kHosts + "2001:db8::5\tsix.test\n"},
        // Idempotent: the name (in any case) with the same address, however spelled.
        CliCase{"AddExistingIsNoChange", {"add", "192.0.2.1", "ALPHA.test"}, 0, "", "", {}},
        // Only spellings the resolver reads are addresses.
        CliCase{"AddRefusesLeadingZeros",
                {"add", "192.000.002.001", "alpha.test", "x"},
                2,
                "",
                "hostkite: add: '192.000.002.001' is not an address the resolver reads: a part "
                "of it has a leading zero, which the resolver does not read (some programs read "
                "it as octal)\n",
                {}},
        CliCase{"AddRefusesAShortForm",
                {"add", "127.1", "short.test"},
                2,
                "",
                "hostkite: add: '127.1' is not an address the resolver reads: the resolver reads "
                "only four decimal numbers; write it as 127.0.0.1\n",
                {}},
        CliCase{"SetRefusesAZoneIndex",
                {"set", "fe80::1%eth0", "link.test"},
                2,
                "",
                "hostkite: set: 'fe80::1%eth0' is not an address the resolver reads: the "
                "resolver reads no zone index (%eth0) after an IPv6 address\n",
                {}},
        CliCase{"AddExistingOtherAddress",
                {"add", "192.0.2.99", "alpha.test"},
                1,
                "",
                "hostkite: add: alpha.test is already in @/etc/hosts with the address "
                "192.0.2.1; remove it first, or use set to change it\n",
                {}},
        CliCase{"AddNoAddress",
                {"add", "new.test", "192.0.2.5"},
                2,
                "",
                "hostkite: add: 'new.test' is not an address the resolver reads: a host name "
                "stands where the address belongs\n",
                {}},
        CliCase{"AddBadName",
                {"add", "192.0.2.5", "bad#name"},
                2,
                "",
                "hostkite: add: 'bad#name' is not a host name\n",
                {}},
        CliCase{"AddBadAlias",
                {"add", "192.0.2.5", "x.test", "a b"},
                2,
                "",
                "hostkite: add: 'a b' is not a host name\n",
                {}},
        CliCase{"AddNameMissing",
                {"add", "192.0.2.5"},
                2,
                "",
                "hostkite: add: wrong number of arguments; usage: hostkite [--etc DIR] add "
                "ADDRESS NAME [ALIAS...] [--comment TEXT] [--dry-run] [--json]\n",
                {}},
        CliCase{"AddCommentMissing",
                {"add", "192.0.2.5", "x.test", "--comment"},
                2,
                "",
                "hostkite: add: Missing value after '--comment'.\n",
                {}},

        CliCase{"Remove",
                {"remove", "moved.test"},
                0,
                "",
                "",
                kHead + kLocal + kAlpha + kGone + kPrivate + kIgnored + kNamed + kOff},
        CliCase{"RemoveSeveralAnyCase",
                {"remove", "GONE.test", "private.test"},
                0,
                "",
                "",
                kHead + kLocal + kAlpha + kMoved + kIgnored + kNamed + kOff},
        // A name that is not there is as the command asks: nothing to do, and said.
        CliCase{"RemoveUnknown",
                {"remove", "nope.test"},
                0,
                "",
                "hostkite: remove: nope.test" + kNotInFile,
                {}},
        // As rm -f does: what is there goes, what is not is reported.
        CliCase{"RemoveUnknownAndKnown",
                {"remove", "nope.test", "moved.test"},
                0,
                "",
                "hostkite: remove: nope.test" + kNotInFile,
                kHead + kLocal + kAlpha + kGone + kPrivate + kIgnored + kNamed + kOff},
        CliCase{"RemoveNothing",
                {"remove"},
                2,
                "",
                "hostkite: remove: wrong number of arguments; usage: hostkite [--etc DIR] "
                "remove NAME... [--dry-run] [--json]\n",
                {}},

        // disable / enable: "# " before the line, and back; what is already so changes nothing.
        // A line is switched as a whole: its other names go with it, and the user is told.
        CliCase{"Disable",
                {"disable", "ALPHA.test"},
                0,
                "",
                "hostkite: disable: ALPHA.test shares its line with a1; they are switched off "
                "with it\n",
                kHead + kLocal + "# " + kAlpha + kMoved + kGone + kPrivate + kIgnored + kNamed +
                    kOff},
        CliCase{"DisableSeveralOneAlreadyOff",
                {"disable", "off.test", "moved.test"},
                0,
                "",
                "",
                kHead + kLocal + kAlpha + "# " + kMoved + kGone + kPrivate + kIgnored + kNamed +
                    kOff},
        CliCase{"DisableAlreadyOffIsNoChange", {"disable", "off.test"}, 0, "", "", {}},
        CliCase{"DisableUnknown",
                {"disable", "nope.test"},
                0,
                "",
                "hostkite: disable: nope.test" + kNotInFile,
                {}},
        CliCase{"DisableUnknownAndKnown",
                {"disable", "nope.test", "gone.test"},
                0,
                "",
                "hostkite: disable: nope.test" + kNotInFile,
                kHead + kLocal + kAlpha + kMoved + "# " + kGone + kPrivate + kIgnored + kNamed +
                    kOff},
        CliCase{"Enable",
                {"enable", "OFF.test"},
                0,
                "",
                "",
                kHead + kLocal + kAlpha + kMoved + kGone + kPrivate + kIgnored + kNamed +
                    "192.0.2.8 off.test # parked\n"},
        CliCase{"EnableAlreadyOnIsNoChange", {"enable", "alpha.test", "localhost"}, 0, "", "", {}},
        CliCase{"EnableUnknown",
                {"enable", "nope.test"},
                0,
                "",
                "hostkite: enable: nope.test" + kNotInFile,
                {}},
        CliCase{"EnableNothing",
                {"enable"},
                2,
                "",
                "hostkite: enable: wrong number of arguments; usage: hostkite [--etc DIR] "
                "enable NAME... [--dry-run] [--json]\n",
                {}},
        CliCase{"DisableJson",
                {"disable", "alpha.test", "--json"},
                0,
                "{\"changed\":true,\"changes\":[{\"action\":\"disable\",\"after\":\"# "
                "192.0.2.1\\talpha.test a1 # office\",\"before\":\"192.0.2.1\\talpha.test a1 # "
                "office\",\"name\":\"alpha.test\"}],\"dryRun\":false,\"hostsFile\":\"@/etc/"
                "hosts\"}\n",
                "hostkite: disable: alpha.test shares its line with a1; they are switched off "
                "with it\n",
                kHead + kLocal + "# " + kAlpha + kMoved + kGone + kPrivate + kIgnored + kNamed +
                    kOff},
        CliCase{"DisableAlreadyOffJson",
                {"disable", "off.test", "--json"},
                0,
                "{\"changed\":false,\"changes\":[],\"dryRun\":false,\"hostsFile\":\"@/etc/"
                "hosts\"}\n",
                "",
                {}},
        // A dry run shows the lines as a diff would, and writes nothing, not even the backup.
        CliCase{"RemoveDryRun",
                {"remove", "moved.test", "nope.test", "--dry-run"},
                0,
                "- 192.0.2.2\tmoved.test\n",
                "hostkite: remove: nope.test" + kNotInFile,
                {}},
        CliCase{"SetDryRun",
                {"set", "192.0.2.99", "alpha.test", "--dry-run"},
                0,
                "- 192.0.2.1\talpha.test a1 # office\n+ 192.0.2.99\talpha.test # office\n",
                "",
                {}},
        CliCase{"SetAlreadySo", {"set", "192.0.2.1", "alpha.test", "a1"}, 0, "", "", {}},
        CliCase{"AddDryRunJson",
                {"add", "2001:db8::5", "alpha.test", "--dry-run", "--json"},
                0,
                "{\"changed\":true,\"changes\":[{\"action\":\"add\",\"after\":\"2001:db8::"
                "5\\talpha.test\",\"before\":null,\"name\":\"alpha.test\"}],\"dryRun\":true,"
                "\"hostsFile\":\"@/etc/hosts\"}\n",
                "",
                {}},
        // An entry switched off is none of its host's: add puts a new one after it.
        CliCase{"AddWhereOnlySwitchedOff",
                {"add", "192.0.2.8", "off.test"},
                0,
                "",
                "",
                kHosts + "192.0.2.8\toff.test\n"},

        // Loopback, private addresses and the ignored pattern are not looked up; a failed lookup
        // keeps the address and reports the host invalid.
        CliCase{"VerifyDryRun", {"verify", "--dry-run"}, 0, kVerifyLines, "", {}},
        CliCase{"VerifyDryRunJson",
                {"verify", "--dry-run", "--json"},
                0,
                "{\"changed\":true,\"dryRun\":true,\"entries\":" + kVerifyEntriesJson +
                    ",\"hostsFile\":\"@/etc/hosts\",\"written\":false}\n",
                "",
                {}},
        CliCase{"Verify",
                {"verify"},
                0,
                kVerifyLines,
                "",
                kHead + kLocal + kAlpha + "198.51.100.7\tmoved.test\n" + kGone + kPrivate +
                    kIgnored + "198.51.100.5\tnamed.test\n" + kOff},
        CliCase{"VerifyJson",
                {"verify", "--json"},
                0,
                "{\"changed\":true,\"dryRun\":false,\"entries\":" + kVerifyEntriesJson +
                    ",\"hostsFile\":\"@/etc/hosts\",\"written\":true}\n",
                "",
                kHead + kLocal + kAlpha + "198.51.100.7\tmoved.test\n" + kGone + kPrivate +
                    kIgnored + "198.51.100.5\tnamed.test\n" + kOff},
        // Only the names given; the named address of another entry stays as it is.
        CliCase{"VerifyNamed",
                {"verify", "MOVED.test"},
                0,
                "moved.test: 192.0.2.2 -> 198.51.100.7\n",
                "",
                kHead + kLocal + kAlpha + "198.51.100.7\tmoved.test\n" + kGone + kPrivate +
                    kIgnored + kNamed + kOff},
        // Nothing changed: nothing is written, not even the backup.
        CliCase{"VerifyConfirmed", {"verify", "alpha.test", "private.test"}, 0, "", "", {}},
        CliCase{"VerifyInvalidOnlyWritesNothing",
                {"verify", "gone.test"},
                0,
                "gone.test: 192.0.2.3 -> invalid\n",
                "",
                {}},
        CliCase{"VerifySwitchedOff",
                {"verify", "off.test"},
                1,
                "",
                "hostkite: verify: off.test is switched off\n",
                {}},
        CliCase{"VerifyUnknown",
                {"verify", "nope.test", "alpha.test"},
                1,
                "",
                "hostkite: verify: nope.test" + kNotInFile,
                {}},

        // import: what is there (in any case) or came earlier is skipped.
        CliCase{"ImportDryRun",
                {"import", "hosts", "@/in.hosts", "--dry-run"},
                0,
                "add fresh.test 192.0.2.70\nskip alpha.test\nskip Fresh.test\n",
                "",
                {}},
        CliCase{"ImportHtmlDryRun",
                {"import", "html", "@/in.html", "--dry-run"},
                0,
                "add new.test\nskip moved.test\n",
                "",
                {}},
        // The new entries are looked up, as after the window's import, then written.
        CliCase{"Import",
                {"import", "html", "@/in.html"},
                0,
                "add new.test 198.51.100.9\nskip moved.test\n",
                "",
                kHead + kLocal + kAlpha + kMoved + kGone + kPrivate + kIgnored + kNamed + kOff +
                    "198.51.100.9\tnew.test\n"},
        CliCase{"ImportHostsFile",
                {"import", "hosts", "@/in.hosts"},
                0,
                "add fresh.test 198.51.100.10\nskip alpha.test\nskip Fresh.test\n",
                "",
                kHead + kLocal + kAlpha + kMoved + kGone + kPrivate + kIgnored + kNamed + kOff +
                    "198.51.100.10\tfresh.test\n"},
        CliCase{
            "ImportNothingNew", {"import", "hosts", "@/old.hosts"}, 0, "skip alpha.test\n", "", {}},
        CliCase{"ImportUnreadable",
                {"import", "html", "@/missing.html"},
                1,
                "",
                "hostkite: import: cannot read @/missing.html\n",
                {}},
        CliCase{"ImportUnknownFormat",
                {"import", "gopher", "@/in.html"},
                2,
                "",
                "hostkite: import: unknown format 'gopher'; see hostkite import --help\n",
                {}},
        CliCase{"ImportFormatMissing",
                {"import"},
                2,
                "",
                "hostkite: import: wrong number of arguments; usage: hostkite [--etc DIR] "
                "import FORMAT [FILE] [--profile NAME] [--dry-run] [--json]\n",
                {}},
        CliCase{"ImportFileMissing",
                {"import", "html"},
                2,
                "",
                "hostkite: import: html needs a FILE; only a browser's FORMAT (firefox, chromium, "
                "chrome, brave, edge, vivaldi) finds its file itself\n",
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Names as the resolver finds them: an alias is a name of its line, a line it does not read
// names nothing it answers, a comment indented after its sign is no entry switched off.
const std::string kNas = "192.0.2.1 nas.test files.test backup.test\n";
// The first of two lines for one name: kOther has it again as an alias in capitals, with another
// address. Removing dup.test deletes this line but only shortens the other.
const std::string kDup = "192.0.2.2 dup.test\n";
const std::string kOther = "192.0.2.3 other.test DUP.test\n";
// The resolver does not read the short form 127.1, so the name here counts as absent for add and
// is still found by remove, which deletes the line.
const std::string kShort = "127.1 short.test\n";
// Looks like an entry switched off, but the many spaces after the sign make it a comment, so
// enable must not find rhino.test in it. The single space that disable writes still marks an
// entry; otherwise a second disable would report the name as missing.
const std::string kExample = "#      102.54.94.97     rhino.test          # source server\n";
const std::string kNamesHosts = kNas + kDup + kOther + kShort + kExample;

class CliNames : public testing::TestWithParam<CliCase> {};

TEST_P(CliNames, FindNamesAsTheResolverDoes) {
    const CliCase& c = GetParam();
    CliFixture f(kNamesHosts);
    // Needed by VerifyAlias, which asks for files.test: the lookup goes to nas.test, the host name
    // of that line, and the address found differs from 192.0.2.1.
    f.dns.add("nas.test", "198.51.100.20");
    const std::string before = f.files();
    const CliFixture::Run run = f.run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // A case that changes something is checked on the HOSTS file alone; one that expects no change
    // is checked on the whole snapshot, so that a needless backup is noticed too.
    if (c.hosts)
        EXPECT_EQ(f.dir.read("etc/hosts"), *c.hosts);
    else
        EXPECT_EQ(f.files(), before) << "no file changes";
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, CliNames,
    testing::Values(
        // remove takes only the name off a line that has others; the line goes with its last.
        CliCase{"RemoveAlias",
                {"remove", "files.test"},
                0,
                "",
                "",
                "192.0.2.1\tnas.test backup.test\n" + kDup + kOther + kShort + kExample},
        CliCase{"RemoveHostNameOfSharedLine",
                {"remove", "NAS.test"},
                0,
                "",
                "",
                "192.0.2.1\tfiles.test backup.test\n" + kDup + kOther + kShort + kExample},
        CliCase{"RemoveEveryNameOfALine",
                {"remove", "backup.test", "nas.test", "files.test"},
                0,
                "",
                "",
                kDup + kOther + kShort + kExample},
        CliCase{"RemoveNameOfTwoLines",
                {"remove", "dup.test"},
                0,
                "",
                "",
                kNas + "192.0.2.3\tother.test\n" + kShort + kExample},
        CliCase{"RemoveFromLineNotRead",
                {"remove", "short.test"},
                0,
                "",
                "",
                kNas + kDup + kOther + kExample},
        // add finds an alias as it finds a host name.
        CliCase{"AddAliasThereIsNoChange", {"add", "192.0.2.1", "files.test"}, 0, "", "", {}},
        CliCase{"AddAliasOtherAddress",
                {"add", "192.0.2.9", "files.test"},
                1,
                "",
                "hostkite: add: files.test is already in @/etc/hosts with the address "
                "192.0.2.1; remove it first, or use set to change it\n",
                {}},
        // A name only on a line the resolver does not read is not there for it.
        CliCase{"AddNameOfLineNotRead",
                {"add", "127.0.0.1", "short.test"},
                0,
                "",
                "",
                kNamesHosts + "127.0.0.1\tshort.test\n"},
        // set of an alias gives it a line of its own; its line keeps the other names.
        CliCase{"SetAlias",
                {"set", "192.0.2.9", "files.test"},
                0,
                "",
                "",
                "192.0.2.1\tnas.test backup.test\n" + kDup + kOther + kShort + kExample +
                    "192.0.2.9\tfiles.test\n"},
        CliCase{"SetAliasAlreadySo", {"set", "192.0.2.1", "files.test"}, 0, "", "", {}},
        // Switching by an alias switches the line, and says what goes with it.
        CliCase{"DisableAlias",
                {"disable", "files.test"},
                0,
                "",
                "hostkite: disable: files.test shares its line with nas.test, backup.test; they "
                "are switched off with it\n",
                "# " + kNas + kDup + kOther + kShort + kExample},
        CliCase{"DisableLineNotRead",
                {"disable", "short.test"},
                0,
                "",
                "hostkite: disable: short.test is on a line that the resolver does not read "
                "(127.1): it is left as it is\n",
                {}},
        CliCase{"EnableExampleComment",
                {"enable", "rhino.test"},
                0,
                "",
                "hostkite: enable: rhino.test" + kNotInFile,
                {}},
        // verify by an alias verifies its line, which is looked up by its host name.
        CliCase{"VerifyAlias",
                {"verify", "files.test", "--dry-run"},
                0,
                "nas.test: 192.0.2.1 -> 198.51.100.20\n",
                "",
                {}},
        CliCase{"VerifyLineNotRead",
                {"verify", "short.test"},
                1,
                "",
                "hostkite: verify: short.test is on a line that the resolver does not read "
                "(127.1): the resolver reads only four decimal numbers; write it as "
                "127.0.0.1\nhostkite: verify: short.test is on no line that can be verified\n",
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

// list --json tells each entry's duplicates in its family (aliases count) and why a line is not
// read.
TEST(CliNames, ListJsonTellsDuplicatesAndWhyALineIsNotRead) {
    // Adds a sixth line that gives dup.test an IPv6 address, so the name has two lines of one
    // family and one of the other.
    CliFixture f(kNamesHosts + "2001:db8::2 dup.test\n");
    const auto run = f.run({"list", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Searches for a part of the output, so the check depends on the keys from address to
    // duplicates and not on the rest of the entry. The duplicate is named by the host name of its
    // line, other.test, although the shared name is its alias.
    EXPECT_NE(run.out.find("\"address\":\"192.0.2.2\",\"aliases\":[],\"comment\":\"\","
                           "\"duplicates\":[{\"address\":\"192.0.2.3\",\"line\":3,"
                           "\"name\":\"other.test\"}]"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"address\":\"192.0.2.3\",\"aliases\":[\"DUP.test\"],"
                           "\"comment\":\"\",\"duplicates\":[{\"address\":\"192.0.2.2\","
                           "\"line\":2,\"name\":\"dup.test\"}]"),
              std::string::npos)
        << run.out;
    // The IPv6 line gives the name its other family's address: no duplicate.
    EXPECT_NE(run.out.find("\"address\":\"2001:db8::2\",\"aliases\":[],\"comment\":\"\","
                           "\"duplicates\":[],"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"line\":4,\"name\":\"short.test\",\"reason\":\"the resolver "
                           "reads only four decimal numbers; write it as 127.0.0.1\","
                           "\"state\":\"not read\""),
              std::string::npos)
        << run.out;
}

// Files that can't be read or written: status 1, one line on stderr, nothing changed.
TEST(CliFailures, MissingHostsFileIsAnErrorForEveryCommand) {
    // Only the first list names its type; the compiler takes the type of the whole from it, as the
    // bare braces after it tell it nothing.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list"},
                                                 {"add", "192.0.2.5", "x.test"},
                                                 {"remove", "x.test"},
                                                 {"disable", "x.test"},
                                                 {"enable", "x.test"},
                                                 {"verify", "--dry-run"}}) {
        CliFixture f("");
        std::filesystem::remove(f.dir / "etc/hosts");
        const std::string before = f.files();
        const auto run = f.run(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "hostkite: cannot read @/etc/hosts: No such file or directory\n")
            << args[0];
        // A command must not create the missing file, not even add, which would have a line to put
        // in it.
        EXPECT_EQ(f.files(), before) << args[0];
    }
}

TEST(CliFailures, WriteRefusedExitsOne) {
    // A symbolic link that another user owns is never written through, even by root.
    CliFixture f("");
    // The text lies in a second file that the link leads to, so that a write through the link
    // could be seen there afterwards.
    f.dir.write("real-hosts", kHosts);
    std::filesystem::remove(f.dir / "etc/hosts");
    std::filesystem::create_symlink(f.dir / "real-hosts", f.dir / "etc/hosts");
    // lchown changes the owner of the link itself, where chown would follow it to real-hosts.
    // Giving a file away needs root, so for other users the test is skipped and not failed.
    if (::lchown((f.dir / "etc/hosts").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the link to another user (needs root)";
    const auto run = f.run({"add", "192.0.2.50", "new.test"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "hostkite: refused: @/etc/hosts is a symbolic link owned by another user\n");
    // Read through the target's own name: the refusal must come before anything is written.
    EXPECT_EQ(f.dir.read("real-hosts"), kHosts);
}

TEST(CliFailures, MirrorNotWrittenExitsOne) {
    CliFixture f(kHosts);
    // Names as mirror a directory that does not exist, nor does the one above it, so the copy
    // cannot be written. The HOSTS file is in order, which makes the mirror the only cause of
    // status 1.
    f.dir.write("work/hostkite.dat", (f.dir / "nowhere/deeper").string() + "\n");
    const auto run = f.run({"remove", "moved.test"});
    EXPECT_EQ(run.status, 1);
    // Only the beginning is compared, as the rest holds the remaining path and the system's words
    // for the error.
    EXPECT_TRUE(
        run.err.starts_with("hostkite: a mirror could not be updated: cannot write @/nowhere"))
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The HOSTS file itself was written.
    EXPECT_EQ(f.dir.read("etc/hosts"),
              kHead + kLocal + kAlpha + kGone + kPrivate + kIgnored + kNamed + kOff);
}

// Running the same add a second time, as a fleet tool does on every pass, touches nothing:
// the backup still holds the file as it was before the first.
TEST(CliIdempotence, SecondAddKeepsEveryFile) {
    CliFixture f(kHosts);
    ASSERT_EQ(f.run({"add", "192.0.2.50", "new.test"}).status, 0);
    const std::string afterFirst = f.files();
    const auto second = f.run({"add", "192.0.2.50", "new.test"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_EQ(f.files(), afterFirst);
    // A second write would have replaced the backup with the text that already has new.test in it.
    // That it still equals kHosts shows that no such write took place.
    EXPECT_EQ(f.dir.read("etc/hosts.hkbak"), kHosts);
}

// So do disable and enable, once the entries are as asked.
TEST(CliIdempotence, SecondSwitchKeepsEveryFile) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"disable", "alpha.test"}, {"enable", "off.test"}}) {
        CliFixture f(kHosts);
        ASSERT_EQ(f.run(args).status, 0) << args[0];
        const std::string afterFirst = f.files();
        // The HOSTS file has changed by now, so the original text can be in the snapshot only
        // through the backup. Finding it shows that the first run did write.
        EXPECT_NE(afterFirst.find(kHosts), std::string::npos) << "the backup";
        const auto second = f.run(args);
        EXPECT_EQ(second.status, 0) << args[0];
        // The first disable tells that a1 goes with alpha.test; the second changes nothing and
        // must not say it again.
        EXPECT_EQ(second.out + second.err, "") << args[0];
        EXPECT_EQ(f.files(), afterFirst) << args[0];
    }
}

// A dry run asks the same questions as the run it stands for, and the run then writes what the
// dry run said.
TEST(CliDryRun, RunWritesWhatTheDryRunPrinted) {
    CliFixture f(kHosts);
    const auto dry = f.run({"verify", "--dry-run"});
    const int dryLookups = f.dns.forwardCalls;
    // alpha, moved and gone once; named twice: its name gives it an address, which the run
    // then checks. Loopback, "10.0." and the ignored address are never asked about.
    EXPECT_EQ(dryLookups, 5);
    // Reset so that the second run is counted alone; without this the count would be 10 and not 5.
    f.dns.forwardCalls = 0;
    const auto real = f.run({"verify"});
    EXPECT_EQ(real.out, dry.out);
    // Equal counts show that the dry run leaves out no lookup and that the real run adds none.
    EXPECT_EQ(f.dns.forwardCalls.load(), dryLookups);
}

// A name server that does not answer in time says nothing against the entry: it is reported
// as such, not as invalid, and the file keeps the line; with and without --dry-run.
TEST(CliVerify, NoAnswerIsNotInvalid) {
    // slow.test stands first, so the test also shows that an unanswered lookup does not keep the
    // next entry from being verified.
    const std::string hosts = "192.0.2.40 slow.test\n192.0.2.2 moved.test\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string file;
    };
    // The third case asks for slow.test alone: with no other entry to change, "changed" is false
    // and the new address repeats the old one, while the result "no-answer" tells it from
    // "invalid".
    const Case cases[] = {
        {{"verify", "--dry-run"},
         "slow.test: 192.0.2.40 -> no answer\nmoved.test: 192.0.2.2 -> 198.51.100.7\n",
         hosts},
        {{"verify"},
         "slow.test: 192.0.2.40 -> no answer\nmoved.test: 192.0.2.2 -> 198.51.100.7\n",
         "192.0.2.40 slow.test\n198.51.100.7\tmoved.test\n"},
        {{"verify", "--dry-run", "--json", "slow.test"},
         "{\"changed\":false,\"dryRun\":true,\"entries\":[" +
             verifyJson("slow.test", "192.0.2.40", "192.0.2.40", "no-answer") +
             "],\"hostsFile\":\"@/etc/hosts\",\"written\":false}\n",
         hosts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Built inside the loop because the second case writes the file, and the third has to
        // start from the original text again.
        CliFixture f(hosts);
        f.dns.silent.insert("slow.test");
        const auto run = f.run(c.args);
        // An unanswered lookup is a result and no failure of the command, so the status stays 0.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(f.dir.read("etc/hosts"), c.file);
    }
}

// The first argument alone decides between the commands and the program's other modes. So "/batch
// list" and "x list" are no commands although a command word follows, and "LIST" and "lists" fail
// because the word has to match exactly. "--etc=/x" counts even with nothing after it; the missing
// command is then an error for the parser to report.
TEST(CliCommandLine, CommandWordsAndEtcTakeOverArgumentOne) {
    struct Case {
        std::vector<std::string> args;
        bool cli;
    };
    for (const auto& [args, cli] : std::vector<Case>{
             {{"hostkite", "list"}, true},
             {{"hostkite", "import", "--help"}, true},
             {{"hostkite", "--etc", "/x", "list"}, true},
             {{"hostkite", "--etc=/x"}, true},
             {{"hostkite"}, false},
             {{"hostkite", "/batch"}, false},
             {{"hostkite", "/batch", "list"}, false},
             {{"hostkite", "LIST"}, false},
             {{"hostkite", "--help"}, false},
             {{"hostkite", "--version"}, false},
             {{"hostkite", "/wav", "list"}, false},
             {{"hostkite", "lists"}, false},
             {{"hostkite", "x", "list"}, false},
         }) {
        EXPECT_EQ(isCliCommandLine(args), cli) << args.back();
    }
}

TEST(CliCommandLine, EtcDirectoryFromOptionThenEnvironmentThenDefault) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> environment;
        std::string etc;
    };
    // An empty environment value counts as unset and gives /etc. With "--etc /a" and the
    // environment's "/srv/etc" both present, the option wins. The environment comes in as a
    // parameter, so the test need not change the variables of its own process.
    for (const auto& c : std::vector<Case>{
             {{"hostkite", "list"}, std::nullopt, "/etc"},
             {{"hostkite", "list"}, "", "/etc"},
             {{"hostkite", "list"}, "/srv/etc", "/srv/etc"},
             {{"hostkite", "--etc", "/a", "list"}, "/srv/etc", "/a"},
             {{"hostkite", "--etc=/b", "list"}, std::nullopt, "/b"},
         }) {
        const CliParse parsed = parseCliCommandLine(c.args, c.environment);
        ASSERT_TRUE(parsed.request) << parsed.exit.standardError;
        EXPECT_EQ(parsed.request->etcDir, c.etc);
    }
    // The rows stand for no value, an empty value, a value without a command, and an unknown
    // command word.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"hostkite", "--etc"},
                                               {"hostkite", "--etc="},
                                               {"hostkite", "--etc", "/a"},
                                               {"hostkite", "--etc", "/a", "frobnicate"}}) {
        const CliParse parsed = parseCliCommandLine(args, std::nullopt);
        EXPECT_FALSE(parsed.request);
        EXPECT_EQ(parsed.exit.status, 2);
        EXPECT_EQ(parsed.exit.standardOutput, "");
        EXPECT_TRUE(parsed.exit.standardError.starts_with("hostkite: ")) << args.back();
        EXPECT_EQ(
            std::count(parsed.exit.standardError.begin(), parsed.exit.standardError.end(), '\n'),
            1);
    }
}

// Every source of the import table has one word, and import --help lists them all.
TEST(CliImportFormats, OneWordPerSourceListedInHelp) {
    const auto names = importFormatNames();
    // Equal lengths, together with the check below that each word is new and leads back to its
    // source, show that no source is without a word and that no two share one.
    ASSERT_EQ(names.size(), importSources().size());
    std::set<std::string> seen;
    const CliParse help = parseCliCommandLine({"hostkite", "import", "--help"}, std::nullopt);
    // Help is answered by the parser itself: there is no request to run, only text and status 0.
    ASSERT_FALSE(help.request);
    EXPECT_EQ(help.exit.status, 0);
    for (const auto& name : names) {
        EXPECT_TRUE(seen.insert(name.shortName).second) << name.shortName;
        EXPECT_FALSE(name.shortName.empty());
        // Compares addresses, so the lookup has to return the element in the shared table and not
        // an equal copy. `source` is the index of the word's source in that table.
        EXPECT_EQ(importFormatNamed(name.shortName), &importSources()[name.source]);
        // The two spaces before and the one after tie the match to a whole word in the list; a
        // short word such as "html" could otherwise be found inside other text.
        EXPECT_NE(help.exit.standardOutput.find("  " + name.shortName + " "), std::string::npos)
            << name.shortName;
    }
    // These words are checked by name, because the loop above would accept any set of different
    // words, also after one of them was renamed.
    for (const char* word : {"hosts", "html", "netscape", "favorites", "opera3"})
        EXPECT_TRUE(seen.contains(word)) << word;
}

TEST(CliCommandLine, EachCommandHasHelp) {
    for (const char* word :
         {"list", "add", "remove", "disable", "enable", "verify", "import", "restore"}) {
        // Only the parser is called, so the test needs no HOSTS file and no fixture.
        const CliParse parsed = parseCliCommandLine({"hostkite", word, "--help"}, std::nullopt);
        ASSERT_FALSE(parsed.request) << word;
        EXPECT_EQ(parsed.exit.status, 0);
        EXPECT_TRUE(parsed.exit.standardOutput.starts_with(
            std::string("Usage: hostkite [--etc DIR] ") + word + " "))
            << parsed.exit.standardOutput;
        EXPECT_EQ(parsed.exit.standardError, "");
    }
}

// Another Hostkite process holds the file's lock (here the test, through a lock of its own on
// the file) and writes meanwhile: the command waits for it, then makes its change on what the
// other one wrote, so both are kept.
TEST(CliLock, AnAddWaitsForTheHolderAndKeepsItsChange) {
    CliFixture f(kHosts);
    const std::filesystem::path hosts = f.dir / "etc/hosts";
    // Taken on the same file as the command will use, and before the thread starts; otherwise the
    // command could get the lock first.
    HostsLock held;
    ASSERT_TRUE(held.take(hosts).ok);
    // Set by the thread and read by this one while both run, hence atomic. `run` needs no such
    // care, as it is read only after the join.
    std::atomic<bool> done{false};
    CliFixture::Run run;
    std::thread command([&] {
        run = f.run({"add", "192.0.2.60", "waiting.test"});
        done = true;
    });
    // Gives a command that did not wait the time to finish and set `done`. It has to stay below
    // the time that the command waits for the lock, or the run would end with status 1 and not 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Not an ASSERT: leaving the function here would destroy a thread that has not been joined,
    // which ends the whole program.
    EXPECT_FALSE(done) << "the add did not wait for the lock";
    { std::ofstream(hosts, std::ios::app) << "192.0.2.61\theld.test\n"; }
    // The line above is on file by now, because the braces close the stream. Released earlier, the
    // lock would let the command read the file without held.test.
    held.release();
    command.join();
    EXPECT_EQ(run.status, 0) << run.err;
    // held.test stands before waiting.test: the command read the file after it got the lock and
    // not when it started, or its write would have dropped the other line.
    EXPECT_EQ(f.dir.read("etc/hosts"),
              kHosts + "192.0.2.61\theld.test\n192.0.2.60\twaiting.test\n");
}

TEST(CliLock, ALockHeldTooLongIsAClearErrorAndNoHang) {
    CliFixture f(kHosts);
    const std::string before = f.files();
    HostsLock held;
    // Held until the end of the test, so the command can only give up; it runs in this thread, and
    // nothing could release the lock for it.
    ASSERT_TRUE(held.take(f.dir / "etc/hosts").ok);
    const auto started = std::chrono::steady_clock::now();
    const CliFixture::Run run = f.run({"remove", "alpha.test"});
    // An upper limit that tells a wait from a hang, not the time the command is meant to take. The
    // steady clock is not moved by changes of the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hostkite: @/etc/hosts is locked by another program; try again\n");
    // Giving up must come before any write, the backup included.
    EXPECT_EQ(f.files(), before);
}

// A name with two lines in a family: an add of the second line's address is as good as done.
TEST(CliIdempotence, AddOfANamesSecondLineChangesNothing) {
    CliFixture f("192.0.2.1 dup.test\n192.0.2.2 dup.test\n");
    const std::string before = f.files();
    const CliFixture::Run run = f.run({"add", "192.0.2.2", "dup.test"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(f.files(), before);
}

} // namespace
