// Whole installs under Wine: the setup program in a folder of its own with a
// package built by the package routine, driven through the wizard from this
// process as a person would, then the machine checked: files and their bytes,
// the registry in the 32-bit view, the shortcuts loaded back, and the command
// lines of the programs it started. Those programs are the recording stand-in
// (tests/windows/helpers/recorder.cpp) under the names the setup looks for,
// and the package's "Zelvona.exe" is the stand-in too, so its start shows.
#include "Archive.h"
#include "InstallFixture.h"
#include "ProductBuild.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "TextRules.h"
#include "UiDriver.h"
#include "WinHandles.h"
#include "WinTwin.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <sstream>

using namespace zelvona;
using namespace zelvona::e2e;

namespace {

using test::EveryoneIsListed;
using test::KeyExists;
using test::kSettingsKey;
using test::kUninstallKey;
using test::LinkTarget;
using test::ReadFileBytes;
using test::RegistryValue;
using test::WriteFileBytes;

const std::wstring kServerSwitches =
    L" /SP- /SILENT /NORESTART "
    L"/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,ClientComponent\" "
    L"/RESTARTEXITCODE=8";

std::wstring Folder(int csidl) {
    return GetSpecialFolderPath(TwinFolderCsidl(csidl));
}

// A message box the run shows, and how it is answered.
struct Box {
    std::wstring caption;
    std::wstring text; // a part of its message
    std::wstring answer;
};

struct Outcome {
    std::vector<std::wstring> boxTexts; // every box seen, in order
    int barPosition = -1;               // as the last box appeared
    int barMaximum = -1;
    std::wstring headline, status; // as the last box appeared
    std::optional<DWORD> exitCode;
    bool stayedOpenDisabled = false; // window open, its three buttons disabled
    DWORD setupId = 0;               // the setup's process
};

class InstallRun;

struct Row {
    const char* name;
    bool program = true;
    bool server = true;
    std::vector<std::wstring> arguments = {};
    wchar_t drive = 0;                       // the wizard's preset when 0
    const wchar_t* windowsVersion = nullptr; // the prefix's when null
    int installerExitCode = 0;
    std::function<void(InstallRun&)> prepare = {};
    std::vector<Box> boxes = {};
    std::function<void(InstallRun&, const Outcome&)> check = {};
    // A raised error leaves the window open on its progress display.
    bool staysOpen = false;
};

class InstallRun : public ::testing::TestWithParam<Row> {
public:
    void SetUp() override;
    void TearDown() override;
    static void Clean();
    Outcome Drive(const Row& row);

    // The command lines the stand-ins recorded, in order; with `installed`,
    // waits until the installed program has recorded itself.
    std::vector<std::wstring> Recorded(bool waitForInstalledProgram = false) const;
    // The files the recorded programs ran from, in the same order.
    std::vector<fs::path> RecordedFiles() const { return RecordedPaths("self="); }
    // Their working folders, in the same order.
    std::vector<fs::path> RecordedFolders() const { return RecordedPaths("cwd="); }
    std::vector<fs::path> RecordedPaths(const std::string& field) const;
    // Plants a link to `target` at `link`, removed again when the test ends.
    void PlantLink(const fs::path& target, const fs::path& link) {
        links.push_back(std::make_unique<test::UnixLink>(target, link));
        ASSERT_EQ(links.back()->Problem(), "");
    }

    std::wstring ProgramDir() const { return Folder(CSIDL_PROGRAM_FILES) + L"\\Zelvona"; }
    std::wstring DataDir() const { return Folder(CSIDL_COMMON_APPDATA) + L"\\Zelvona"; }

    TempFolder tmp{L"zelvona-install"};
    // A blank in the setup folder's name: the installer's path is quoted.
    fs::path setupDir = tmp / L"Zelvona telepítő";
    fs::path recorderLog = tmp / L"recorder.log";
    test::SampleProduct product;
    std::unique_ptr<test::SystemToolStandIns> systemTools;
    UniqueHandle lockedFile;
    std::vector<std::unique_ptr<test::UnixLink>> links;
    // Environment the setup passes on to the programs it starts.
    std::vector<std::unique_ptr<test::ScopedEnv>> environment;
    fs::path plantedLog = tmp / L"planted.log";

private:
    bool comStarted_ = false;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::wstring RestartWitnessLine(const InstallRun& run) {
    return L"\"" + (run.setupDir / L"Firebird.exe").wstring() + L"\" --ujraindult";
}

void ArmRestartWitness(InstallRun& run) {
    ASSERT_TRUE(test::ArmRestartWitness(RestartWitnessLine(run)));
}

// Once the setup has ended and so has every program it started, a restart it
// asked for has run the witness and taken it out of RunOnce.
void ExpectNoRestart(const Outcome& outcome) {
    ASSERT_TRUE(test::WaitForProcessesStartedBy(outcome.setupId, 30s))
        << "programs the setup started still run";
    EXPECT_TRUE(test::RestartWitnessArmed()) << "a restart ran the RunOnce entries";
}

// A start of the installed program that the setup asked for has had its turn
// once a sentinel started the same way has recorded itself.
void ExpectNoProgramStartPending(InstallRun& run, const Outcome& outcome) {
    ASSERT_TRUE(test::WaitForProcessesStartedBy(outcome.setupId, 30s))
        << "programs the setup started still run";
    EXPECT_EQ(
        test::RunSentinelThroughUserLaunch(run.setupDir / L"Firebird.exe", run.tmp.path(), 30s),
        "");
}

void InstallRun::SetUp() {
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    Clean();
    ASSERT_EQ(test::ShipSetupFolder(setupDir, tmp / L"termek", product), "");
    systemTools = std::make_unique<test::SystemToolStandIns>(setupDir);
    ASSERT_EQ(systemTools->Problem(), "");
}

void InstallRun::TearDown() {
    environment.clear();
    lockedFile.Reset();
    links.clear(); // before the clean-up, which must never reach through them
    systemTools.reset();
    test::DisarmRestartWitness();
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\ZelvonaTelepito.exe");
    SetEnvironmentVariableW(L"ZELVONA_RECORDER_MOVE", nullptr);
    Clean();
    if (comStarted_)
        CoUninitialize();
}

void InstallRun::Clean() {
    test::RemoveInstall();
}

std::vector<std::wstring> InstallRun::Recorded(bool waitForInstalledProgram) const {
    std::vector<std::wstring> lines;
    for (int wait = 0; wait < 100; ++wait) {
        lines.clear();
        std::istringstream log(test::RecorderRecords(recorderLog));
        bool installedStarted = false;
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("cmdline=", 0) == 0) {
                lines.push_back(Wide(line.substr(8)));
                installedStarted |=
                    lines.back().find(L"Zelvona\\Zelvona.exe") != std::wstring::npos;
            }
        }
        if (!waitForInstalledProgram || installedStarted)
            break;
        Sleep(100);
    }
    if (waitForInstalledProgram)
        Sleep(300); // until it has ended and its file is free
    return lines;
}

