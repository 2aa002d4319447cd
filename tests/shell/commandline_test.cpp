/*
 * Pins how parseCommandLine turns an argument list into a batch flag, a sound file and a sound
 * switch. Each table row becomes one run of the test body, which passes in its own file check, so
 * the disk is not touched.
 */
#include "shell/commandline.h"

#include <gtest/gtest.h>

namespace {

struct CommandLineCase {
    std::vector<std::string> args;
    bool batchMode;
    std::string soundFile;
    // Separate from soundFile, because a path that does not exist is still kept: "/missing.wav"
    // stays in soundFile while this is false.
    bool soundEnabled;
};

class CommandLineRules : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineRules, SetTheProcessFlags) {
    const auto& c = GetParam();
    const auto exists = [](const std::string& path) { return path == "/sounds/done.wav"; };
    const CommandLine result = parseCommandLine(c.args, exists);
    EXPECT_EQ(result.batchMode, c.batchMode);
    EXPECT_EQ(result.soundFile, c.soundFile);
    EXPECT_EQ(result.soundEnabled, c.soundEnabled);
}

// "/batch" counts only directly after the program name and in lower case; "/wavefile" works like
// "/wav", but "/WAV" does not.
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
