// One setup at a time: a setup started while another one runs says so and
// ends with 1, touching nothing, whether a person or a deployment script
// started it; what installs nothing (the package build, the help) still runs.
#include "ShippedSetup.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>

using namespace zelvona;
using namespace zelvona::e2e;

namespace {

const std::wstring kAlreadyRunning =
    L"A Zelvona telepítő már fut. Várja meg, amíg befejeződik, és csak azután indítsa el újra.";

// Names and sizes of the files in a folder and below it.
std::map<std::wstring, uintmax_t> Listing(const fs::path& folder) {
    std::map<std::wstring, uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).wstring()] =
            entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

using SetupTurn = ShippedSetup;

// A standard user's program that has taken names first and keeps them
// (tests/windows/helpers/squatter.cpp); ended when the owner goes.
class Squatter {
public:
    Squatter(const fs::path& ready, const std::vector<std::wstring>& names) {
        const UniqueHandle unelevated = test::UnelevatedToken();
        if (!unelevated) {
            problem_ = "no unelevated token";
            return;
        }
        const fs::path helper =
            test::BuildFolder() / L"tests" / L"windows" / L"zelvona_test_squatter.exe";
        std::wstring commandLine = L"zelvona_test_squatter \"" + ready.wstring() + L"\"";
        for (const std::wstring& name : names)
            commandLine += L" \"" + name + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessAsUserW(unelevated.Get(), helper.c_str(), commandLine.data(), nullptr,
                                  nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                                  &info)) {
            problem_ = "the squatter did not start: " + std::to_string(GetLastError());
            return;
        }
        process_.Reset(info.hProcess);
        const UniqueHandle thread(info.hThread);
        if (!WaitFor([&] { return fs::exists(ready); }, 30s))
            problem_ = "the squatter took nothing";
    }
    ~Squatter() {
        if (process_) {
            TerminateProcess(process_.Get(), 0);
            WaitForSingleObject(process_.Get(), 10000);
        }
    }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;
    const std::string& Problem() const { return problem_; }

private:
    UniqueHandle process_;
    std::string problem_;
};

struct SecondSetup {
    const char* name;
    std::vector<std::wstring> arguments;
    bool withLog = false; // /LOG naming a file of its own
    bool box = false;     // says so in the program's box, answered here
    DWORD exitCode = 1;
    bool inProductFolder = false; // started in the product files' folder
};

TEST_F(SetupTurn, ASecondSetupWhileTheWizardIsOpenEndsAndTouchesNothing) {
    const auto first = Start({});
    ASSERT_TRUE(first->WaitForMainWindow());
    const WindowReport report = first->Report();
    const auto shipped = Listing(setupDir);
    const fs::path products = tmp / L"termek";
    fs::remove(products / L"Zelvona.daz");

    const SecondSetup seconds[] = {
        {.name = "the wizard", .arguments = {}, .box = true},
        {.name = "/SILENT", .arguments = {L"/SILENT"}, .withLog = true, .box = true},
        {.name = "/VERYSILENT /SUPPRESSMSGBOXES",
         .arguments = {L"/VERYSILENT", L"/SUPPRESSMSGBOXES"},
         .withLog = true},
        // Building a package installs nothing: it needs no turn.
        {.name = "the package build",
         .arguments = {L"létrehoz", L"/VERYSILENT"},
         .exitCode = 0,
         .inProductFolder = true},
        {.name = "the help",
         .arguments = {L"/?", L"/VERYSILENT", L"/SUPPRESSMSGBOXES"},
         .exitCode = 0},
    };
    int number = 0;
    for (const SecondSetup& row : seconds) {
        SCOPED_TRACE(row.name);
        std::vector<std::wstring> arguments = row.arguments;
        const fs::path log = tmp / (L"masodik-" + std::to_wstring(++number) + L".log");
        if (row.withLog)
            arguments.push_back(L"/LOG=" + log.wstring());
        const auto second = Start(arguments, row.inProductFolder ? products : fs::path());
        if (row.box) {
            const HWND box = second->WaitForDialog(L"Információ", 30s);
            ASSERT_TRUE(box) << "no box; exit code " << second->WaitForExit(1s).value_or(259);
            EXPECT_NE(BoxText(box).find(kAlreadyRunning), std::wstring::npos) << Utf8(BoxText(box));
            Click(ChildWithText(box, L"OK"));
        }
        EXPECT_EQ(second->WaitForExit(60s), std::optional<DWORD>(row.exitCode));
        if (row.withLog) {
            const std::string said = test::ReadFileBytes(log);
            EXPECT_NE(said.find(Utf8(kAlreadyRunning)), std::string::npos) << said;
            EXPECT_NE(said.find("Eredmény: kilépési kód 1 – "), std::string::npos) << said;
        }
    }
    EXPECT_TRUE(test::ReadFileBytes(products / L"Zelvona.daz") ==
                test::ReadFileBytes(setupDir / L"Zelvona.daz"))
        << "the package was not built beside the running wizard";

    // Nothing installed, nothing started, the setup folder as shipped.
    EXPECT_EQ(test::RegistryValue(test::kSettingsKey, L"InstallPath"), L"");
    EXPECT_EQ(ServerInstallerRuns(), 0u);
    EXPECT_EQ(Listing(setupDir), shipped);

    // The first one's turn was never taken: it installs as ever.
    ASSERT_TRUE(first->Running());
    ASSERT_TRUE(PressInstall(report));
    EXPECT_EQ(ConfirmSuccess(*first), std::optional<DWORD>(0));
    ExpectProgramInstalled();
    WaitForInstalledProgram();
    EXPECT_EQ(ServerInstallerRuns(), 1u);
}

