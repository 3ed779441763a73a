// The built setup program run unattended under Wine, as a deployment script
// runs it: no window may appear, and the exit code, the log and the machine
// afterwards must agree. The programs the setup starts are the recording
// stand-in (tests/windows/helpers/recorder.cpp) under their expected names,
// and the package's "Zelvona.exe" is that stand-in too, so its start shows.
#include "Archive.h"
#include "FileAccess.h"
#include "InstallFixture.h"
#include "ProductBuild.h"
#include "ProductFiles.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "WinHandles.h"
#include "WinTwin.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <sddl.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

using namespace zelvona;
using namespace zelvona::test;
using namespace std::chrono_literals;

namespace {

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

// A REG_SZ value's text; empty when missing or of another type.
std::wstring ReadSetting(const std::wstring& key, const wchar_t* name) {
    const std::wstring value = RegistryValue(key, name);
    return value.rfind(L"sz:", 0) == 0 ? value.substr(3) : std::wstring();
}

// Every file below `folder` with its bytes, by relative path.
std::map<std::wstring, std::string> TreeContents(const fs::path& folder) {
    std::map<std::wstring, std::string> contents;
    for (const std::wstring& entry : TreeListing(folder))
        if (fs::is_regular_file(folder / entry))
            contents[entry] = ReadFileBytes(folder / entry);
    return contents;
}

// Every value of a key under HKEY_LOCAL_MACHINE, as RegistryValue gives it.
std::map<std::wstring, std::wstring> KeyValues(const std::wstring& key) {
    std::map<std::wstring, std::wstring> values;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | kRegistryView, &opened) !=
        ERROR_SUCCESS)
        return values;
    const UniqueHKey owned(opened);
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumValueW(owned.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        values[name] = RegistryValue(key, name);
    }
    return values;
}

uint64_t FreeBytes(const fs::path& root) {
    ULARGE_INTEGER available{};
    return GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr) ? available.QuadPart : 0;
}

struct Outcome {
    DWORD exitCode = 0;
    bool windowSeen = false;
    bool progressBarSeen = false; // a visible progress bar in a window of the program
    bool timedOut = false;
    DWORD processId = 0;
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
        ASSERT_EQ(ShipSetupFolder(setupDir, tmp / L"termek", product), "");
        systemTools = std::make_unique<SystemToolStandIns>(setupDir);
        ASSERT_EQ(systemTools->Problem(), "");
    }
    void TearDown() override {
        systemTools.reset();
        DisarmRestartWitness();
        Clean();
    }

    static void Clean() { RemoveInstall(); }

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
        outcome.processId = info.dwProcessId;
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
    std::string Recorded() const { return RecorderRecords(recorderLog); }

    TempFolder tmp{L"zelvona-unattended"};
    fs::path setupDir;
    fs::path installLog = tmp / L"napló" / L"telepítés.log";
    fs::path recorderLog = tmp / L"recorder.log";
    SampleProduct product;
    std::unique_ptr<SystemToolStandIns> systemTools;

private:
    bool logFolder_ = fs::create_directories(tmp / L"napló");
};

