// The built setup program run unattended under Wine, as a deployment script
// runs it: no window may appear, and the exit code, the log and the machine
// afterwards must agree. The programs the setup starts are the recording
// stand-in (tests/windows/helpers/recorder.cpp) under their expected names,
// and the package's "Zelvona.exe" is that stand-in too, so its start shows.
#include "Archive.h"
#include "FileAccess.h"
#include "ProductBuild.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "WinHandles.h"
#include "WinTwin.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <thread>

using namespace zelvona;
using namespace zelvona::test;

namespace {

const std::wstring kUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zelvona";

fs::path BuildDir() {
    wchar_t self[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    // <build>/tests/unattended/<this>.exe
    return fs::path(self).parent_path().parent_path().parent_path();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes over a program file that a process just started from it may still
// hold open (Wine ends processes with a delay): tries for five seconds.
bool OverwriteWhenFree(const fs::path& path, const std::string& bytes) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) &&
                out.flush())
                return true;
        }
        Sleep(100);
    }
    return false;
}

// A REG_SZ value in the 32-bit view, where the program writes; empty when missing.
std::wstring ReadSetting(const std::wstring& key, const wchar_t* name) {
    UniqueHKey opened;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | kRegistryView, opened.Put()) !=
        ERROR_SUCCESS) {
        opened.Release();
        return {};
    }
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(opened.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return buffer;
}

struct Outcome {
    DWORD exitCode = 0;
    bool windowSeen = false;
    bool progressBarSeen = false; // a visible progress bar in a window of the program
    bool timedOut = false;
};

struct WindowSearch {
    DWORD processId;
    bool found;
    bool progressBar;
};

BOOL CALLBACK FindVisibleProgressBar(HWND child, LPARAM param) {
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (lstrcmpiW(className, PROGRESS_CLASSW) == 0 && IsWindowVisible(child)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = true;
        EnumChildWindows(window, FindVisibleProgressBar,
                         reinterpret_cast<LPARAM>(&search->progressBar));
    }
    return TRUE;
}

// A setup folder as shipped: the program, its package and the database
// server's installer; plus the access tool's stand-in, found there first.
class UnattendedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        setupDir = tmp / L"Telepítő";
        fs::create_directories(setupDir);
        fs::copy_file(BuildDir() / L"setup" / L"ZelvonaTelepito.exe",
                      setupDir / L"ZelvonaTelepito.exe");
        const fs::path recorder = BuildDir() / L"tests" / L"windows" / L"zelvona_test_recorder.exe";
        fs::copy_file(recorder, setupDir / L"Firebird.exe");
        fs::copy_file(recorder, setupDir / L"cacls.exe");

        const fs::path source = tmp / L"termek";
        fs::create_directories(source / L"data");
        fs::copy_file(recorder, source / L"Zelvona.exe");
        WriteFileBytes(source / L"data" / L"Zelvona.fdb", std::string(70000, 'D'));
        WriteFileBytes(source / L"Zelvona.ini", "[Adatbazis]\r\n");
        WriteFileBytes(source / L"ZelvonaEltavolito.exe", "MZ uninstaller");
        WriteFileBytes(source / L"libeay32.dll", "MZ libeay32");
        WriteFileBytes(source / L"ssleay32.dll", "MZ ssleay32");
        TXArchive archive;
        ASSERT_TRUE(BuildProductPackage(archive, source));
        fs::copy_file(source / L"Zelvona.daz", setupDir / L"Zelvona.daz");
        programBytes = ReadFileBytes(source / L"Zelvona.exe");
    }
    void TearDown() override { Clean(); }

    static void Clean() {
        std::error_code ec;
        for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_COMMON_APPDATA}) {
            const fs::path folder =
                fs::path(GetSpecialFolderPath(TwinFolderCsidl(csidl))) / L"Zelvona";
            // The installed program started by a run may still be ending.
            for (int attempt = 0; attempt < 50 && fs::exists(folder); ++attempt) {
                fs::remove_all(folder, ec);
                if (ec)
                    Sleep(100);
            }
        }
        fs::remove_all(fs::path(GetSpecialFolderPath(CSIDL_PROGRAMS)) / L"Zelvona", ec);
        fs::remove(fs::path(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)) / L"Zelvona.lnk", ec);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zelvona");
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    }

    // Runs the copied setup with the arguments and the stand-ins' exit code,
    // watching for any visible window of it.
    Outcome Run(const std::wstring& arguments, int installerExitCode = 0,
                const fs::path& workingFolder = {}) {
        ScopedEnv log(L"ZELVONA_RECORDER_LOG", recorderLog.wstring());
        ScopedEnv code(L"ZELVONA_RECORDER_EXIT", std::to_wstring(installerExitCode));
        std::wstring commandLine =
            L"\"" + (setupDir / L"ZelvonaTelepito.exe").wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        Outcome outcome;
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            (workingFolder.empty() ? setupDir : workingFolder).c_str(), &startup,
                            &info)) {
            ADD_FAILURE() << "the setup program did not start: " << GetLastError();
            return outcome;
        }
        UniqueHandle process(info.hProcess), thread(info.hThread);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (WaitForSingleObject(process.Get(), 50) == WAIT_TIMEOUT) {
            WindowSearch search{info.dwProcessId, false, false};
            EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
            outcome.windowSeen |= search.found;
            outcome.progressBarSeen |= search.progressBar;
            if (std::chrono::steady_clock::now() > deadline) {
                // A box waiting for a person, most likely.
                TerminateProcess(process.Get(), 99);
                WaitForSingleObject(process.Get(), 5000);
                outcome.timedOut = true;
                break;
            }
        }
        GetExitCodeProcess(process.Get(), &outcome.exitCode);
        return outcome;
    }

    // The installed program, started as a run ends, has recorded itself
    // `times` times and ended, so its file is free again.
    std::string WaitForInstalledProgram(size_t times = 1) const {
        std::string recorded = Recorded();
        const auto starts = [&recorded] {
            size_t count = 0;
            for (size_t at = recorded.find("Zelvona\\Zelvona.exe\""); at != std::string::npos;
                 at = recorded.find("Zelvona\\Zelvona.exe\"", at + 1))
                ++count;
            return count;
        };
        for (int wait = 0; wait < 100 && starts() < times; ++wait) {
            Sleep(100);
            recorded = Recorded();
        }
        Sleep(300);
        return recorded;
    }

    std::wstring LogSwitch() const { return L"/LOG=\"" + installLog.wstring() + L"\""; }
    std::string InstallLog() const { return ReadFileBytes(installLog); }
    std::string Recorded() const { return ReadFileBytes(recorderLog); }

    TempFolder tmp{L"zelvona-unattended"};
    fs::path setupDir;
    fs::path installLog = tmp / L"napló" / L"telepítés.log";
    fs::path recorderLog = tmp / L"recorder.log";
    std::string programBytes;

