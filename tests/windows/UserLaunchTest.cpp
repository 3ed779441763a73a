// StartAsSignedInUser: the installed program's start at the end of an install,
// with the recording helper in the program's place. Wine gives the test
// process a split token's elevated half, as the setup has on Windows, and its
// desktop shell answers the shell's way of starting programs.
#include "UserLaunch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <thread>

namespace zelvona {

// For readable failures.
void PrintTo(UserLaunchWay way, std::ostream* out) {
    *out << (way == UserLaunchWay::ThroughDesktopShell ? "ThroughDesktopShell"
             : way == UserLaunchWay::Directly          ? "Directly"
                                                       : "NotStarted");
}

namespace {

namespace fs = std::filesystem;
using test::HelperProgram;
using test::ReadFileBytes;
using test::ScopedEnv;
using test::TempFolder;

using Record = std::map<std::string, std::string>;

// The first block a recorder wrote to `log`, once complete; empty when none
// came in time. Programs the shell starts are not ours to wait for.
Record WaitForRecord(const fs::path& log) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::string text = ReadFileBytes(log);
        const size_t end = text.find("\nend\n");
        if (end != std::string::npos)
            return test::ParseRecord(text.substr(0, end));
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

size_t BlockCount(const fs::path& log) {
    const std::string text = ReadFileBytes(log);
    size_t count = 0;
    for (size_t at = text.find("\nend\n"); at != std::string::npos;
         at = text.find("\nend\n", at + 1))
        ++count;
    return count;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The process's current folder for a scope: a setup started from Downloads.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() {
        std::error_code ignored;
        fs::current_path(saved_, ignored);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path saved_;
};

TOKEN_ELEVATION_TYPE OwnElevationType() {
    UniqueHandle token;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Put()))
        ::GetTokenInformation(token.Get(), TokenElevationType, &type, sizeof type, &size);
    return type;
}

// A primary token of the unelevated half of this process's split token.
UniqueHandle UnelevatedToken() {
    UniqueHandle own, primary;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.Put()) ||
        !::GetTokenInformation(own.Get(), TokenLinkedToken, &linked, sizeof linked, &size))
        return primary;
    const UniqueHandle linkedToken(linked.LinkedToken);
    ::DuplicateTokenEx(linkedToken.Get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                       TokenPrimary, primary.Put());
    return primary;
}

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

std::wstring Failure(const std::wstring& path, DWORD code) {
    return path + L": " + Utf8ToWide(SystemErrorText(code));
}

class StartAsSignedInUserTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(programFolder);
        fs::create_directories(dataFolder);
        fs::create_directories(downloads);
        fs::copy_file(HelperProgram(L"zelvona_test_recorder"), program);
    }

    // A start that must work, waited for: whatever an earlier call started
    // has had its time by then too.
    Record StartAndWait() {
        const UserLaunchResult result =
            StartAsSignedInUser(program.wstring(), L"", dataFolder.wstring());
        EXPECT_NE(result.Way, UserLaunchWay::NotStarted) << WideToUtf8(result.Error);
        return WaitForRecord(log);
    }

    TempFolder work{L"zelvona-userlaunch"};
    // Blanks in the path, as under Program Files.
    fs::path programFolder = work / L"Program Files" / L"Zelvona";
    fs::path program = programFolder / L"Zelvona.exe";
    // Each copy logs beside itself: one the shell starts has the shell's
    // environment, not this process's.
    ScopedEnv ownLogs{L"ZELVONA_RECORDER_LOG", L""};
    fs::path log = program.wstring() + L".log";
    fs::path dataFolder = work / L"adat ő";
    fs::path downloads = work / L"Letöltések";
};