TEST_F(UnattendedInstall, VerySilentInstallsEverythingWithoutAWindow) {
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_FALSE(outcome.windowSeen);

    const std::wstring programDir = ReadSetting(kSettingsKey, L"InstallPath");
    const std::wstring dataDir = ReadSetting(kSettingsKey, L"DataPath");
    EXPECT_EQ(fs::path(programDir),
              fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_PROGRAM_FILES))) / L"Zelvona");
    ASSERT_FALSE(dataDir.empty());
    EXPECT_TRUE(ReadFileBytes(fs::path(programDir) / L"Zelvona.exe") == product.programBytes);
    EXPECT_TRUE(ReadFileBytes(fs::path(dataDir) / L"data" / L"Zelvona.fdb") ==
                product.databaseBytes);
    EXPECT_EQ(ReadSetting(kSettingsKey, L"FirebirdInstalled"), L"1");
    EXPECT_EQ(ReadSetting(kUninstallKey, L"DisplayName"), L"Zelvona");
    EXPECT_TRUE(
        fs::exists(fs::path(GetSpecialFolderPath(CSIDL_PROGRAMS)) / L"Zelvona" / L"Zelvona.lnk"));
    EXPECT_TRUE(
        fs::exists(fs::path(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)) / L"Zelvona.lnk"));

    // The installed program was started at the end.
    const std::string recorded = WaitForInstalledProgram();
    EXPECT_NE(recorded.find("Zelvona\\Zelvona.exe\""), std::string::npos) << recorded;
    // No window or box of the server's installer either.
    EXPECT_NE(recorded.find("Firebird.exe /SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART"),
              std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find("/RESTARTEXITCODE=8"), std::string::npos);

    const std::string log = InstallLog();
    // The byte-order mark, once, then the first line's timestamp.
    EXPECT_EQ(log.rfind("\xEF\xBB\xBF"), 0u) << log;
    EXPECT_TRUE(log.size() > 4 && log[3] >= '0' && log[3] <= '9') << log;
    for (const char* line : {"Kapcsolók: /VERYSILENT /SUPPRESSMSGBOXES /LOG=",
                             // The server's installer runs from a copy that only
                             // administrators can change, removed afterwards.
                             "Program átmásolva egy csak a rendszergazdák által módosítható "
                             "mappába: ",
                             "\\Firebird.exe -> ", "Ideiglenes mappa törölve: ", "Fájl kibontva: ",
                             "\\Zelvona.exe (", "(REG_DWORD) = 1", "kilépési kódja: 0",
                             // Wine's desktop shell takes the start, as Windows' does.
                             "A program elindult (a bejelentkezett felhasználóként",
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
    EXPECT_FALSE(ReadSetting(kSettingsKey, L"InstallPath").empty());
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
    // Named by its full path, not as the build asked for it.
    EXPECT_NE(InstallLog().find(WideToUtf8((source / L"Zelvona.ini").wstring())), std::string::npos)
        << InstallLog();
}

// The build runs elevated in a folder others may write to: a second name
// planted at the package's name (a hard link to a file elsewhere) stops it,
// the package named and why, and the file it shares is not written. (A Unix
// link to a file does not read as a link under Wine: natively tested.)
TEST_F(UnattendedInstall, BuildRefusesAPackageNameThatIsASecondName) {
    const fs::path source = tmp / L"termek";
    const fs::path package = source / L"Zelvona.daz";
    fs::remove(package);
    const fs::path theirs = tmp / L"masoke.txt";
    test::WriteFileBytes(theirs, "someone else's file");
    ASSERT_TRUE(CreateHardLinkW(package.c_str(), theirs.c_str(), nullptr)) << GetLastError();

    const Outcome refused =
        Run(L"/VERYSILENT /SUPPRESSMSGBOXES létrehoz " + LogSwitch(), 0, source);
    ASSERT_FALSE(refused.timedOut);
    EXPECT_EQ(refused.exitCode, 3u);
    const std::string named = WideToUtf8(package.wstring()).append("\". ").append(kHardLinkedText);
    EXPECT_NE(InstallLog().find(named), std::string::npos) << InstallLog();
    EXPECT_TRUE(ReadFileBytes(theirs) == "someone else's file")
        << "the file that shares the package's name was written";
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
    const fs::path program = fs::path(ReadSetting(kSettingsKey, L"InstallPath")) / L"Zelvona.exe";
    ASSERT_TRUE(OverwriteWhenFree(program, "the broker's own copy"));
    const auto serverRuns = [this] {
        const std::string recorded = Recorded();
        size_t count = 0;
        for (size_t at = recorded.find("Firebird.exe"); at != std::string::npos;
             at = recorded.find("Firebird.exe", at + 1))
            ++count;
        return count;
    };
    const size_t serverRunsBefore = serverRuns();
    ASSERT_GT(serverRunsBefore, 0u);

    // Both components by default: the stop comes before the server's installer.
    const Outcome abort = Run(L"/VERYSILENT /SUPPRESSMSGBOXES /EXISTING=abort " + LogSwitch());
    EXPECT_EQ(abort.exitCode, 4u);
    EXPECT_FALSE(abort.windowSeen);
    EXPECT_TRUE(ReadFileBytes(program) == "the broker's own copy");
    EXPECT_EQ(serverRuns(), serverRunsBefore) << "exit code 4: nothing changed";
    EXPECT_NE(InstallLog().find("Válasz: Nem (/EXISTING=abort)"), std::string::npos)
        << InstallLog();

    const Outcome keep =
        Run(L"/VERYSILENT /SUPPRESSMSGBOXES /EXISTING=keep /COMPONENTS=program " + LogSwitch());
    EXPECT_EQ(keep.exitCode, 0u);
    WaitForInstalledProgram(2);
    EXPECT_TRUE(ReadFileBytes(program) == product.programBytes);
}

TEST_F(UnattendedInstall, ServerInstallerAskingForARestartGivesEightAndNoRestart) {
    const std::wstring witness =
        L"\"" + (setupDir / L"Firebird.exe").wstring() + L"\" --ujraindult";
    ASSERT_TRUE(ArmRestartWitness(witness));
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART " + LogSwitch(), 8);
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 8u);
    // A restart is carried out by a program the setup starts, and takes the
    // witness out of RunOnce before running it.
    ASSERT_TRUE(WaitForProcessesStartedBy(outcome.processId, 30s))
        << "programs the setup started still run";
    EXPECT_TRUE(RestartWitnessArmed()) << "a restart ran the RunOnce entries";
    EXPECT_EQ(Recorded().find("--ujraindult"), std::string::npos) << Recorded();
    EXPECT_EQ(RunSentinelThroughUserLaunch(setupDir / L"Firebird.exe", tmp.path(), 30s), "");
    EXPECT_EQ(ReadSetting(kSettingsKey, L"FirebirdInstalled"), L"1");
    // The program waits for the restart: it is not started.
    EXPECT_EQ(Recorded().find("Zelvona\\Zelvona.exe"), std::string::npos) << Recorded();
    const std::string log = InstallLog();
    EXPECT_NE(log.find("Válasz: Nem (/NORESTART)"), std::string::npos) << log;
    EXPECT_EQ(log.find("A Windows újraindításának kérése"), std::string::npos);
}