std::vector<fs::path> InstallRun::RecordedPaths(const std::string& field) const {
    std::vector<fs::path> paths;
    std::istringstream log(test::RecorderRecords(recorderLog));
    for (std::string line; std::getline(log, line);)
        if (line.rfind(field, 0) == 0)
            paths.push_back(Wide(line.substr(field.size())));
    return paths;
}

bool Checked(HWND box) {
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Chooses the entry of the drive list that starts with the letter, as a click
// in the list would.
bool SelectDrive(HWND list, wchar_t letter) {
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        if (SendMessageW(list, CB_GETLBTEXTLEN, i, 0) >= 255)
            continue;
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        if (text[0] == letter && text[1] == L':') {
            SendMessageW(list, CB_SETCURSEL, i, 0);
            return SendMessageW(list, CB_GETCURSEL, 0, 0) == i;
        }
    }
    return false;
}

Outcome InstallRun::Drive(const Row& row) {
    Outcome outcome;
    if (row.windowsVersion)
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\ZelvonaTelepito.exe",
                        L"Version", REG_SZ, row.windowsVersion,
                        static_cast<DWORD>((wcslen(row.windowsVersion) + 1) * sizeof(wchar_t)));
    SetEnvironmentVariableW(L"ZELVONA_RECORDER_LOG", recorderLog.c_str());
    SetEnvironmentVariableW(L"ZELVONA_RECORDER_EXIT",
                            std::to_wstring(row.installerExitCode).c_str());
    SetupProcess setup(row.arguments, setupDir, setupDir / L"ZelvonaTelepito.exe");
    outcome.setupId = setup.Id();
    SetEnvironmentVariableW(L"ZELVONA_RECORDER_LOG", nullptr);
    SetEnvironmentVariableW(L"ZELVONA_RECORDER_EXIT", nullptr);

    if (!setup.WaitForMainWindow()) {
        ADD_FAILURE() << "the wizard did not appear";
        return outcome;
    }
    const WindowReport report = setup.Report();
    for (const auto& [name, wanted] : {std::pair{"chbProgramTelepitese", row.program},
                                       std::pair{"chbAdatbaziskezeloTelepitese", row.server}})
        if (Checked(report[name].handle) != wanted) {
            ClickAsync(report[name].handle);
            // Where the prefix already holds a server, ticking it asks first.
            if (wanted)
                if (const HWND question = setup.WaitForDialog(L"Megerősítés", 1500ms))
                    Click(ChildWithText(question, L"&Igen"));
            if (!WaitFor([&] { return Checked(report[name].handle) == wanted; }, 5s)) {
                ADD_FAILURE() << name << " cannot be set";
                return outcome;
            }
        }
    if (row.drive && !SelectDrive(report["DriveComboBox"].handle, row.drive)) {
        ADD_FAILURE() << "no drive " << static_cast<char>(row.drive)
                      << ": in the wizard's list (scripts/wine-env.sh gives its prefixes a D:)";
        return outcome;
    }
    Click(report["btnTovabb"].handle);
    if (!WaitFor([&] { return IsWindowVisible(report["btnTelepit"].handle) != FALSE; }, 5s)) {
        ADD_FAILURE() << "the agreement page did not appear";
        return outcome;
    }
    ClickAsync(report["btnTelepit"].handle);

    for (size_t i = 0; i < row.boxes.size(); ++i) {
        const Box& expected = row.boxes[i];
        const HWND box = setup.WaitForDialog(expected.caption, 60s);
        if (!box) {
            ADD_FAILURE() << "no \"" << Utf8(expected.caption) << "\" box (box " << i + 1 << ")";
            return outcome;
        }
        const std::wstring text = BoxText(box);
        outcome.boxTexts.push_back(text);
        EXPECT_NE(text.find(expected.text), std::wstring::npos)
            << "box " << i + 1 << " says:\n"
            << Utf8(text) << "\nnot: " << Utf8(expected.text);
        if (i + 1 == row.boxes.size()) {
            const HWND bar = report["ProgressBar"].handle;
            outcome.barPosition = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
            outcome.barMaximum = static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
            outcome.headline = WindowText(report["lblTelepitesFolyamatban"].handle);
            outcome.status = WindowText(report["lblInfo"].handle);
        }
        const HWND answer = ChildWithText(box, expected.answer);
        if (!answer) {
            ADD_FAILURE() << "no button " << Utf8(expected.answer);
            return outcome;
        }
        Click(answer);
        WaitFor([&] { return !IsWindow(box); }, 5s);
    }
    if (row.staysOpen) {
        // Whatever the program posted itself on its way out of the run is handled.
        outcome.stayedOpenDisabled = setup.RoundTrip() && IsWindowVisible(setup.MainWindow()) &&
                                     IsWindowVisible(report["ProgressBar"].handle);
        for (const char* name : {"btnTelepit", "btnMegsem2", "btnVissza"})
            outcome.stayedOpenDisabled &= !IsWindowEnabled(report[name].handle);
        // The run is over: the close box works again.
        PressCloseBox(setup.MainWindow());
    }
    outcome.exitCode = setup.WaitForExit(30s);
    if (!outcome.exitCode)
        ADD_FAILURE() << "the window did not close; another box: "
                      << Utf8(BoxText(setup.FindOtherWindow()));
    return outcome;
}