// Any user can make a mutex in Global\, and before, one of the name the
// setups used kept every later setup out. A standard user's program holding
// that name, and others one could guess, keeps nobody out, and the turn is
// still the setups' own: a second setup beside the first is refused. Where
// Windows has no private namespace (XP, Wine) the setups pass over names
// others took to the next of a short row; with every one taken, a setup
// still runs.
TEST_F(SetupTurn, NamesAnyUserTookFirstKeepNoSetupOut) {
    const std::wstring used = L"Global\\ZelvonaTelepito.Fut";
    std::vector<std::wstring> wholeRow = {used};
    for (int number = 2; number <= 8; ++number)
        wholeRow.push_back(used + L"." + std::to_wstring(number));
    struct Case {
        const char* what;
        std::vector<std::wstring> names;
        bool secondRefused;
    } cases[] = {
        {"the name the setups used, and guesses",
         {used, L"Local\\ZelvonaTelepito.Fut", L"ZelvonaTelepito.Fut", L"Global\\ZelvonaTelepito",
          L"Global\\Zelvona"},
         true},
        {"every name of the row", wholeRow, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path ready = tmp / (L"foglalt-" + std::to_wstring(++number) + L".txt");
        const Squatter squatter(ready, c.names);
        ASSERT_EQ(squatter.Problem(), "");
        const std::string taken = test::ReadFileBytes(ready);
        for (const std::wstring& name : c.names)
            EXPECT_NE(taken.find(Utf8(name) + "=made\n"), std::string::npos) << taken;

        const auto first = Start({});
        ASSERT_TRUE(first->WaitForMainWindow())
            << "kept out: " << Utf8(BoxText(first->FindOtherWindow()));
        if (!c.secondRefused)
            continue;
        const fs::path log = tmp / (L"masodik-" + std::to_wstring(number) + L".log");
        const auto second = Start({L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/LOG=" + log.wstring()});
        EXPECT_EQ(second->WaitForExit(60s), std::optional<DWORD>(1));
        const std::string said = test::ReadFileBytes(log);
        EXPECT_NE(said.find(Utf8(kAlreadyRunning)), std::string::npos) << said;
        EXPECT_EQ(ServerInstallerRuns(), 0u);
    }
}

TEST_F(SetupTurn, AnUnattendedSecondSetupEndsWithOneAndLeavesTheRunningLogWhole) {
    // The first one's server installer takes its time, so the second one
    // comes while the first is installing.
    const test::ScopedEnv slowServer(L"ZELVONA_RECORDER_SLEEP", L"4000");
    const fs::path firstLog = tmp / L"telepites.log";
    const auto first = Start({L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/COMPONENTS=dbserver",
                              L"/LOG=" + firstLog.wstring()});
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string log = test::ReadFileBytes(firstLog);
            return log.find("Program indítása") != std::string::npos &&
                   log.find("Firebird.exe") != std::string::npos;
        },
        60s))
        << "the first setup did not start the server's installer:\n"
        << test::ReadFileBytes(firstLog);

    // A script run twice with the same log, and once with a log of its own.
    const fs::path ownLog = tmp / L"masodik.log";
    for (const fs::path& log : {firstLog, ownLog}) {
        SCOPED_TRACE(Utf8(log.filename().wstring()));
        const auto second = Start({L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/LOG=" + log.wstring()});
        EXPECT_EQ(second->WaitForExit(60s), std::optional<DWORD>(1));
    }
    const std::string said = test::ReadFileBytes(ownLog);
    EXPECT_NE(said.find(Utf8(kAlreadyRunning)), std::string::npos) << said;
    EXPECT_NE(said.find("Eredmény: kilépési kód 1 – "), std::string::npos) << said;

    EXPECT_EQ(first->WaitForExit(90s), std::optional<DWORD>(0));
    const std::string firstSaid = test::ReadFileBytes(firstLog);
    EXPECT_EQ(firstSaid.find(Utf8(kAlreadyRunning)), std::string::npos) << firstSaid;
    EXPECT_EQ(firstSaid.find('\0'), std::string::npos) << "the log was written over";
    // Begun once, by its own setup: one byte-order mark, at its start.
    EXPECT_EQ(firstSaid.rfind("\xEF\xBB\xBF"), 0u) << firstSaid;
    EXPECT_EQ(said.rfind("\xEF\xBB\xBF"), 0u) << said;
    // Its own opening lines, once: the log was not begun again.
    EXPECT_EQ(firstSaid.find("Parancssor: "), firstSaid.rfind("Parancssor: ")) << firstSaid;
    EXPECT_NE(firstSaid.find("Eredmény: kilépési kód 0"), std::string::npos) << firstSaid;
    EXPECT_EQ(ServerInstallerRuns(), 1u);
}

} // namespace