// The code a deployment tool reads as "installed, restart needed" reaches it
// as the process's exit code; the server's installer is still told 8.
TEST_F(UnattendedInstall, RestartExitCodeGivenIsTheProcesssExitCode) {
    const Outcome outcome =
        Run(L"/VERYSILENT /SUPPRESSMSGBOXES /RESTARTEXITCODE=3010 " + LogSwitch(), 8);
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 3010u);
    EXPECT_FALSE(outcome.windowSeen);
    ASSERT_TRUE(WaitForProcessesStartedBy(outcome.processId, 30s))
        << "programs the setup started still run";
    EXPECT_NE(Recorded().find("/RESTARTEXITCODE=8"), std::string::npos) << Recorded();
    EXPECT_EQ(Recorded().find("/RESTARTEXITCODE=3010"), std::string::npos) << Recorded();
    // Installed: what a deployment tool's detection rule reads.
    EXPECT_EQ(ReadSetting(kUninstallKey, L"DisplayVersion"), L"2.0");
    const std::string log = InstallLog();
    for (const char* line :
         {"Kapcsolók: /VERYSILENT /SUPPRESSMSGBOXES /RESTARTEXITCODE=3010 /LOG=",
          "Válasz: Nem (/SUPPRESSMSGBOXES)",
          "Eredmény: kilépési kód 3010 – a telepítés elkészült, a számítógépet újra kell "
          "indítani\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(UnattendedInstall, DamagedPackageGivesThreeAndChangesNothing) {
    std::string package = ReadFileBytes(setupDir / L"Zelvona.daz");
    package[package.size() - 10] ^= 0x55;
    WriteFileBytes(setupDir / L"Zelvona.daz", package);
    // Both components: the database server is not installed either.
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 3u);
    EXPECT_FALSE(fs::exists(fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_PROGRAM_FILES))) /
                            L"Zelvona"));
    EXPECT_TRUE(Recorded().empty()) << Recorded();
    EXPECT_FALSE(KeyExists(kSettingsKey));
    EXPECT_NE(InstallLog().find("A telepítő csomag hibás: "), std::string::npos) << InstallLog();
}

