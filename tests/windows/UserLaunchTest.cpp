// StartAsSignedInUser: the installed program's start at the end of an install,
// with the recording helper in the program's place; OpenAsSignedInUser: the
// help page, with the recording helper as the handler of an address. Wine
// gives the test process a split token's elevated half, as the setup has on
// Windows, and its desktop shell answers the shell's way of starting programs.
// A shell that fails stands in for a machine where there is none to ask.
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
             : way == UserLaunchWay::Withheld          ? "Withheld"
                                                       : "NotStarted");
}
void PrintTo(RightsBesideShell rights, std::ostream* out) {
    *out << (rights == RightsBesideShell::Same          ? "Same"
             : rights == RightsBesideShell::Elevated    ? "Elevated"
             : rights == RightsBesideShell::AnotherUser ? "AnotherUser"
                                                        : "NoShell");
}

namespace {

namespace fs = std::filesystem;
using test::HelperProgram;
using test::ReadFileBytes;
using test::ScopedEnv;
using test::TempFolder;
using test::UnelevatedToken;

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

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

std::wstring Failure(const std::wstring& path, DWORD code) {
    return path + L": " + Utf8ToWide(SystemMessage(code));
}

// The desktop shell's way, failing as it does where there is no shell to ask
// (a deployment tool's SYSTEM, psexec) or the shell refuses; counts its calls.
int g_shellAsked = 0;
long FailingShell(const std::wstring&, const std::wstring&, const std::wstring&, int) {
    ++g_shellAsked;
    return E_ACCESSDENIED;
}

// An address scheme whose handler is a copy of the recorder, registered as a
// browser registers itself, for the test's lifetime. (Wine's classes root
// has no per-user part.)
class ScopedAddressHandler {
public:
    ScopedAddressHandler(const std::wstring& scheme, const fs::path& handler) : key_(scheme) {
        fs::copy_file(HelperProgram(L"zelvona_test_recorder"), handler);
        const std::wstring command = Quoted(handler.wstring()) + L" \"%1\"";
        ok_ = Set(key_, L"", L"URL:" + scheme) && Set(key_, L"URL Protocol", L"") &&
              Set(key_ + L"\\shell\\open\\command", L"", command);
    }
    ~ScopedAddressHandler() { ::RegDeleteTreeW(HKEY_CLASSES_ROOT, key_.c_str()); }
    ScopedAddressHandler(const ScopedAddressHandler&) = delete;
    ScopedAddressHandler& operator=(const ScopedAddressHandler&) = delete;
    bool Registered() const { return ok_; }

private:
    // The process's own registry view: the shell reads that one.
    static bool Set(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
        UniqueHKey opened;
        return ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                 nullptr, opened.Put(), nullptr) == ERROR_SUCCESS &&
               ::RegSetValueExW(
                   opened.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

    std::wstring key_;
    bool ok_ = false;
};

// Runs the userlaunch helper under `token` with these arguments and returns
// what it wrote; empty (with the failure added) when it did not run through.
std::string RunHelperAs(HANDLE token, const std::wstring& arguments, const fs::path& resultFile,
                        const fs::path& currentFolder, DWORD* processId = nullptr) {
    fs::remove(resultFile);
    std::wstring commandLine = L"zelvona_test_userlaunch " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessAsUserW(token, HelperProgram(L"zelvona_test_userlaunch").c_str(),
                                commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                currentFolder.c_str(), &startup, &info)) {
        ADD_FAILURE() << "the helper did not start: " << ::GetLastError();
        return {};
    }
    const UniqueHandle caller(info.hProcess), callerThread(info.hThread);
    DWORD exitCode = 99;
    if (::WaitForSingleObject(caller.Get(), 30000) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(caller.Get(), &exitCode) || exitCode != 0) {
        ADD_FAILURE() << "the helper did not end with 0: " << exitCode;
        return {};
    }
    if (processId)
        *processId = info.dwProcessId;
    return ReadFileBytes(resultFile);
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
// in the given folder, not in the one it was started from, and asks no shell
// (a failing one changes nothing).
TEST_F(StartAsSignedInUserTest, UnelevatedCallerStartsItDirectly) {
    const UniqueHandle unelevated = UnelevatedToken();
    ASSERT_TRUE(unelevated) << "no unelevated token: " << ::GetLastError();
    const fs::path notAProgram = programFolder / L"Szöveg.exe";
    std::ofstream(notAProgram) << "this is text, not a program";

    struct Case {
        fs::path program;
        bool failingShell;
        std::string way;
    } cases[] = {
        {program, false, "directly"},
        {program, true, "directly"},
        {notAProgram, false, "notstarted"}, // only starting it shows that
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.program.wstring()) + (c.failingShell ? ", failing shell" : ""));
        const fs::path resultFile = work / L"eredmény.txt";
        fs::remove(resultFile.wstring() + L".asked");
        fs::remove(log);
        DWORD callerId = 0;
        const std::string outcome =
            RunHelperAs(unelevated.Get(),
                        std::wstring(c.failingShell ? L"--failing-shell " : L"") +
                            Quoted(resultFile.wstring()) + L" " + Quoted(c.program.wstring()) +
                            L" \"-nyit ő\" " + Quoted(dataFolder.wstring()),
                        resultFile, downloads, &callerId);
        ASSERT_FALSE(outcome.empty());
        EXPECT_EQ(outcome.substr(0, outcome.find('\n')), "way=" + c.way);
        EXPECT_FALSE(fs::exists(resultFile.wstring() + L".asked")) << "the shell was asked";
        if (c.way == "notstarted") {
            EXPECT_NE(outcome.find("\nerror=" + WideToUtf8(c.program.wstring()) + ": "),
                      std::string::npos)
                << outcome;
            continue;
        }
        EXPECT_EQ(outcome, "way=directly\nrights=same\nerror=\n");
        const Record record = WaitForRecord(log);
        ASSERT_FALSE(record.empty()) << "the program did not start";
        EXPECT_EQ(record.at("cmdline"), WideToUtf8(Quoted(program.wstring()) + L" -nyit ő"));
        EXPECT_EQ(record.at("self"), WideToUtf8(program.wstring()));
        EXPECT_EQ(record.at("cwd"), WideToUtf8(dataFolder.wstring()));
        EXPECT_EQ(record.at("show"), "1"); // SW_SHOWNORMAL
        EXPECT_EQ(record.at("parent"), std::to_string(callerId));
        EXPECT_EQ(record.at("elevation"), "3") << "the caller's own unelevated token";
    }
}