TEST_F(StartAsSignedInUserTest, ElevatedSetupHasTheDesktopShellStartIt) {
    ASSERT_EQ(OwnElevationType(), TokenElevationTypeFull)
        << "the test needs the elevated half of a split token, as the setup runs with";
    const std::wstring parameters = L"/adat " + Quoted(dataFolder.wstring()) + L" -ő";
    UserLaunchResult result;
    {
        CurrentFolder inDownloads(downloads);
        result = StartAsSignedInUser(program.wstring(), parameters, dataFolder.wstring());
    }
    EXPECT_EQ(result.Way, UserLaunchWay::ThroughDesktopShell);
    EXPECT_EQ(WideToUtf8(result.Error), "");

    const Record record = WaitForRecord(log);
    ASSERT_FALSE(record.empty()) << "the program did not start";
    EXPECT_EQ(record.at("cmdline"), WideToUtf8(Quoted(program.wstring()) + L" " + parameters));
    EXPECT_EQ(record.at("cwd"), WideToUtf8(dataFolder.wstring()));
    EXPECT_EQ(record.at("show"), "1"); // SW_SHOWNORMAL
    // Started by the shell's process, so with the shell's token.
    EXPECT_NE(record.at("parent"), std::to_string(::GetCurrentProcessId()));
    EXPECT_EQ(Lower(record.at("parentexe")), "explorer.exe");
}

// Unelevated, the shell would give nothing more: the caller starts it itself,
// in the given folder, not in the one it was started from.
TEST_F(StartAsSignedInUserTest, UnelevatedCallerStartsItDirectly) {
    const UniqueHandle unelevated = UnelevatedToken();
    ASSERT_TRUE(unelevated) << "no unelevated token: " << ::GetLastError();
    const fs::path notAProgram = programFolder / L"Szöveg.exe";
    std::ofstream(notAProgram) << "this is text, not a program";

    struct Case {
        fs::path program;
        std::string way;
    } cases[] = {
        {program, "directly"}, {notAProgram, "notstarted"}, // only starting it shows that
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.program.wstring()));
        const fs::path resultFile = work / L"eredmény.txt";
        fs::remove(resultFile);
        std::wstring commandLine = L"zelvona_test_userlaunch " + Quoted(resultFile.wstring()) +
                                   L" " + Quoted(c.program.wstring()) + L" \"-nyit ő\" " +
                                   Quoted(dataFolder.wstring());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(::CreateProcessAsUserW(
            unelevated.Get(), HelperProgram(L"zelvona_test_userlaunch").c_str(), commandLine.data(),
            nullptr, nullptr, FALSE, 0, nullptr, downloads.c_str(), &startup, &info))
            << ::GetLastError();
        const UniqueHandle caller(info.hProcess), callerThread(info.hThread);
        ASSERT_EQ(::WaitForSingleObject(caller.Get(), 30000), WAIT_OBJECT_0);
        DWORD exitCode = 99;
        ASSERT_TRUE(::GetExitCodeProcess(caller.Get(), &exitCode));
        ASSERT_EQ(exitCode, 0u);

        const std::string outcome = ReadFileBytes(resultFile);
        EXPECT_EQ(outcome.substr(0, outcome.find('\n')), "way=" + c.way);
        if (c.way == "notstarted") {
            EXPECT_EQ(outcome.find("error=" + WideToUtf8(c.program.wstring()) + ": "),
                      outcome.find('\n') + 1)
                << outcome;
            continue;
        }
        EXPECT_EQ(outcome, "way=directly\nerror=\n");
        const Record record = WaitForRecord(log);
        ASSERT_FALSE(record.empty()) << "the program did not start";
        EXPECT_EQ(record.at("cmdline"), WideToUtf8(Quoted(program.wstring()) + L" -nyit ő"));
        EXPECT_EQ(record.at("self"), WideToUtf8(program.wstring()));
        EXPECT_EQ(record.at("cwd"), WideToUtf8(dataFolder.wstring()));
        EXPECT_EQ(record.at("show"), "1"); // SW_SHOWNORMAL
        EXPECT_EQ(record.at("parent"), std::to_string(info.dwProcessId));
        EXPECT_EQ(record.at("elevation"), "3") << "the caller's own unelevated token";
    }
}