// A stamped setup (as a release ships it) installs its own package and runs
// its own server installer; either swapped for another sound one beside it
// is refused with 3 before anything runs or changes. Unstamped, the same
// swapped files install as they always did, and the log says nothing is pinned.
TEST_F(UnattendedInstall, AStampedSetupRefusesWhatItWasNotReleasedWith) {
    const std::string released = ReadFileBytes(setupDir / L"Zelvona.daz");
    const std::string server = ReadFileBytes(setupDir / L"Firebird.exe");
    SampleProduct otherProduct;
    otherProduct.iniBytes += "; another build\r\n";
    const fs::path otherDir = tmp / L"másik";
    ASSERT_EQ(ShipSetupFolder(otherDir, tmp / L"másik termék", otherProduct), "");
    const std::string otherPackage = ReadFileBytes(otherDir / L"Zelvona.daz");
    // Another program that would record itself too, were it run.
    const std::string otherServer = server + "another program";
    const std::string programFolder =
        PathToUtf8(fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_PROGRAM_FILES))) / L"Zelvona");
    ASSERT_EQ(StampSetupFolder(setupDir), "");

    const struct {
        const char* what;
        const std::string& package;
        const std::string& server;
        const wchar_t* refused; // the file named, or nullptr: installs
    } cases[] = {
        {"the released three", released, server, nullptr},
        {"another program as Firebird.exe", released, otherServer, L"Firebird.exe"},
        {"another sound package", otherPackage, server, L"Zelvona.daz"},
    };
    for (const auto& c : cases) {
        Clean();
        fs::remove(recorderLog);
        fs::remove(installLog);
        WriteFileBytes(setupDir / L"Zelvona.daz", c.package);
        WriteFileBytes(setupDir / L"Firebird.exe", c.server);
        const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES " + LogSwitch());
        ASSERT_FALSE(outcome.timedOut) << c.what;
        EXPECT_NE(InstallLog().find("a kiadáskor rögzített SHA-256: csomag "), std::string::npos)
            << c.what << "\n" << InstallLog();
        if (!c.refused) {
            EXPECT_EQ(outcome.exitCode, 0u) << c.what << "\n" << InstallLog();
            EXPECT_TRUE(fs::exists(PathFromUtf8(programFolder) / L"Zelvona.exe")) << c.what;
            WaitForInstalledProgram();
            continue;
        }
        EXPECT_EQ(outcome.exitCode, 3u) << c.what << "\n" << InstallLog();
        const std::string named = "A(z) " + PathToUtf8(setupDir / c.refused) +
                                  " nem az a fájl, amellyel ez a telepítő kiadásra került.";
        EXPECT_NE(InstallLog().find(named), std::string::npos) << c.what << "\n" << InstallLog();
        EXPECT_TRUE(Recorded().empty()) << c.what << ": " << Recorded();
        EXPECT_FALSE(KeyExists(kSettingsKey)) << c.what;
        EXPECT_FALSE(KeyExists(kUninstallKey)) << c.what;
        EXPECT_FALSE(fs::exists(PathFromUtf8(programFolder))) << c.what;
    }

    // The developer's build beside the same swapped files.
    Clean();
    fs::remove(recorderLog);
    fs::remove(installLog);
    fs::copy_file(BuildFolder() / L"setup" / L"ZelvonaTelepito.exe",
                  setupDir / L"ZelvonaTelepito.exe", fs::copy_options::overwrite_existing);
    WriteFileBytes(setupDir / L"Zelvona.daz", otherPackage);
    WriteFileBytes(setupDir / L"Firebird.exe", otherServer);
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u) << InstallLog();
    EXPECT_NE(InstallLog().find("nincs rögzített ellenőrzőösszeg"), std::string::npos)
        << InstallLog();
    EXPECT_NE(WaitForInstalledProgram().find("Firebird.exe"), std::string::npos) << Recorded();
}

// A sound package without one of the product files would install a product
// without it and report success.
TEST_F(UnattendedInstall, PackageLackingAProductFileGivesThreeAndTheLogNamesIt) {
    const fs::path package = tmp / L"hianyos.daz";
    TXArchive archive;
    for (const ProductFile& file : kProductFiles) {
        if (file.Name == kProgramExeName)
            continue;
        const fs::path name = PathFromStoredName(file.Name);
        ASSERT_TRUE(archive.AddFile(tmp / L"termek" / name, package, false, nullptr, name));
    }
    WriteFileBytes(setupDir / L"Zelvona.daz", ReadFileBytes(package));
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 3u);
    EXPECT_FALSE(fs::exists(fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_PROGRAM_FILES))) /
                            L"Zelvona"));
    EXPECT_TRUE(Recorded().empty()) << "the server's installer ran: " << Recorded();
    EXPECT_FALSE(KeyExists(kSettingsKey));
    EXPECT_NE(InstallLog().find("A telepítő csomag hibás: a termék fájljai közül hiányzik: "
                                "Zelvona.exe"),
              std::string::npos)
        << InstallLog();
}

TEST_F(UnattendedInstall, DataFolderMadeALinkGivesThreeAndTheLogSaysWhy) {
    const fs::path dataDir =
        fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_COMMON_APPDATA))) / L"Zelvona";
    WriteFileBytes(tmp / L"victim" / L"system.ini", "keep me");
    const UnixLink link(tmp / L"victim", dataDir);
    ASSERT_EQ(link.Problem(), "");
    const Outcome outcome =
        Run(L"/VERYSILENT /SUPPRESSMSGBOXES /EXISTING=keep /COMPONENTS=program " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 3u);
    EXPECT_EQ(TreeListing(tmp / L"victim"), std::vector<std::wstring>{L"system.ini"});
    EXPECT_TRUE(Recorded().empty()) << "nothing granted: " << Recorded();
    EXPECT_NE(
        InstallLog().find(WideToUtf8(dataDir.wstring()) + " mappa nem használható: csatolási pont"),
        std::string::npos)
        << InstallLog();
}