// Where the shell cannot start it for the signed-in user (no shell in the
// session, or it refuses), an elevated setup starts nothing rather than
// giving the program its own rights, and says why.
TEST_F(StartAsSignedInUserTest, ElevatedWithoutTheShellsWayStartsNothingAndSaysWhy) {
    ASSERT_EQ(OwnElevationType(), TokenElevationTypeFull)
        << "the test needs the elevated half of a split token, as the setup runs with";
    g_shellAsked = 0;
    const UserLaunchResult result =
        StartAsSignedInUser(program.wstring(), L"", dataFolder.wstring(), FailingShell);
    EXPECT_EQ(result.Way, UserLaunchWay::Withheld);
    EXPECT_EQ(result.Rights, RightsBesideShell::Elevated);
    EXPECT_EQ(WideToUtf8(result.Error), SystemMessage(static_cast<DWORD>(E_ACCESSDENIED)));
    EXPECT_EQ(g_shellAsked, 1);
    // The start that works afterwards is the only one the program saw.
    ASSERT_FALSE(StartAndWait().empty());
    EXPECT_EQ(BlockCount(log), 1u) << "the program was started with the setup's rights";
}

// The help page: the handler of its address, whoever registered it, runs as
// the signed-in user, never with the setup's rights.
TEST_F(StartAsSignedInUserTest, TheHelpPageOpensAsTheSignedInUserOrNotAtAll) {
    ASSERT_EQ(OwnElevationType(), TokenElevationTypeFull);
    const fs::path handler = work / L"Böngésző.exe";
    const fs::path handlerLog = handler.wstring() + L".log";
    const ScopedAddressHandler registered(L"zelvona-sugo", handler);
    ASSERT_TRUE(registered.Registered());
    const std::wstring address = L"zelvona-sugo://www.zelvona.hu/02.htm";

    // No shell to ask: nothing opens.
    g_shellAsked = 0;
    UserLaunchResult result = OpenAsSignedInUser(address, FailingShell);
    EXPECT_EQ(result.Way, UserLaunchWay::Withheld);
    EXPECT_EQ(result.Rights, RightsBesideShell::Elevated);
    EXPECT_EQ(g_shellAsked, 1);

    // Through the shell: the handler is the shell's child.
    {
        CurrentFolder inDownloads(downloads);
        result = OpenAsSignedInUser(address);
    }
    EXPECT_EQ(result.Way, UserLaunchWay::ThroughDesktopShell) << WideToUtf8(result.Error);
    const Record record = WaitForRecord(handlerLog);
    ASSERT_FALSE(record.empty()) << "the handler did not run";
    EXPECT_NE(record.at("cmdline").find(WideToUtf8(address)), std::string::npos)
        << record.at("cmdline");
    EXPECT_NE(record.at("parent"), std::to_string(::GetCurrentProcessId()));
    EXPECT_EQ(Lower(record.at("parentexe")), "explorer.exe");
    EXPECT_EQ(BlockCount(handlerLog), 1u) << "the handler ran while no shell could open it";

    // Unelevated, the caller opens it itself, and asks no shell.
    const UniqueHandle unelevated = UnelevatedToken();
    ASSERT_TRUE(unelevated) << "no unelevated token: " << ::GetLastError();
    const fs::path resultFile = work / L"súgó.txt";
    fs::remove(handlerLog);
    DWORD callerId = 0;
    const std::string outcome = RunHelperAs(unelevated.Get(),
                                            L"--failing-shell " + Quoted(resultFile.wstring()) +
                                                L" --open " + Quoted(address),
                                            resultFile, downloads, &callerId);
    EXPECT_EQ(outcome, "way=directly\nrights=same\nerror=\n");
    EXPECT_FALSE(fs::exists(resultFile.wstring() + L".asked")) << "the shell was asked";
    const Record direct = WaitForRecord(handlerLog);
    ASSERT_FALSE(direct.empty()) << "the handler did not run";
    EXPECT_EQ(direct.at("elevation"), "3") << "the caller's own unelevated token";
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
