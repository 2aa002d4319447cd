/*
 * Checks two decisions made from the program's arguments: which batch and sound settings they
 * give, and whether the program should end before it starts. Each half pairs a case struct with a
 * parameterized test and a table, so a new rule is covered by adding a row. Argument lists begin
 * with the program name, as in argv. The file check and the presence of a window system are passed
 * in, so the results depend on neither the disk nor a display.
 */
#include "app/commandline.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>

namespace {

// The arguments and the three results expected from them. soundFile and soundEnabled are separate
// because a path that does not exist is still kept: "/missing.wav" comes back as the file with
// sound off.
struct CommandLineCase {
    std::vector<std::string> args;
    bool batchMode;
    std::string soundFile;
    bool soundEnabled;
};

class CommandLineRules : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineRules, SetTheProcessFlags) {
    const auto& c = GetParam();
    // Only this one path exists, so a row turns sound on only by naming exactly it.
    const auto exists = [](const std::string& path) { return path == "/sounds/done.wav"; };
    const CommandLine result = parseCommandLine(c.args, exists);
    EXPECT_EQ(result.batchMode, c.batchMode);
    EXPECT_EQ(result.soundFile, c.soundFile);
    EXPECT_EQ(result.soundEnabled, c.soundEnabled);
}

// "/batch" has to match whole, in lower case and directly after the program name, while the sound
// switch matches by its beginning: "/batchx" is refused but "/wavefile" works like "/wav". Without
// a leading "/batch" the sound arguments are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRules,
    testing::Values(
        CommandLineCase{{"hostkite"}, false, "", false},
        CommandLineCase{{"hostkite", "/batch"}, true, "", false},
        CommandLineCase{{"hostkite", "/BATCH"}, false, "", false},
        CommandLineCase{{"hostkite", "/batchx"}, false, "", false},
        CommandLineCase{
            {"hostkite", "/batch", "/wav", "/sounds/done.wav"}, true, "/sounds/done.wav", true},
        CommandLineCase{{"hostkite", "/batch", "/wavefile", "/sounds/done.wav"},
                        true,
                        "/sounds/done.wav",
                        true},
        CommandLineCase{
            {"hostkite", "/batch", "/wav", "/missing.wav"}, true, "/missing.wav", false},
        CommandLineCase{{"hostkite", "/batch", "/wav"}, true, "", false},
        CommandLineCase{{"hostkite", "/batch", "/WAV", "/sounds/done.wav"}, true, "", false},
        CommandLineCase{{"hostkite", "/wav", "/sounds/done.wav", "/batch"}, false, "", false}));

} // namespace

namespace {

enum class Ends { No, Usage, Version, NoDisplay };

struct EarlyExitCase {
    std::vector<std::string> args;
    bool windowSystem;
    Ends ends;
};

class EarlyExitRules : public testing::TestWithParam<EarlyExitCase> {};

TEST_P(EarlyExitRules, DecideBeforeAnythingStarts) {
    const auto& c = GetParam();
    const auto result = earlyExit(c.args, c.windowSystem);
    // Has to be an ASSERT: it leaves the test on a mismatch, so the switch below never
    // dereferences an empty result.
    ASSERT_EQ(result.has_value(), c.ends != Ends::No);
    if (!result)
        return;
    switch (c.ends) {
    case Ends::Usage:
        EXPECT_EQ(result->status, 0);
        EXPECT_TRUE(result->standardError.empty());
        EXPECT_TRUE(result->standardOutput.starts_with("Usage: hostkite [/batch [/wav FILE]]\n"));
        for (const char* word : {"/wav FILE", "ETC", "USE_HOSTS_FIRST", "--version"})
            EXPECT_NE(result->standardOutput.find(word), std::string::npos) << word;
        break;
    case Ends::Version:
        EXPECT_EQ(result->status, 0);
        EXPECT_TRUE(result->standardError.empty());
        // regex_match must cover the whole text, so "hostkite 1.2\n" passes, but a suffix after
        // the digits or a lost newline fails.
        EXPECT_TRUE(std::regex_match(result->standardOutput, std::regex("hostkite [0-9.]+\n")))
            << result->standardOutput;
        break;
    case Ends::NoDisplay:
        EXPECT_EQ(result->status, 2);
        EXPECT_TRUE(result->standardOutput.empty());
        EXPECT_TRUE(result->standardError.starts_with("hostkite: "));
        // One newline in all, together with the ending checked below, means the message is exactly
        // one line.
        EXPECT_EQ(std::count(result->standardError.begin(), result->standardError.end(), '\n'), 1);
        EXPECT_TRUE(result->standardError.ends_with("\n"));
        break;
    // Not reached, since an empty result has returned above; it keeps the switch complete over
    // Ends.
    case Ends::No:
        break;
    }
}

// Help and version count only directly after the program name: behind "x" or "/batch", "--help" is
// an ordinary argument and the display decides.
INSTANTIATE_TEST_SUITE_P(
    Table, EarlyExitRules,
    testing::Values(
        // With a window system the program starts, whatever the arguments but the two below.
        EarlyExitCase{{"hostkite"}, true, Ends::No},
        EarlyExitCase{{"hostkite", "/batch"}, true, Ends::No},
        EarlyExitCase{{"hostkite", "--HELP"}, true, Ends::No},
        EarlyExitCase{{"hostkite", "/batch", "--help"}, true, Ends::No},
        // Help and version need no display and come first.
        EarlyExitCase{{"hostkite", "--help"}, true, Ends::Usage},
        EarlyExitCase{{"hostkite", "--help"}, false, Ends::Usage},
        EarlyExitCase{{"hostkite", "-h", "/batch"}, false, Ends::Usage},
        EarlyExitCase{{"hostkite", "--version"}, true, Ends::Version},
        EarlyExitCase{{"hostkite", "--version", "extra"}, false, Ends::Version},
        // Without one only a batch run starts; "/batch" counts only exactly and first.
        EarlyExitCase{{"hostkite", "/batch"}, false, Ends::No},
        EarlyExitCase{{"hostkite", "/batch", "/wav", "x.wav"}, false, Ends::No},
        EarlyExitCase{{"hostkite"}, false, Ends::NoDisplay},
        EarlyExitCase{{"hostkite", "/BATCH"}, false, Ends::NoDisplay},
        EarlyExitCase{{"hostkite", "x", "/batch"}, false, Ends::NoDisplay},
        EarlyExitCase{{"hostkite", "/batch", "--help"}, false, Ends::No},
        EarlyExitCase{{"hostkite", "x", "--help"}, false, Ends::NoDisplay}));

} // namespace