// The attack on names used after the holds: the moment the setup lets the
// data folder go, a user's program moves it away and a link to another tree
// takes its name. Every folder stays held until the last step (the finish
// of a success, the undo of a failure), and nothing is reached by name in
// it: the other tree keeps what it had, the files named as the setup's own
// leftovers included.
TEST_F(UnattendedInstall, DataFolderTakenTheMomentItIsLetGoChangesNothingOutside) {
    ASSERT_EQ(Run(L"/VERYSILENT /SUPPRESSMSGBOXES").exitCode, 0u);
    WaitForInstalledProgram();
    const fs::path dataDir =
        fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_COMMON_APPDATA))) / L"Zelvona";
    struct Case {
        const char* name;
        bool madeToFail;        // a folder in Zelvona.ini's place: exit code 3
        const wchar_t* planted; // what the earlier build removed there by name
        DWORD exitCode;
    };
    const Case cases[] = {
        {"SuccessfulReinstall", false, L"Zelvona.ini.zelvona-old", 0},
        {"ReinstallMadeToFail", true, L"Zelvona.ini.zelvona-tmp", 3},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path victim = tmp / (L"victim" + std::to_wstring(++round));
        WriteFileBytes(victim / c.planted, "the other tree's");
        WriteFileBytes(victim / L"system.ini", "keep me");
        if (c.madeToFail) {
            fs::remove(dataDir / L"Zelvona.ini");
            fs::create_directories(dataDir / L"Zelvona.ini");
        }
        {
            FolderSnatcher snatcher(dataDir / L"Zelvona.ini.zelvona-tmp", dataDir,
                                    fs::path(dataDir.wstring() + L" el"), victim, 60);
            ASSERT_EQ(snatcher.Problem(), "");
            const Outcome outcome = Run(
                L"/VERYSILENT /SUPPRESSMSGBOXES /COMPONENTS=program /EXISTING=keep " + LogSwitch());
            ASSERT_FALSE(outcome.timedOut);
            EXPECT_EQ(outcome.exitCode, c.exitCode) << InstallLog();
            // The attack took place: the folder moved, the link at its name.
            EXPECT_EQ(snatcher.Outcome(), "");
            std::vector<std::wstring> expected = {c.planted, L"system.ini"};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(TreeListing(victim), expected) << InstallLog();
            EXPECT_EQ(ReadFileBytes(victim / c.planted), "the other tree's");
            EXPECT_EQ(ReadFileBytes(victim / L"system.ini"), "keep me");
        }
        EXPECT_TRUE(fs::is_directory(dataDir / L"data")) << "the folder is back for the next case";
    }
}

// A reinstall whose process is ended hard at 20 moments spread over the
// install's work (measured once), each followed by a second run: every second run ends
// with 0, the broker's database keeps its bytes, and no staged or backup
// name is left in the product's folders.
TEST_F(UnattendedInstall, AReinstallKilledAtAnyMomentIsFinishedByTheNextRun) {
    const std::wstring reinstall =
        L"/VERYSILENT /SUPPRESSMSGBOXES /COMPONENTS=program /EXISTING=keep";
    ASSERT_EQ(Run(L"/VERYSILENT /SUPPRESSMSGBOXES /COMPONENTS=program").exitCode, 0u);
    size_t programStarts = 1;
    WaitForInstalledProgram(programStarts);
    const fs::path programDir = ReadSetting(kSettingsKey, L"InstallPath");
    const fs::path dataDir =
        fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_COMMON_APPDATA))) / L"Zelvona";
    const fs::path database = dataDir / L"data" / L"Zelvona.fdb";
    WriteFileBytes(database, "the broker's records");

    // How long the install's work takes: until the run's log reports the
    // success. What follows it is the start of the installed program through
    // the desktop shell, no part of the install (and a process ended while
    // it asks the shell leaves Wine's shell unable to start anything else).
    const std::string succeeded = "A telepítés sikeresen befejeződött.";
    std::error_code removed;
    fs::remove(installLog, removed);
    const auto started = std::chrono::steady_clock::now();
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::wstring commandLine = L"\"" + (setupDir / L"ZelvonaTelepito.exe").wstring() +
                                   L"\" " + reinstall + L" " + LogSwitch();
        ScopedEnv log(L"ZELVONA_RECORDER_LOG", recorderLog.wstring());
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, setupDir.c_str(), &startup, &info));
        UniqueHandle process(info.hProcess), thread(info.hThread);
        while (InstallLog().find(succeeded) == std::string::npos &&
               WaitForSingleObject(process.Get(), 2) == WAIT_TIMEOUT) {
        }
        ASSERT_NE(InstallLog().find(succeeded), std::string::npos) << InstallLog();
        WaitForSingleObject(process.Get(), 30000);
    }
    const auto length = std::chrono::steady_clock::now() - started;
    WaitForInstalledProgram(++programStarts);

    const auto leftovers = [&] {
        std::vector<std::wstring> found;
        for (const fs::path& folder : {programDir, dataDir})
            for (const std::wstring& entry : TreeListing(folder))
                if (entry.find(L".zelvona-") != std::wstring::npos)
                    found.push_back((folder / entry).wstring());
        return found;
    };
    constexpr int kMoments = 20;
    int killedRunning = 0, secondRunsSucceeded = 0;
    for (int moment = 1; moment <= kMoments; ++moment) {
        SCOPED_TRACE("killed at " + std::to_string(moment) + "/" + std::to_string(kMoments + 3) +
                     " of its run");
        fs::remove(installLog, removed);
        std::wstring commandLine = L"\"" + (setupDir / L"ZelvonaTelepito.exe").wstring() +
                                   L"\" " + reinstall + L" " + LogSwitch();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        ScopedEnv log(L"ZELVONA_RECORDER_LOG", recorderLog.wstring());
        // In a job of its own, so that what it started (the access tool)
        // ends with it: under Wine a child whose parent is ended this way
        // never ends, and keeps its program file in use.
        const UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
        ASSERT_TRUE(job.IsValid());
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                   CREATE_SUSPENDED, nullptr, setupDir.c_str(), &startup, &info));
        UniqueHandle process(info.hProcess), thread(info.hThread);
        ASSERT_TRUE(AssignProcessToJobObject(job.Get(), process.Get()));
        ResumeThread(thread.Get());
        const DWORD waitMs = static_cast<DWORD>(
            std::chrono::duration_cast<std::chrono::milliseconds>(length).count() * moment /
            (kMoments + 3)); // the last a little before the work's end, which varies
        if (WaitForSingleObject(process.Get(), waitMs) == WAIT_TIMEOUT &&
            InstallLog().find(succeeded) == std::string::npos) {
            ++killedRunning;
            TerminateJobObject(job.Get(), 99);
        } else {
            WaitForInstalledProgram(++programStarts);
        }
        WaitForSingleObject(process.Get(), 10000);
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        for (int wait = 0; wait < 100; ++wait) {
            if (!QueryInformationJobObject(job.Get(), JobObjectBasicAccountingInformation,
                                           &accounting, sizeof accounting, nullptr) ||
                accounting.ActiveProcesses == 0)
                break;
            Sleep(50);
        }

        const Outcome second = Run(reinstall + L" " + LogSwitch());
        EXPECT_EQ(second.exitCode, 0u) << InstallLog();
        if (second.exitCode == 0)
            ++secondRunsSucceeded;
        WaitForInstalledProgram(++programStarts);
        EXPECT_EQ(ReadFileBytes(database), "the broker's records");
        EXPECT_EQ(leftovers(), std::vector<std::wstring>{});
    }
    std::cout << "[ killed ] " << killedRunning << " of " << kMoments
              << " reinstalls ended hard during the install's work (which took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(length).count()
              << " ms); second runs that succeeded: " << secondRunsSucceeded << " of " << kMoments
              << "\n";
    EXPECT_GE(killedRunning, kMoments / 2) << "the moments fell inside the run";
}