private:
    bool logFolder_ = fs::create_directories(tmp / L"napló");
};

TEST_F(UnattendedInstall, VerySilentInstallsEverythingWithoutAWindow) {
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_FALSE(outcome.windowSeen);

    const std::wstring programDir = ReadSetting(L"SOFTWARE\\Zelvona", L"InstallPath");
    const std::wstring dataDir = ReadSetting(L"SOFTWARE\\Zelvona", L"DataPath");
    EXPECT_EQ(fs::path(programDir),
              fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_PROGRAM_FILES))) / L"Zelvona");
    ASSERT_FALSE(dataDir.empty());
    EXPECT_TRUE(ReadFileBytes(fs::path(programDir) / L"Zelvona.exe") == programBytes);
    EXPECT_TRUE(ReadFileBytes(fs::path(dataDir) / L"data" / L"Zelvona.fdb") ==
                std::string(70000, 'D'));
    EXPECT_EQ(ReadSetting(L"SOFTWARE\\Zelvona", L"FirebirdInstalled"), L"1");
    EXPECT_EQ(ReadSetting(kUninstallKey, L"DisplayName"), L"Zelvona");
    EXPECT_TRUE(
        fs::exists(fs::path(GetSpecialFolderPath(CSIDL_PROGRAMS)) / L"Zelvona" / L"Zelvona.lnk"));
    EXPECT_TRUE(
        fs::exists(fs::path(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)) / L"Zelvona.lnk"));

    // The installed program was started at the end.
    const std::string recorded = WaitForInstalledProgram();
    EXPECT_NE(recorded.find("Zelvona\\Zelvona.exe\""), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("Firebird.exe /SP- /SILENT /NORESTART"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("/RESTARTEXITCODE=8"), std::string::npos);

    const std::string log = InstallLog();
    for (const char* line : {"Kapcsolók: /VERYSILENT /SUPPRESSMSGBOXES /LOG=", "Fájl kibontva: ",
                             "\\Zelvona.exe (", "(REG_DWORD) = 1", "kilépési kódja: 0",
                             "Eredmény: kilépési kód 0 – a telepítés elkészült\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(UnattendedInstall, SilentShowsTheProgressDisplayAndClosesAtTheEnd) {
    const Outcome outcome = Run(L"/SILENT /SUPPRESSMSGBOXES /COMPONENTS=program " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.windowSeen);
    EXPECT_TRUE(outcome.progressBarSeen);
    WaitForInstalledProgram();
    EXPECT_FALSE(ReadSetting(L"SOFTWARE\\Zelvona", L"InstallPath").empty());
    EXPECT_NE(InstallLog().find("Eredmény: kilépési kód 0"), std::string::npos) << InstallLog();
}

TEST_F(UnattendedInstall, BuildWithoutAWindowEndsWithItsOutcome) {
    // The product files of the working folder, as the build mode reads them.
    const fs::path source = tmp / L"termek";
    fs::remove(source / L"Zelvona.daz");
    const Outcome built = Run(L"/VERYSILENT létrehoz " + LogSwitch(), 0, source);
    ASSERT_FALSE(built.timedOut);
    EXPECT_EQ(built.exitCode, 0u);
    EXPECT_FALSE(built.windowSeen);
    EXPECT_TRUE(ReadFileBytes(source / L"Zelvona.daz") == ReadFileBytes(setupDir / L"Zelvona.daz"));

    fs::remove(source / L"Zelvona.daz");
    fs::remove(source / L"Zelvona.ini");
    const Outcome failed = Run(L"LÉTREHOZ /SILENT /SUPPRESSMSGBOXES " + LogSwitch(), 0, source);
    ASSERT_FALSE(failed.timedOut);
    EXPECT_EQ(failed.exitCode, 3u);
    EXPECT_FALSE(failed.windowSeen);
    EXPECT_NE(InstallLog().find("Zelvona.ini"), std::string::npos) << InstallLog();
}

TEST_F(UnattendedInstall, SwitchesDoNotHideTheBuildWordFromTheWizardRoad) {
    const fs::path source = tmp / L"termek";
    fs::remove(source / L"Zelvona.daz");
    const Outcome built = Run(L"/NORESTART létrehoz", 0, source);
    ASSERT_FALSE(built.timedOut) << "the wizard was shown instead of the build";
    EXPECT_EQ(built.exitCode, 0u);
    EXPECT_FALSE(built.windowSeen);
    EXPECT_TRUE(fs::exists(source / L"Zelvona.daz"));
}

TEST_F(UnattendedInstall, ExistingFoldersWithAbortGiveFourAndKeepEverything) {
    ASSERT_EQ(Run(L"/VERYSILENT /SUPPRESSMSGBOXES").exitCode, 0u);
    WaitForInstalledProgram();
    const fs::path program =
        fs::path(ReadSetting(L"SOFTWARE\\Zelvona", L"InstallPath")) / L"Zelvona.exe";
    ASSERT_TRUE(OverwriteWhenFree(program, "the broker's own copy"));

    const Outcome abort = Run(L"/VERYSILENT /SUPPRESSMSGBOXES /EXISTING=abort " + LogSwitch());
    EXPECT_EQ(abort.exitCode, 4u);
    EXPECT_FALSE(abort.windowSeen);
    EXPECT_TRUE(ReadFileBytes(program) == "the broker's own copy");
    EXPECT_NE(InstallLog().find("Válasz: Nem (/EXISTING=abort)"), std::string::npos)
        << InstallLog();

    const Outcome keep =
        Run(L"/VERYSILENT /SUPPRESSMSGBOXES /EXISTING=keep /COMPONENTS=program " + LogSwitch());
    EXPECT_EQ(keep.exitCode, 0u);
    WaitForInstalledProgram(2);
    EXPECT_TRUE(ReadFileBytes(program) == programBytes);
}

TEST_F(UnattendedInstall, ServerInstallerAskingForARestartGivesEightAndNoRestart) {
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART " + LogSwitch(), 8);
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 8u);
    EXPECT_EQ(ReadSetting(L"SOFTWARE\\Zelvona", L"FirebirdInstalled"), L"1");
    // The program waits for the restart: it is not started.
    EXPECT_EQ(Recorded().find("Zelvona\\Zelvona.exe"), std::string::npos) << Recorded();
    const std::string log = InstallLog();
    EXPECT_NE(log.find("Válasz: Nem (/NORESTART)"), std::string::npos) << log;
    EXPECT_EQ(log.find("A Windows újraindításának kérése"), std::string::npos);
}

TEST_F(UnattendedInstall, DamagedPackageGivesThreeAndCreatesNothing) {
    std::string package = ReadFileBytes(setupDir / L"Zelvona.daz");
    package[package.size() - 10] ^= 0x55;
    WriteFileBytes(setupDir / L"Zelvona.daz", package);
    const Outcome outcome =
        Run(L"/VERYSILENT /SUPPRESSMSGBOXES /COMPONENTS=program " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 3u);
    EXPECT_FALSE(fs::exists(fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_PROGRAM_FILES))) /
                            L"Zelvona"));
    EXPECT_NE(InstallLog().find("A telepítő csomag hibás: "), std::string::npos) << InstallLog();
}

TEST_F(UnattendedInstall, MissingDriveIsACommandLineError) {
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES /DRIVE=Q: " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 1u);
    EXPECT_FALSE(outcome.windowSeen);
    EXPECT_TRUE(ReadSetting(L"SOFTWARE\\Zelvona", L"InstallPath").empty());
    EXPECT_TRUE(Recorded().empty());
    EXPECT_NE(InstallLog().find("/DRIVE=Q:"), std::string::npos) << InstallLog();
}

} // namespace
