// RunHiddenCommand and GetTempDir against the real command processor.
#include "HiddenCommand.h"
#include "ServiceRules.h"
#include "TextRules.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace zelvona {
namespace {

using test::HelperProgram;
using test::TempFolder;

std::wstring Quoted(const std::filesystem::path& path) { return QuoteIfNeeded(path.wstring()); }

TEST(GetTempDir, IsTheSystemsTemporaryFolderWithOneTrailingBackslash) {
    const std::wstring dir = GetTempDir();
    // An assertion rather than an expectation, because back() on an empty string has no defined
    // result.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'\\');
    EXPECT_NE(dir.substr(dir.size() - 2), L"\\\\");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(GetTempDir, FollowsTmpGivenWithoutBackslash) {
    TempFolder folder(L"zelvona-tmp");
    // Declared after the folder, so it is destroyed first, while the folder it names still exists.
    test::ScopedEnv tmp(L"TMP", folder.str());
    EXPECT_EQ(GetTempDir(), folder.str() + L"\\");
}

TEST(RunHiddenCommand, CommandWithoutOutputGivesEmptyText) {
    EXPECT_EQ(RunHiddenCommand(L"rem nothing to say"), "");
    EXPECT_EQ(RunHiddenCommand(L"cd ."), "");
}

TEST(RunHiddenCommand, LongOutputOfBothStreamsIsJoinedInOrder) {
    // 40 lines of 75 bytes: about twelve 255-byte reads, stdout and stderr interleaved.
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        // "0039:" and its terminator take 6 of the 16 bytes.
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%04d:", i);
        expected += prefix;
        for (int j = 0; j < 68; ++j)
            expected += static_cast<char>('a' + (i + j) % 26);
        expected += "\r\n";
    }
    const std::string output = RunHiddenCommand(Quoted(HelperProgram(L"zelvona_test_chatter")) + L" 40 68");
    EXPECT_GT(output.size(), 255u * 10);
    EXPECT_EQ(output, expected);
}

TEST(RunHiddenCommand, PipesAndQuotesAreTheCommandProcessors) {
    // The pipe binds tighter than "&", so find filters the second echo alone and "alma" reaches
    // the output past it. A space before "&" or "|" would be echoed too.
    EXPECT_EQ(RunHiddenCommand(L"echo alma& echo korte| find \"korte\""), "alma\r\nkorte\r\n");
}

TEST(RunHiddenCommand, MissingProgramGivesTheCommandProcessorsErrorText) {
    const std::string output = RunHiddenCommand(L"zelvona_no_such_program_q7 /x");
    EXPECT_FALSE(output.empty());
    // The wording of the message depends on the system's language, so the test looks for the
    // program's name in it.
    EXPECT_NE(output.find("zelvona_no_such_program_q7"), std::string::npos) << output;
}

TEST(RunHiddenCommand, RunsInTheTemporaryFolderUnlessToldOtherwise) {
    const std::wstring temp = GetTempDir();
    const std::string expectedTemp = WideToUtf8(WithoutTrailingBackslash(temp)) + "\r\n";
    EXPECT_EQ(RunHiddenCommand(L"cd"), expectedTemp);
    EXPECT_EQ(RunHiddenCommand(L"cd", L""), expectedTemp);

    TempFolder folder(L"zelvona-cwd");
    EXPECT_EQ(RunHiddenCommand(L"cd", folder.str()), WideToUtf8(folder.str()) + "\r\n");
}

TEST(RunHiddenCommand, ReleasesEveryHandle) {
    RunHiddenCommand(L"echo warm up"); // first use loads what stays loaded
    const long before = test::OwnHandleCount();
    ASSERT_GT(before, 0);
    // Commands that work and commands that fail take turns, so a handle left open by either kind
    // adds up to at least five.
    for (int i = 0; i < 5; ++i) {
        RunHiddenCommand(L"echo x");
        RunHiddenCommand(L"zelvona_no_such_program_q7");
    }
    EXPECT_EQ(test::OwnHandleCount(), before);
}

TEST(RunHiddenCommand, BadWorkingFolderStartsNothingAndGivesEmptyText) {
    TempFolder folder(L"zelvona-gone");
    const std::wstring missing = folder.str() + L"\\does-not-exist";
    // Had the command run in some other folder, its echo would be in the result.
    EXPECT_EQ(RunHiddenCommand(L"echo should not run", missing), "");
}

} // namespace
} // namespace zelvona