// Another program holds the data folder for deletion: it cannot be held
// from its check to the end, so nothing is granted or written.
TEST_F(UnattendedInstall, DataFolderHeldForDeletionGivesThreeAndNothingIsGranted) {
    const fs::path dataDir =
        fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_COMMON_APPDATA))) / L"Zelvona";
    fs::create_directories(dataDir);
    Outcome outcome;
    {
        const UniqueHandle held(CreateFileW(
            dataDir.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(held.IsValid());
        outcome =
            Run(L"/VERYSILENT /SUPPRESSMSGBOXES /EXISTING=keep /COMPONENTS=program " + LogSwitch());
    }
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 3u);
    EXPECT_TRUE(Recorded().empty()) << "nothing granted: " << Recorded();
    EXPECT_TRUE(fs::is_empty(dataDir));
    EXPECT_NE(InstallLog().find(WideToUtf8(dataDir.wstring()) +
                                " mappa nem használható: a telepítés végéig nem tartható nyitva: "),
              std::string::npos)
        << InstallLog();
}

// In a drive's root the program folder is made with the administrators' own
// list, and the log says so.
TEST_F(UnattendedInstall, DriveRootProgramFolderIsTheAdministrators) {
    const Outcome outcome =
        Run(L"/VERYSILENT /SUPPRESSMSGBOXES /DRIVE=D: /COMPONENTS=program " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u) << InstallLog();
    WaitForInstalledProgram();
    EXPECT_TRUE(ReadFileBytes(L"d:\\Zelvona\\Zelvona.exe") == product.programBytes);
    EXPECT_FALSE(EveryoneIsListed(L"d:\\Zelvona"));
    EXPECT_TRUE(EveryoneIsListed(L"d:\\"));
    EXPECT_NE(
        InstallLog().find("Mappa létrehozva (csak a rendszergazdák módosíthatják): d:\\Zelvona"),
        std::string::npos)
        << InstallLog();
}