const Box kSucceeded{L"Információ", L"A telepítés sikeresen befejeződött.", L"OK"};
const Box kFailed{L"Hiba", L"A telepítés nem sikerült.", L"OK"};
const std::wstring kFoldersExist = L"Figyelem, a telepítés célmappája már létezik!";

// The program, its data, the settings, the uninstall entry and the two
// shortcuts of a complete install into these folders.
void ExpectProgramInstalled(InstallRun& run, const std::wstring& programDir,
                            const std::wstring& dataDir) {
    const fs::path program(programDir), data(dataDir);
    // Each product file where its row puts it, with the packed bytes.
    for (const ProductFile& file : kProductFiles) {
        const fs::path folder = file.Target == TargetFolder::Program ? program : data;
        EXPECT_TRUE(ReadFileBytes(folder / ProductFilePath(file.Name)) ==
                    run.product.BytesOf(file.Name))
            << file.Name;
    }
    EXPECT_TRUE(ReadFileBytes(program / L"Zelvona.exe") == run.product.programBytes);
    EXPECT_TRUE(ReadFileBytes(data / L"data" / L"Zelvona.fdb") == run.product.databaseBytes);
    EXPECT_EQ(ReadFileBytes(data / L"Zelvona.ini"), run.product.iniBytes);
    for (const wchar_t* sub : {L"data", L"docs", L"mentes"})
        EXPECT_TRUE(fs::is_directory(data / sub)) << Utf8(sub);

    EXPECT_EQ(RegistryValue(kSettingsKey, L"InstallPath"), L"sz:" + programDir);
    EXPECT_EQ(RegistryValue(kSettingsKey, L"DataPath"), L"sz:" + dataDir);
    const std::wstring uninstaller = programDir + L"\\ZelvonaEltavolito.exe";
    const std::vector<std::pair<const wchar_t*, std::wstring>> uninstall = {
        {L"DisplayName", L"sz:Zelvona"},
        {L"DisplayVersion", L"sz:2.0"},
        {L"HelpLink", L"sz:http://www.zelvona.hu/"},
        {L"LangID", L"sz:1038"},
        {L"Publisher", L"sz:Kovács Péter"},
        {L"NoModify", L"dword:1"},
        {L"NoRepair", L"dword:1"},
        {L"UninstallString",
         L"sz:" + (uninstaller.find(L' ') != std::wstring::npos ? L"\"" + uninstaller + L"\""
                                                                : uninstaller)},
        {L"URLInfoAbout", L"sz:http://www.zelvona.hu/"},
    };
    for (const auto& [name, value] : uninstall)
        EXPECT_EQ(RegistryValue(kUninstallKey, name), value) << Utf8(name);

    const fs::path menu = fs::path(GetSpecialFolderPath(CSIDL_PROGRAMS)) / L"Zelvona";
    EXPECT_EQ(fs::path(LinkTarget(menu / L"Zelvona.lnk")), program / L"Zelvona.exe");
    EXPECT_EQ(fs::path(LinkTarget(menu / L"Zelvona eltávolítása.lnk")),
              program / L"ZelvonaEltavolito.exe");
    EXPECT_EQ(fs::path(LinkTarget(fs::path(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)) /
                                  L"Zelvona.lnk")),
              program / L"Zelvona.exe");
}

void ExpectNothingInstalled(InstallRun& run) {
    EXPECT_FALSE(fs::exists(run.ProgramDir()));
    EXPECT_FALSE(fs::exists(run.DataDir()));
    EXPECT_EQ(RegistryValue(kSettingsKey, L"InstallPath"), L"");
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_FALSE(
        fs::exists(fs::path(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)) / L"Zelvona.lnk"));
}