// The shell reports nothing back, so these are found out before any start.
TEST_F(StartAsSignedInUserTest, MissingOrWrongFilesAreNamedWithTheSystemsReason) {
    const fs::path missingFolder = work / L"nincs ilyen mappa";
    struct Case {
        fs::path program;
        fs::path folder;
        fs::path named;
        DWORD reason;
    } cases[] = {
        {programFolder / L"Nincs.exe", dataFolder, programFolder / L"Nincs.exe",
         ERROR_FILE_NOT_FOUND},
        {missingFolder / L"Zelvona.exe", dataFolder, missingFolder / L"Zelvona.exe",
         ERROR_PATH_NOT_FOUND},
        {programFolder, dataFolder, programFolder, ERROR_ACCESS_DENIED},
        {program, missingFolder, missingFolder, ERROR_FILE_NOT_FOUND},
        {program, program, program, ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        const UserLaunchResult result =
            StartAsSignedInUser(c.program.wstring(), L"", c.folder.wstring());
        EXPECT_EQ(result.Way, UserLaunchWay::NotStarted) << WideToUtf8(c.program.wstring());
        EXPECT_EQ(WideToUtf8(result.Error), WideToUtf8(Failure(c.named.wstring(), c.reason)));
    }
    ASSERT_FALSE(StartAndWait().empty());
    EXPECT_EQ(BlockCount(log), 1u) << "only the last call started the program";
}

// A name that is not a full path would be looked for in the setup's current
// folder (Downloads), where anyone may have left a Zelvona.exe.
TEST_F(StartAsSignedInUserTest, NamesThatAreNotFullPathsAreRefusedNotSearched) {
    const fs::path planted = downloads / L"Zelvona.exe";
    fs::copy_file(program, planted);
    const std::wstring full = planted.wstring();
    ASSERT_EQ(full.substr(1, 2), L":\\");
    struct Case {
        std::wstring program;
        std::wstring folder;
        std::wstring named;
    } cases[] = {
        {L"Zelvona.exe", dataFolder.wstring(), L"Zelvona.exe"},
        {full.substr(2), dataFolder.wstring(), full.substr(2)}, // "\Users\..."
        {full.substr(0, 2) + L"Zelvona.exe", dataFolder.wstring(),
         full.substr(0, 2) + L"Zelvona.exe"},
        {L"", dataFolder.wstring(), L""},
        {program.wstring(), L".", L"."},
        {program.wstring(), L"", L""},
    };
    {
        CurrentFolder inDownloads(downloads);
        for (const Case& c : cases) {
            const UserLaunchResult result = StartAsSignedInUser(c.program, L"", c.folder);
            EXPECT_EQ(result.Way, UserLaunchWay::NotStarted)
                << WideToUtf8(c.program) << " in " << WideToUtf8(c.folder);
            EXPECT_EQ(WideToUtf8(result.Error), WideToUtf8(Failure(c.named, ERROR_BAD_PATHNAME)));
        }
    }
    ASSERT_FALSE(StartAndWait().empty());
    EXPECT_EQ(BlockCount(log), 1u);
    EXPECT_FALSE(fs::exists(planted.wstring() + L".log")) << "the planted program ran";
}

TEST_F(StartAsSignedInUserTest, ReleasesWhatItTakes) {
    ASSERT_FALSE(StartAndWait().empty()); // COM's own first-use set-up
    const long before = test::OwnHandleCount();
    ASSERT_GT(before, 0);
    for (size_t i = 2; i <= 4; ++i) {
        StartAsSignedInUser(program.wstring(), L"", dataFolder.wstring());
        StartAsSignedInUser((programFolder / L"Nincs.exe").wstring(), L"", dataFolder.wstring());
        for (int wait = 0; wait < 600 && BlockCount(log) < i; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(BlockCount(log), i);
    }
    EXPECT_EQ(test::OwnHandleCount(), before);
}

} // namespace
} // namespace zelvona