// An earlier version's folder in a drive's root, made without a list of its
// own, which here lets everyone change it (Wine shows such a list as the
// folder's Unix permissions): reinstalled over, it gets the administrators'
// protected list through its hold, and the log says so; the data folders in
// it are opened to all users by the group's SID, each named in the log.
TEST_F(UnattendedInstall, AnEarlierDriveRootFolderOthersMayChangeGetsTheAdministratorsList) {
    const fs::path folder = L"d:\\Zelvona";
    PSECURITY_DESCRIPTOR everyone = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &everyone, nullptr));
    UniqueLocalMemory owned(everyone);
    WriteFileBytes(folder / L"Zelvona.exe", "older program");
    ASSERT_TRUE(::SetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, everyone));
    ASSERT_TRUE(EveryoneMayWrite(folder)) << "not planted as others may change it";

    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES /DRIVE=D: /COMPONENTS=program "
                                L"/EXISTING=keep " +
                                LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u) << InstallLog();
    WaitForInstalledProgram();
    EXPECT_TRUE(ReadFileBytes(folder / L"Zelvona.exe") == product.programBytes);
    EXPECT_FALSE(EveryoneIsListed(folder));
    const std::string log = InstallLog();
    EXPECT_NE(log.find("A mappa a rendszergazdák védett hozzáférési listáját kapta (csak a "
                       "rendszergazdák módosíthatják): d:\\Zelvona"),
              std::string::npos)
        << log;
    for (const wchar_t* granted : {L"data", L"docs", L"mentes", L"Zelvona.ini"}) {
        EXPECT_TRUE(EveryoneMayWrite(folder / granted)) << WideToUtf8(granted);
        EXPECT_NE(log.find("Mindenki (S-1-1-0), teljes hozzáférés, a benne később létrehozottak "
                           "is öröklik: d:\\Zelvona\\" +
                           WideToUtf8(granted)),
                  std::string::npos)
            << WideToUtf8(granted) << "\n"
            << log;
    }
    EXPECT_EQ(log.find("cacls"), std::string::npos) << log;
    EXPECT_EQ(log.find("cmd.exe"), std::string::npos) << log;
    EXPECT_TRUE(Recorded().find("cacls") == std::string::npos &&
                Recorded().find("cmd.exe") == std::string::npos)
        << Recorded();
}

// A full disk at the fourth product file of a reinstall: by then the first
// three of the newer version are staged beside the earlier ones, so the run
// must take them away again and leave the earlier version whole.
TEST_F(UnattendedInstall, FullDiskAtTheFourthFileLeavesTheEarlierVersionWhole) {
    std::string missing;
    const std::wstring drive = SmallDrive(&missing);
    if (drive.empty())
        GTEST_SKIP() << missing;
    const fs::path root = drive + L"\\";
    ULARGE_INTEGER total{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, nullptr));
    ASSERT_LT(total.QuadPart, 64u << 20) << "only a small drive is filled";

    const std::wstring onDrive = L"/VERYSILENT /SUPPRESSMSGBOXES /DRIVE=" + drive;
    ASSERT_EQ(Run(onDrive + L" /COMPONENTS=program").exitCode, 0u);
    WaitForInstalledProgram();
    const fs::path installed = root / L"Zelvona";
    WriteFileBytes(installed / L"data" / L"Zelvona.fdb", "the broker's records");
    const std::vector<std::wstring> earlierListing = TreeListing(installed);
    const auto earlierFiles = TreeContents(installed);
    ASSERT_EQ(earlierFiles.count(L"Zelvona.exe"), 1u);
    const auto earlierSettings = KeyValues(kSettingsKey);
    const auto earlierEntry = KeyValues(kUninstallKey);
    ASSERT_FALSE(earlierSettings.empty());

    // The newer version differs in every file; its fourth does not fit in
    // what is left once the first three are staged.
    const ProductFile& fourth = kInstalledFiles[3];
    const size_t fourthSize = 1u << 20;
    const fs::path newer = tmp / L"ujabb";
    uint64_t firstThree = 0;
    for (size_t at = 0; at < kInstalledFiles.size(); ++at) {
        const ProductFile& file = kInstalledFiles[at];
        const fs::path name = ProductFilePath(file.Name);
        const std::string bytes = file.Name == fourth.Name
                                      ? std::string(fourthSize, 'N')
                                      : ReadFileBytes(tmp / L"termek" / name) + "\r\n; ujabb";
        WriteFileBytes(newer / name, bytes);
        if (at < 3)
            firstThree += (bytes.size() + 4095) / 4096 * 4096;
    }
    TXArchive archive;
    ASSERT_TRUE(BuildProductPackage(archive, newer)) << archive.LastError;
    WriteFileBytes(setupDir / L"Zelvona.daz", ReadFileBytes(newer / L"Zelvona.daz"));

    const fs::path filler = root / L"kitoltes.bin";
    const uint64_t leave = firstThree + fourthSize / 2;
    const struct RemoveFiller {
        fs::path path;
        ~RemoveFiller() {
            std::error_code ec;
            fs::remove(path, ec);
        }
    } removeFiller{filler};
    {
        const uint64_t available = FreeBytes(root);
        ASSERT_GT(available, leave) << "the drive is too small for the test";
        std::ofstream out(filler, std::ios::binary);
        const std::string block(64 << 10, 'F');
        for (uint64_t left = available - leave; left > 0;) {
            const uint64_t piece = std::min<uint64_t>(left, block.size());
            ASSERT_TRUE(out.write(block.data(), static_cast<std::streamsize>(piece)));
            left -= piece;
        }
    }
    ASSERT_GT(FreeBytes(root), firstThree);
    ASSERT_LT(FreeBytes(root), firstThree + fourthSize);

    const Outcome outcome = Run(onDrive + L" /EXISTING=keep /COMPONENTS=program " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 3u);
    EXPECT_FALSE(outcome.windowSeen);
    for (const std::wstring& entry : TreeListing(root))
        EXPECT_EQ(entry.find(L".zelvona-"), std::wstring::npos) << WideToUtf8(entry);
    EXPECT_EQ(TreeListing(installed), earlierListing);
    const auto files = TreeContents(installed);
    for (const auto& [name, bytes] : earlierFiles) {
        const auto now = files.find(name);
        EXPECT_TRUE(now != files.end() && now->second == bytes)
            << WideToUtf8(name) << " is not the earlier version's";
    }
    EXPECT_EQ(KeyValues(kSettingsKey), earlierSettings);
    EXPECT_EQ(KeyValues(kUninstallKey), earlierEntry);

    // The failing file with the system's reason, then each staged file taken away.
    const std::string log = InstallLog();
    const std::string folder = WideToUtf8(drive) + "\\Zelvona\\";
    SetLastError(ERROR_DISK_FULL);
    const std::string failed = "Fájl kibontása nem sikerült: " + folder + std::string(fourth.Name) +
                               ": " + kArchiveWriteFailedText + " (" + LastSystemErrorText() +
                               ")\r\n";
    const size_t failedAt = log.find(failed);
    EXPECT_NE(failedAt, std::string::npos) << failed << "\n" << log;
    const size_t undo = log.find("Visszaállítás: ", failedAt);
    ASSERT_NE(undo, std::string::npos) << log;
    for (size_t at = 0; at < 3; ++at) {
        const std::string staged = "Visszavonva: fájl törölve: " + folder +
                                   std::string(kInstalledFiles[at].Name) + ".zelvona-tmp\r\n";
        EXPECT_NE(log.find(staged, undo), std::string::npos) << staged << "\n" << log;
    }
}