std::wstring Lower(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The server's installer ran from its copy in a new folder of its own in the
// system's temporary folder (only administrators can change it: Wine keeps no
// access lists, the native tests check the list), with that folder as its
// working folder, and the folder is gone once the run is over. Its switches
// are the ones it always had; only the program's path changed.
void ExpectServerRanFromItsCopy(const InstallRun& run, const std::wstring& line,
                                bool vistaOrLater) {
    const std::vector<fs::path> files = run.RecordedFiles();
    const std::vector<fs::path> folders = run.RecordedFolders();
    ASSERT_FALSE(files.empty());
    ASSERT_FALSE(folders.empty());
    const fs::path copy = files.front();
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(Lower(copy.parent_path().parent_path().wstring()),
              Lower((fs::path(windows) / L"Temp").wstring()))
        << Utf8(copy.wstring());
    const std::wstring name = copy.parent_path().filename().wstring();
    EXPECT_EQ(name.rfind(L"Zelvona-", 0), 0u) << Utf8(name);
    EXPECT_EQ(name.size(), 8u + 32u) << "an unpredictable name: " << Utf8(name);
    EXPECT_EQ(Lower(copy.filename().wstring()), L"firebird.exe");
    EXPECT_EQ(Lower(folders.front().wstring()), Lower(copy.parent_path().wstring()));
    EXPECT_FALSE(fs::exists(copy.parent_path())) << "left behind: " << Utf8(copy.wstring());
    const std::wstring switches = kServerSwitches + (vistaOrLater ? L" /NOCPL" : L"");
    ASSERT_GT(line.size(), switches.size());
    EXPECT_EQ(line.substr(line.size() - switches.size()), switches) << Utf8(line);
    EXPECT_EQ(Lower(line.substr(0, line.size() - switches.size())),
              Lower(QuoteIfNeeded(copy.wstring())))
        << Utf8(line);
}

// How the installed program sees its command line: the shell, like our
// direct start, quotes the path whether or not it holds a blank.
std::wstring InstalledProgramLine(const std::wstring& programDir) {
    return L"\"" + programDir + L"\\Zelvona.exe\"";
}

// The grants go through the held folders: neither the access tool nor the
// command processor (the group query) is started, from anywhere.
void ExpectNothingStartedForTheGrants(const InstallRun& run) {
    for (const fs::path& file : run.RecordedFiles())
        for (const wchar_t* tool : {L"cacls.exe", L"cmd.exe"})
            EXPECT_NE(Lower(file.filename().wstring()), tool) << Utf8(file.wstring());
}

void ExpectFullRunRecorded(InstallRun& run, const std::wstring& programDir,
                           const std::wstring& dataDir, bool vistaOrLater, bool accessStep) {
    const std::vector<std::wstring> lines = run.Recorded(true);
    // Only the server's installer and the program: nothing for the grants.
    ASSERT_EQ(lines.size(), 2u);
    ExpectNothingStartedForTheGrants(run);
    ExpectServerRanFromItsCopy(run, lines[0], vistaOrLater);
    const std::vector<fs::path> files = run.RecordedFiles();
    ASSERT_EQ(files.size(), lines.size());
    // Each held folder on its own (a data folder of its own and its three
    // subfolders; in the drive-root layout only the data subfolders and the
    // ini), never the program files: as the lists read back.
    const fs::path data(dataDir);
    for (const fs::path& granted :
         {data / L"data", data / L"docs", data / L"mentes",
          programDir == dataDir ? data / L"Zelvona.ini" : data})
        EXPECT_EQ(test::EveryoneMayWrite(granted), accessStep) << Utf8(granted.wstring());
    EXPECT_FALSE(test::EveryoneMayWrite(fs::path(programDir) / L"Zelvona.exe"));
    EXPECT_EQ(lines.back(), InstalledProgramLine(programDir));
    // Started in its own folder, never in the one the setup ran from, and
    // by the desktop shell as the signed-in user, not by the elevated setup.
    const std::vector<fs::path> folders = run.RecordedFolders();
    ASSERT_EQ(folders.size(), lines.size());
    EXPECT_TRUE(fs::equivalent(folders.back(), programDir)) << Utf8(folders.back().wstring());
    const std::vector<fs::path> parents = run.RecordedPaths("parentexe=");
    ASSERT_EQ(parents.size(), lines.size());
    EXPECT_EQ(parents.front(), fs::path(L"ZelvonaTelepito.exe"));
    EXPECT_EQ(parents.back(), fs::path(L"explorer.exe"));
}

// What a stand-in answered when it tried to put other bytes at a file.
struct ReplaceAttempt {
    std::wstring target;
    DWORD moveError = 0, writeError = 0; // 0: the system allowed it
};

// In the order the stand-ins recorded them; the first are the server's installer's.
std::vector<ReplaceAttempt> ReplaceAttempts(const InstallRun& run) {
    std::vector<ReplaceAttempt> attempts;
    for (const fs::path& line : run.RecordedPaths("replace=")) {
        std::wistringstream fields(line.wstring());
        ReplaceAttempt attempt;
        std::getline(fields, attempt.target, L'\t');
        fields >> attempt.moveError >> attempt.writeError;
        attempts.push_back(attempt);
    }
    return attempts;
}

void Inherit(InstallRun& run, const wchar_t* name, const std::wstring& value) {
    run.environment.push_back(std::make_unique<test::ScopedEnv>(name, value));
}

// A sound package of the product files with bytes of its own, as someone
// who can write beside the setup could bring one.
void BuildAnotherPackage(const fs::path& folder) {
    for (const ProductFile& file : kProductFiles)
        WriteFileBytes(folder / PathFromStoredName(file.Name),
                       "MZ another package's " + std::string(file.Name));
    TXArchive archive;
    ASSERT_TRUE(BuildProductPackage(archive, folder)) << archive.LastError;
}

void ExpectFinishedDisplay(const Outcome& outcome) {
    EXPECT_EQ(outcome.barPosition, 20);
    EXPECT_EQ(outcome.barMaximum, 20);
    EXPECT_EQ(outcome.headline, L"A telepítés elkészült.");
    EXPECT_EQ(outcome.status, L"");
}

// Both components installed into these folders, the display at its end.
void ExpectCompleteInstall(InstallRun& run, const Outcome& outcome, const std::wstring& programDir,
                           const std::wstring& dataDir) {
    ExpectFinishedDisplay(outcome);
    ExpectProgramInstalled(run, programDir, dataDir);
    EXPECT_EQ(RegistryValue(kSettingsKey, L"FirebirdInstalled"), L"sz:1");
}

const std::wstring kRestartQuestion =
    L"A telepítés sikeresen befejeződött.\r\n\r\nA program helyes működéséhez újra kell "
    L"indítani a számítógépet.\r\n\r\nÚjraindítja most a számítógépet?";

// Folders of an earlier install: the broker's database and an older program.
void PrepareEarlierInstall(InstallRun& run) {
    WriteFileBytes(fs::path(run.ProgramDir()) / L"Zelvona.exe", "older program");
    WriteFileBytes(fs::path(run.DataDir()) / L"data" / L"Zelvona.fdb", "the broker's records");
}

const std::vector<Row> kRows = {
    {.name = "BothComponents",
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectCompleteInstall(run, outcome, run.ProgramDir(), run.DataDir());
             ExpectFullRunRecorded(run, run.ProgramDir(), run.DataDir(), true, true);
         }},
    {.name = "BothComponentsOnDriveD",
     .drive = L'D',
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             // Not the system's drive: program and data share one folder there.
             ExpectCompleteInstall(run, outcome, L"d:\\Zelvona", L"d:\\Zelvona");
             ExpectFullRunRecorded(run, L"d:\\Zelvona", L"d:\\Zelvona", true, true);
             // Made with the administrators' own list, not the drive root's
             // (which Wine shows as Everyone's: the folder's Unix permissions).
             EXPECT_FALSE(EveryoneIsListed(L"d:\\Zelvona"));
             EXPECT_TRUE(EveryoneIsListed(L"d:\\"));
             EXPECT_FALSE(fs::exists(run.ProgramDir()));
             EXPECT_FALSE(fs::exists(run.DataDir()));
         }},
    {.name = "DriveDWithWin7Argument",
     .server = false,
     .arguments = {L"Win7"},
     .drive = L'D',
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome&) {
             ExpectProgramInstalled(run, run.ProgramDir(), run.DataDir());
             EXPECT_FALSE(fs::exists(L"D:\\Zelvona"));
         }},
    {.name = "ServerInstallerAsksForRestartAnsweredNo",
     .installerExitCode = 8,
     .prepare = ArmRestartWitness,
     .boxes = {{L"Megerősítés", kRestartQuestion, L"&Nem"}},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectCompleteInstall(run, outcome, run.ProgramDir(), run.DataDir());
             ExpectNoRestart(outcome);
             ExpectNoProgramStartPending(run, outcome);
             const std::vector<std::wstring> lines = run.Recorded();
             ASSERT_EQ(lines.size(), 1u) << "neither the program nor a restart";
             ExpectServerRanFromItsCopy(run, lines[0], true);
             ExpectNothingStartedForTheGrants(run);
         }},
    {.name = "ServerInstallerAsksForRestartAnsweredYes",
     .installerExitCode = 8,
     .prepare = ArmRestartWitness,
     .boxes = {{L"Megerősítés", kRestartQuestion, L"&Igen"}},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectCompleteInstall(run, outcome, run.ProgramDir(), run.DataDir());
             std::vector<std::wstring> lines;
             WaitFor([&] { return (lines = run.Recorded()).size() >= 2; }, 15s);
             ASSERT_EQ(lines.size(), 2u) << "the restart, and no program start before it";
             ExpectServerRanFromItsCopy(run, lines[0], true);
             EXPECT_EQ(lines[1], RestartWitnessLine(run));
             // What the rows without a restart rely on: the restart took it out.
             EXPECT_FALSE(test::RestartWitnessArmed());
         }},
    {.name = "ServerInstallerFails",
     .installerExitCode = 3,
     .boxes = {{L"Hiba", L"A Firebird adatbáziskezelő telepítése nem sikerült (", L"OK"}, kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_NE(outcome.boxTexts[0].find(L"3"), std::wstring::npos);
             EXPECT_EQ(outcome.headline, L"A TELEPÍTÉS FOLYAMATBAN...")
                 << "a failed run keeps the design's headline";
             EXPECT_EQ(outcome.barPosition, 1) << "only the step's status line";
             EXPECT_EQ(RegistryValue(kSettingsKey, L"FirebirdInstalled"), L"");
             ExpectNothingInstalled(run);
             EXPECT_EQ(run.Recorded().size(), 1u);
         }},
    {.name = "PackageMissing",
     .prepare = [](InstallRun& run) { fs::remove(run.setupDir / L"Zelvona.daz"); },
     .boxes = {{L"Hiba", L"Nem található a telepítő csomag: ", L"OK"}, kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_NE(outcome.boxTexts[0].find(L"Nem található a telepítő csomag: " +
                                                (run.setupDir / L"Zelvona.daz").wstring()),
                       std::wstring::npos);
             EXPECT_FALSE(KeyExists(kSettingsKey));
             EXPECT_EQ(outcome.barPosition, 0);
             ExpectNothingInstalled(run);
             EXPECT_TRUE(run.Recorded().empty());
         }},
    // A released setup, stamped with the package and the server installer
    // beside it, installs them; either swapped for another sound one is
    // refused before anything runs or changes.
    {.name = "StampedRelease",
     .prepare = [](InstallRun& run) { ASSERT_EQ(test::StampSetupFolder(run.setupDir), ""); },
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectCompleteInstall(run, outcome, run.ProgramDir(), run.DataDir());
             ExpectFullRunRecorded(run, run.ProgramDir(), run.DataDir(), true, true);
         }},
    {.name = "StampedSetupRefusesAnotherServerInstaller",
     .prepare =
         [](InstallRun& run) {
             ASSERT_EQ(test::StampSetupFolder(run.setupDir), "");
             const fs::path server = run.setupDir / L"Firebird.exe";
             WriteFileBytes(server, ReadFileBytes(server) + "another program");
         },
     .boxes = {{L"Hiba", L" nem az a fájl, amellyel ez a telepítő kiadásra került.", L"OK"},
               kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_NE(outcome.boxTexts[0].find(L"A(z) " + (run.setupDir / L"Firebird.exe").wstring()),
                       std::wstring::npos);
             ExpectNothingInstalled(run);
             EXPECT_TRUE(run.Recorded().empty());
             EXPECT_FALSE(KeyExists(kSettingsKey));
             EXPECT_EQ(outcome.barPosition, 0);
         }},
    {.name = "StampedSetupRefusesAnotherPackage",
     .prepare =
         [](InstallRun& run) {
             ASSERT_EQ(test::StampSetupFolder(run.setupDir), "");
             test::SampleProduct other;
             other.databaseBytes = std::string(50000, 'E');
             const fs::path otherDir = run.tmp / L"masik";
             ASSERT_EQ(test::ShipSetupFolder(otherDir, run.tmp / L"masik termek", other), "");
             WriteFileBytes(run.setupDir / L"Zelvona.daz", ReadFileBytes(otherDir / L"Zelvona.daz"));
         },
     .boxes = {{L"Hiba", L" nem az a fájl, amellyel ez a telepítő kiadásra került.", L"OK"},
               kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_NE(outcome.boxTexts[0].find(L"A(z) " + (run.setupDir / L"Zelvona.daz").wstring()),
                       std::wstring::npos);
             ExpectNothingInstalled(run);
             EXPECT_TRUE(run.Recorded().empty());
             EXPECT_FALSE(KeyExists(kSettingsKey));
             EXPECT_EQ(outcome.barPosition, 0);
         }},
    {.name = "DamagedPackage",
     .prepare =
         [](InstallRun& run) {
             std::string package = ReadFileBytes(run.setupDir / L"Zelvona.daz");
             package[package.size() - 10] ^= 0x55;
             WriteFileBytes(run.setupDir / L"Zelvona.daz", package);
         },
     .boxes = {{L"Hiba", L"A program fájlok másolása nem sikerült.", L"OK"}, kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectNothingInstalled(run);
             // Found before any step: the database server was not installed either.
             EXPECT_TRUE(run.Recorded().empty());
             EXPECT_FALSE(KeyExists(kSettingsKey));
             EXPECT_EQ(outcome.barPosition, 0);
         }},
    {.name = "DataFolderMadeALinkToAnotherTree",
     .server = false,
     .prepare =
         [](InstallRun& run) {
             WriteFileBytes(run.tmp / L"victim" / L"system.ini", "keep me");
             fs::create_directories(fs::path(run.DataDir()).parent_path());
             run.PlantLink(run.tmp / L"victim", run.DataDir());
         },
     .boxes = {{L"Megerősítés", kFoldersExist, L"&Igen"},
               {L"Hiba", L"Zelvona mappa nem használható: csatolási pont", L"OK"},
               kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_NE(outcome.boxTexts[1].find(run.DataDir() + L" mappa nem használható"),
                       std::wstring::npos)
                 << Utf8(outcome.boxTexts[1]);
             EXPECT_EQ(test::TreeListing(run.tmp / L"victim"),
                       std::vector<std::wstring>{L"system.ini"});
             EXPECT_TRUE(run.Recorded().empty()) << "nothing granted";
             EXPECT_FALSE(fs::exists(fs::path(run.ProgramDir()) / L"Zelvona.exe"));
         }},
    // Anyone may write into the data folder after a first install. A link
    // planted in it is never named: each held folder is granted on its own,
    // through its handle, nothing below it.
    {.name = "LinkPlantedInTheDataFolder",
     .server = false,
     .prepare =
         [](InstallRun& run) {
             PrepareEarlierInstall(run);
             WriteFileBytes(run.tmp / L"victim" / L"system.ini", "keep me");
             fs::create_directories(fs::path(run.DataDir()) / L"docs");
             run.PlantLink(run.tmp / L"victim", fs::path(run.DataDir()) / L"docs" / L"iratok");
         },
     .boxes = {{L"Megerősítés", kFoldersExist, L"&Igen"}, kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectFinishedDisplay(outcome);
             const std::vector<std::wstring> lines = run.Recorded(true);
             ASSERT_EQ(lines.size(), 1u) << "the program";
             ExpectNothingStartedForTheGrants(run);
             for (const std::wstring& line : lines)
                 EXPECT_EQ(line.find(L"iratok"), std::wstring::npos) << Utf8(line);
             EXPECT_EQ(test::TreeListing(run.tmp / L"victim"),
                       std::vector<std::wstring>{L"system.ini"});
             EXPECT_EQ(ReadFileBytes(run.tmp / L"victim" / L"system.ini"), "keep me");
             EXPECT_EQ(ReadFileBytes(fs::path(run.DataDir()) / L"data" / L"Zelvona.fdb"),
                       "the broker's records");
         }},
    // Another program holds the data folder for deletion (to move it away
    // later): it cannot be held, so it is not used.
    {.name = "DataFolderHeldForDeletion",
     .server = false,
     .prepare =
         [](InstallRun& run) {
             PrepareEarlierInstall(run);
             run.lockedFile.Reset(
                 CreateFileW(run.DataDir().c_str(), DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
             ASSERT_TRUE(run.lockedFile.IsValid());
         },
     .boxes = {{L"Megerősítés", kFoldersExist, L"&Igen"},
               {L"Hiba", L"mappa nem használható: a telepítés végéig nem tartható nyitva: ", L"OK"},
               kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_NE(outcome.boxTexts[1].find(run.DataDir() + L" mappa nem használható"),
                       std::wstring::npos)
                 << Utf8(outcome.boxTexts[1]);
             EXPECT_TRUE(run.Recorded().empty()) << "nothing granted";
             EXPECT_EQ(ReadFileBytes(fs::path(run.ProgramDir()) / L"Zelvona.exe"), "older program");
             EXPECT_FALSE(fs::exists(fs::path(run.DataDir()) / L"Zelvona.ini"));
         }},
    // A program the setup started while the folders are held could move the
    // data folder aside (the access tool, in earlier versions, was told to
    // try): none is started now, and the files go into the folder that was
    // checked.
    {.name = "DataFolderMovedAsideDuringTheGrants",
     .server = false,
     .prepare =
         [](InstallRun& run) {
             PrepareEarlierInstall(run);
             SetEnvironmentVariableW(L"ZELVONA_RECORDER_MOVE",
                                     (run.DataDir() + L"|" + run.DataDir() + L" régi").c_str());
         },
     .boxes = {{L"Megerősítés", kFoldersExist, L"&Igen"}, kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectFinishedDisplay(outcome);
             const std::vector<std::wstring> lines = run.Recorded(true);
             ASSERT_EQ(lines.size(), 1u) << "the program";
             ExpectNothingStartedForTheGrants(run);
             EXPECT_TRUE(run.RecordedPaths("move=").empty()) << "a move was tried";
             EXPECT_FALSE(fs::exists(run.DataDir() + L" régi"));
             EXPECT_EQ(ReadFileBytes(fs::path(run.DataDir()) / L"data" / L"Zelvona.fdb"),
                       "the broker's records");
             EXPECT_EQ(ReadFileBytes(fs::path(run.DataDir()) / L"Zelvona.ini"),
                       run.product.iniBytes);
         }},
    {.name = "ExistingFoldersAnsweredYes",
     .server = false,
     .prepare = PrepareEarlierInstall,
     .boxes = {{L"Megerősítés", kFoldersExist, L"&Igen"}, kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_EQ(outcome.barPosition, 20);
             EXPECT_EQ(ReadFileBytes(fs::path(run.DataDir()) / L"data" / L"Zelvona.fdb"),
                       "the broker's records");
             EXPECT_TRUE(ReadFileBytes(fs::path(run.ProgramDir()) / L"Zelvona.exe") ==
                         run.product.programBytes);
             EXPECT_EQ(RegistryValue(kSettingsKey, L"InstallPath"), L"sz:" + run.ProgramDir());
             EXPECT_EQ(run.Recorded(true).back(), InstalledProgramLine(run.ProgramDir()));
         }},
    {.name = "ExistingFoldersAnsweredNo",
     .server = false,
     .prepare = PrepareEarlierInstall,
     .boxes = {{L"Megerősítés", kFoldersExist, L"&Nem"}, kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_EQ(outcome.boxTexts.size(), 2u);
             EXPECT_EQ(ReadFileBytes(fs::path(run.DataDir()) / L"data" / L"Zelvona.fdb"),
                       "the broker's records");
             EXPECT_EQ(ReadFileBytes(fs::path(run.ProgramDir()) / L"Zelvona.exe"), "older program");
             EXPECT_FALSE(fs::exists(fs::path(run.DataDir()) / L"Zelvona.ini"));
             EXPECT_EQ(RegistryValue(kSettingsKey, L"InstallPath"), L"");
             EXPECT_FALSE(KeyExists(kUninstallKey));
         }},
    {.name = "ServerInstallerMissing",
     .prepare = [](InstallRun& run) { fs::remove(run.setupDir / L"Firebird.exe"); },
     .boxes = {{L"Hiba", L"Firebird adatbáziskezelő telepítő fájl nem található (", L"OK"},
               kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_NE(outcome.boxTexts[0].find((run.setupDir / L"Firebird.exe").wstring()),
                       std::wstring::npos)
                 << Utf8(outcome.boxTexts[0]);
             EXPECT_EQ(RegistryValue(kSettingsKey, L"FirebirdInstalled"), L"");
             ExpectNothingInstalled(run);
         }},
    // The fourth program file held by a running program, without delete
    // sharing: it can be neither replaced nor moved aside, so no file is
    // moved into place and the earlier version stays whole.
    {.name = "TargetProgramFileInUse",
     .server = false,
     .prepare =
         [](InstallRun& run) {
             PrepareEarlierInstall(run);
             for (const wchar_t* name :
                  {L"ZelvonaEltavolito.exe", L"libeay32.dll", L"ssleay32.dll"})
                 WriteFileBytes(fs::path(run.ProgramDir()) / name, "older library");
             const std::wstring held = run.ProgramDir() + L"\\ssleay32.dll";
             run.lockedFile.Reset(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
             ASSERT_TRUE(run.lockedFile.IsValid());
         },
     .boxes = {{L"Megerősítés", kFoldersExist, L"&Igen"},
               {L"Hiba", L"A program fájlok másolása nem sikerült.", L"OK"},
               kFailed},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_NE(outcome.boxTexts[1].find(run.ProgramDir() + L"\\ssleay32.dll"),
                       std::wstring::npos)
                 << Utf8(outcome.boxTexts[1]);
             run.lockedFile.Reset();
             EXPECT_EQ(ReadFileBytes(fs::path(run.ProgramDir()) / L"Zelvona.exe"), "older program");
             for (const wchar_t* name :
                  {L"ZelvonaEltavolito.exe", L"libeay32.dll", L"ssleay32.dll"})
                 EXPECT_EQ(ReadFileBytes(fs::path(run.ProgramDir()) / name), "older library")
                     << Utf8(name);
             for (const auto& entry : fs::directory_iterator(run.ProgramDir()))
                 EXPECT_EQ(entry.path().extension().wstring().rfind(L".zelvona", 0),
                           std::wstring::npos)
                     << entry.path();
             EXPECT_EQ(ReadFileBytes(fs::path(run.DataDir()) / L"data" / L"Zelvona.fdb"),
                       "the broker's records");
             EXPECT_FALSE(fs::exists(fs::path(run.DataDir()) / L"Zelvona.ini"));
             EXPECT_EQ(RegistryValue(kSettingsKey, L"InstallPath"), L"");
         }},
    // What was checked is what is installed: the package is held from its
    // check to the last extraction, so the server's installer, running in
    // between, can neither move another package over it nor write over it.
    {.name = "PackageReplacedWhileTheServerInstallerRuns",
     .prepare =
         [](InstallRun& run) {
             BuildAnotherPackage(run.tmp / L"masik");
             Inherit(run, L"ZELVONA_RECORDER_REPLACE",
                     (run.setupDir / L"Zelvona.daz").wstring() + L"|" +
                         (run.tmp / L"masik" / L"Zelvona.daz").wstring());
         },
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             const std::vector<ReplaceAttempt> attempts = ReplaceAttempts(run);
             ASSERT_FALSE(attempts.empty()) << "the server's installer did not try";
             EXPECT_EQ(fs::path(attempts[0].target), run.setupDir / L"Zelvona.daz");
             EXPECT_TRUE(attempts[0].moveError == ERROR_ACCESS_DENIED ||
                         attempts[0].moveError == ERROR_SHARING_VIOLATION)
                 << "a move over the package: " << attempts[0].moveError;
             EXPECT_EQ(attempts[0].writeError, static_cast<DWORD>(ERROR_SHARING_VIOLATION))
                 << "an open for writing";
             ExpectCompleteInstall(run, outcome, run.ProgramDir(), run.DataDir());
         }},
    // The installer runs elevated from a copy in a folder that only
    // administrators can change: a library planted beside the setup, which
    // it asks for by name, is not loaded, and its file beside the setup,
    // replaced while the copy runs, is never run.
    {.name = "ServerInstallerRunsWhereNobodyElseCanWrite",
     .prepare =
         [](InstallRun& run) {
             std::error_code error;
             fs::copy_file(test::BuildFolder() / L"tests" / L"windows" / L"planted.dll",
                           run.setupDir / L"fbplanted.dll", error);
             ASSERT_FALSE(error) << error.message();
             WriteFileBytes(run.tmp / L"csere.exe", "MZ put beside the setup");
             Inherit(run, L"ZELVONA_PLANTED_LOG", run.plantedLog.wstring());
             Inherit(run, L"ZELVONA_RECORDER_LOAD", L"fbplanted.dll");
             Inherit(run, L"ZELVONA_RECORDER_REPLACE",
                     (run.setupDir / L"Firebird.exe").wstring() + L"|" +
                         (run.tmp / L"csere.exe").wstring());
         },
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectCompleteInstall(run, outcome, run.ProgramDir(), run.DataDir());
             const std::vector<std::wstring> lines = run.Recorded(true);
             ASSERT_EQ(lines.size(), 2u) << "the server's installer once, the program";
             ExpectServerRanFromItsCopy(run, lines[0], true);
             const std::vector<fs::path> loaded = run.RecordedPaths("loaded=");
             ASSERT_FALSE(loaded.empty()) << "the installer did not ask for the library";
             EXPECT_EQ(loaded[0], fs::path()) << "loaded: " << Utf8(loaded[0].wstring());
             EXPECT_EQ(test::ReadFileBytes(run.plantedLog).find("Firebird.exe"), std::string::npos)
                 << test::ReadFileBytes(run.plantedLog);
             const std::vector<ReplaceAttempt> attempts = ReplaceAttempts(run);
             ASSERT_FALSE(attempts.empty());
             EXPECT_EQ(attempts[0].moveError, 0u) << "the file beside the setup was not held";
             EXPECT_EQ(ReadFileBytes(run.setupDir / L"Firebird.exe"), "MZ put beside the setup");
         }},
    {.name = "PackageHeldOpenForReading",
     .server = false,
     .prepare =
         [](InstallRun& run) {
             // As a second PC installing from the same share holds it.
             run.lockedFile.Reset(CreateFileW((run.setupDir / L"Zelvona.daz").c_str(), GENERIC_READ,
                                              FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
             ASSERT_TRUE(run.lockedFile.IsValid());
         },
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectFinishedDisplay(outcome);
             ExpectProgramInstalled(run, run.ProgramDir(), run.DataDir());
         }},
    {.name = "WindowsXp",
     .windowsVersion = sizeof(void*) == 8 ? L"winxp64" : L"winxp",
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectFinishedDisplay(outcome);
             // Both folders on the chosen drive's root; no access step, no /NOCPL.
             ExpectProgramInstalled(run, L"c:\\Zelvona", L"c:\\Zelvona");
             ExpectFullRunRecorded(run, L"c:\\Zelvona", L"c:\\Zelvona", false, false);
         }},
    {.name = "WindowsXpWithWin7Argument",
     .program = true,
     .server = false,
     .arguments = {L"Win7"},
     .windowsVersion = sizeof(void*) == 8 ? L"winxp64" : L"winxp",
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome&) {
             ExpectProgramInstalled(run, run.ProgramDir(), run.DataDir());
             const std::vector<std::wstring> lines = run.Recorded(true);
             ASSERT_EQ(lines.size(), 1u);
             ExpectNothingStartedForTheGrants(run);
         }},
    {.name = "OnlyTheProgram",
     .server = false,
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             ExpectFinishedDisplay(outcome);
             ExpectProgramInstalled(run, run.ProgramDir(), run.DataDir());
             EXPECT_EQ(RegistryValue(kSettingsKey, L"FirebirdInstalled"), L"");
             const std::vector<std::wstring> lines = run.Recorded(true);
             ASSERT_EQ(lines.size(), 1u) << "no database server installer";
             ExpectNothingStartedForTheGrants(run);
         }},
    {.name = "OnlyTheDatabaseServer",
     .program = false,
     .prepare =
         [](InstallRun&) {
             ASSERT_TRUE(test::WriteSetting(L"InstallPath", L"D:\\Régi Zelvona"));
             ASSERT_TRUE(test::WriteSetting(L"DataPath", L"D:\\Régi Zelvona\\adat"));
         },
     .boxes = {kSucceeded},
     .check =
         [](InstallRun& run, const Outcome& outcome) {
             EXPECT_EQ(outcome.barPosition, 20);
             EXPECT_EQ(RegistryValue(kSettingsKey, L"FirebirdInstalled"), L"sz:1");
             EXPECT_EQ(RegistryValue(kSettingsKey, L"InstallPath"), L"sz:D:\\Régi Zelvona");
             EXPECT_EQ(RegistryValue(kSettingsKey, L"DataPath"), L"sz:D:\\Régi Zelvona\\adat");
             EXPECT_FALSE(fs::exists(run.ProgramDir()));
             EXPECT_FALSE(KeyExists(kUninstallKey));
             ExpectNoProgramStartPending(run, outcome);
             const std::vector<std::wstring> lines = run.Recorded();
             ASSERT_EQ(lines.size(), 1u) << "no program started";
             ExpectServerRanFromItsCopy(run, lines[0], true);
         }},
};

TEST_P(InstallRun, ThroughTheWizard) {
    const Row& row = GetParam();
    if (row.prepare)
        row.prepare(*this);
    if (HasFailure())
        return; // the machine is not as the row needs it
    const Outcome outcome = Drive(row);
    ASSERT_EQ(outcome.boxTexts.size(), row.boxes.size());
    EXPECT_EQ(outcome.exitCode, std::optional<DWORD>(0));
    row.check(*this, outcome);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, InstallRun, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
