/*
 * Checks the launcher's command line in its two stages. Parse turns the words and an environment
 * value into options, or gives no result and a reason in `error`. CheckRoot then tells whether the
 * root folder can be used, with an empty text for yes and a reason otherwise.
 */
#include "shell/CommandLine.h"

#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using launcher::shell::CommandLine;

TEST(CommandLine, OptionsAreReadAndTheRootFallsBackToTheEnvironment)
{
    struct Case {
        std::vector<std::string> words;
        const char* environment;
        std::string root;
        double scale;
        bool log;
        bool help;
        bool headless { false };
    };
    // The option wins over the environment. A request for help parses even without a root, which
    // then stays empty. A scale of 0 means that none was given; it cannot be mistaken for a real
    // one, as Parse refuses 0.
    const Case cases[] = {
        { { "--root", "/a" }, nullptr, "/a", 0, false, false },
        { { "--root", "/a" }, "/env", "/a", 0, false, false },
        { {}, "/env", "/env", 0, false, false },
        { { "--time-scale", "2.5", "--log-stderr" }, "/env", "/env", 2.5, true, false },
        { { "--help" }, nullptr, "", 0, false, true },
        { { "-h", "--root", "/a" }, nullptr, "/a", 0, false, true },
        { { "--headless" }, "/env", "/env", 0, false, false, true },
    };
    for (const Case& c : cases) {
        std::string error;
        auto line = CommandLine::Parse(c.words, c.environment, error);
        ASSERT_TRUE(line) << error;
        EXPECT_EQ(line->root, c.root);
        EXPECT_EQ(line->time_scale.value_or(0), c.scale);
        EXPECT_EQ(line->log_stderr, c.log);
        EXPECT_EQ(line->help, c.help);
        EXPECT_EQ(line->headless, c.headless);
    }
}

TEST(CommandLine, WrongWordsAndAMissingRootAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> words;
        const char* environment;
        const char* reason;
    };
    // An empty environment value or folder counts as missing. The word "nan" can be read as a
    // number, yet it compares false with everything, so a check that only refused values of 0 or
    // less would let it through.
    const Case cases[] = {
        { {}, nullptr, "no device root" },
        { {}, "", "no device root" },
        { { "--root" }, nullptr, "--root needs a folder" },
        { { "--root", "" }, nullptr, "--root needs a folder" },
        { { "--time-scale" }, "/env", "--time-scale needs a number" },
        { { "--time-scale", "0" }, "/env", "above 0" },
        { { "--time-scale", "-1" }, "/env", "above 0" },
        { { "--time-scale", "fast" }, "/env", "above 0" },
        { { "--time-scale", "nan" }, "/env", "above 0" },
        { { "--verbose" }, "/env", "unknown option \"--verbose\"" },
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(CommandLine::Parse(c.words, c.environment, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(CommandLine, TheRootMustBeAFolderThatCanBeWritten)
{
    testing_support::TempDevice device;
    device.WriteFile("file", "x");
    device.MakeFolder("locked");
    // The owner may still list and enter the folder, so only the missing write permission can make
    // the check fail.
    std::filesystem::permissions(
        device.Host("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(CommandLine::CheckRoot(device.root().string()), "");
    EXPECT_NE(CommandLine::CheckRoot(device.Host("missing").string()).find("No such file"), std::string::npos);
    EXPECT_NE(CommandLine::CheckRoot(device.Host("file").string()).find("is not a folder"), std::string::npos);
    // Root may write anywhere: the check holds only for other users.
    if (::geteuid() != 0) {
        EXPECT_NE(CommandLine::CheckRoot(device.Host("locked").string()).find("cannot be read and written"),
            std::string::npos);
    }
}

}