TEST_F(UnattendedInstall, APackageOthersAreReadingInstallsAllTheSame) {
    // As a second PC installing from the same share holds it.
    UniqueHandle held(CreateFileW((setupDir / L"Zelvona.daz").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    ASSERT_TRUE(held.IsValid());
    const Outcome outcome =
        Run(L"/VERYSILENT /SUPPRESSMSGBOXES /COMPONENTS=program " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0u) << InstallLog();
    WaitForInstalledProgram();
    EXPECT_TRUE(ReadFileBytes(fs::path(ReadSetting(kSettingsKey, L"InstallPath")) /
                              L"Zelvona.exe") == product.programBytes);
    EXPECT_TRUE(ReadFileBytes(fs::path(ReadSetting(kSettingsKey, L"DataPath")) / L"data" /
                              L"Zelvona.fdb") == product.databaseBytes);
}

// A deployment script's typo must never leave a box waiting for a person.
TEST_F(UnattendedInstall, HelpWithSuppressedBoxesShowsNoBoxAndFaultsStillCount) {
    struct Case {
        const wchar_t* arguments;
        DWORD exitCode;
    } cases[] = {
        {L"/VERYSILENT /SUPPRESSMSGBOXES /?", 0},
        {L"/SILENT /SUPPRESSMSGBOXES /HELP", 0},
        {L"/VERYSILENT /SUPPRESSMSGBOXES /? /QUIET", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.arguments));
        const Outcome outcome = Run(std::wstring(c.arguments) + L" " + LogSwitch());
        ASSERT_FALSE(outcome.timedOut) << "a box waits for a person";
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_FALSE(outcome.windowSeen);
        EXPECT_TRUE(Recorded().empty());
    }
    EXPECT_NE(InstallLog().find("/QUIET"), std::string::npos) << InstallLog();
}

TEST_F(UnattendedInstall, MissingDriveIsACommandLineError) {
    const Outcome outcome = Run(L"/VERYSILENT /SUPPRESSMSGBOXES /DRIVE=Q: " + LogSwitch());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 1u);
    EXPECT_FALSE(outcome.windowSeen);
    EXPECT_TRUE(ReadSetting(kSettingsKey, L"InstallPath").empty());
    EXPECT_TRUE(Recorded().empty());
    EXPECT_NE(InstallLog().find("/DRIVE=Q:"), std::string::npos) << InstallLog();
}

} // namespace
