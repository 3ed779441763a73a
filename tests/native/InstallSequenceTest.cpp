// The install run against recording fakes of the window and of Windows
// (InstallFakes.h).
#include "install/InstallSequence.h"
#include "install/InstallText.h"

#include "Archive.h"
#include "InstallFakes.h"
#include "ProductBuild.h"
#include "TestSupport.h"
#include "TextRules.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

using namespace zelvona;
using namespace zelvona::install;
using namespace zelvona::test;
using zelvona::test::Bytes;
using zelvona::test::ReadBytes;
using zelvona::test::TempDir;
using zelvona::test::WriteBytes;
namespace fs = std::filesystem;

namespace {

const std::string kFirebird = "C:\\Setup\\Firebird.exe";
// Where the fake puts the run's copy of it, which is what runs.
const std::string kCopyFolder = "C:\\Windows\\Temp\\Zelvona-1";
const std::string kFirebirdCopy = kCopyFolder + "\\Firebird.exe";
const std::string kDbParameters =
    "/SP- /SILENT /NORESTART "
    "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,ClientComponent\" "
    "/RESTARTEXITCODE=8";

// The bar's steps after it is set to 0 (a full run: kFullRunSteps): the
// server step's, one without the server, one with the server only.
constexpr int kServerSteps = 2;
constexpr int kProgramOnlySteps = kFullRunSteps - kServerSteps;
constexpr int kServerOnlySteps = kServerSteps + 1;
// The package check, then one extraction per installed file.
constexpr int kResponsiveRuns = 1 + static_cast<int>(kInstalledFiles.size());

// The plan of a run on `sys`, made as both front ends make it, from the
// facts the fake machine `facts` hands in.
InstallPlan PlanOn(InstallSystem& sys, const InstallChoices& choices, const SystemFacts& facts) {
    return Plan(choices, ReadMachine(sys, choices, facts));
}
InstallPlan PlanOn(FakeSystem& sys, const InstallChoices& choices) {
    return PlanOn(sys, choices, sys.Facts());
}

class InstallRun : public ::testing::Test {
protected:
    InstallRun() : ui(log), sys(log, tmp.path() / "machine") {
        // A real package, built the way the product build makes it.
        const fs::path source = tmp / "build";
        for (const auto& [name, bytes] : kProductBytes)
            WriteBytes(source / PathFromStoredName(name), bytes);
        TXArchive archive;
        EXPECT_TRUE(BuildProductPackage(archive, source));
        WriteBytes(Native("C:\\Setup\\Zelvona.daz"), ReadBytes(source / "Zelvona.daz"));
        WriteBytes(Native(kFirebird), "MZ stand-in");
    }

    fs::path Native(const std::string& path) { return sys.NativePath(path); }
    Bytes Package() { return ReadBytes(Native("C:\\Setup\\Zelvona.daz")); }

    void Run() {
        sequence.emplace(ui, sys, PlanOn(sys, choices));
        outcome = sequence->Run();
    }
    InstallSequence& Seq() { return *sequence; }
    bool Failed() const {
        return outcome == RunOutcome::Failed || outcome == RunOutcome::ExistingFoldersDeclined;
    }

    // The installed files hold the package's bytes.
    void ExpectProductFiles(const std::string& programDir, const std::string& dataDir) {
        for (const auto& file : kInstalledFiles) {
            const std::string folder = file.Target == TargetFolder::Program ? programDir : dataDir;
            const fs::path path = Native(JoinPath(folder, file.Name));
            ASSERT_TRUE(fs::is_regular_file(path)) << path;
            EXPECT_EQ(ReadBytes(path), kProductBytes.at(std::string(file.Name))) << path;
        }
    }

    std::vector<std::string> Runs() const {
        std::vector<std::string> lines;
        for (const auto& p : sys.processes)
            lines.push_back(p.commandLine);
        return lines;
    }

    TempDir tmp;
    Log log;
    FakeUi ui;
    FakeSystem sys;
    InstallChoices choices;
    std::optional<InstallSequence> sequence;
    std::optional<RunOutcome> outcome;
};

// Another machine for a table of cases, holding the given package and,
// unless told otherwise, the database server installer.
struct Machine {
    explicit Machine(const Bytes& package, bool withInstaller = true) {
        WriteBytes(sys.NativePath("C:\\Setup\\Zelvona.daz"), package);
        if (withInstaller)
            WriteBytes(sys.NativePath(kFirebird), "MZ");
    }
    InstallSequence& Run(const InstallChoices& choices) {
        run.emplace(ui, sys, PlanOn(sys, choices));
        outcome = run->Run();
        return *run;
    }
    fs::path Native(const std::string& path) { return sys.NativePath(path); }
    bool Failed() const {
        return outcome == RunOutcome::Failed || outcome == RunOutcome::ExistingFoldersDeclined;
    }

    TempDir dir;
    Log log;
    FakeUi ui{log};
    FakeSystem sys{log, dir.path()};
    std::optional<InstallSequence> run;
    std::optional<RunOutcome> outcome;
};

// ---- Scenario table: where things go and what runs -------------------------

struct Scenario {
    const char* name;
    unsigned osMajor;
    char drive;
    std::optional<std::string> firstArgument;
    std::string programDir;
    std::string dataDir;
    // What the access step grants, in order; nothing without the access step.
    std::vector<std::string> grants;
};

// The data folder of its own and its three subfolders.
std::vector<std::string> DataFolderGrants(const std::string& data) {
    return {data, data + "\\data", data + "\\docs", data + "\\mentes"};
}

// The object's list is the one it had, with the all-users entry put in as
// cacls put it, and nothing else changed.
void ExpectGrantedAndNothingElse(FakeSystem& sys, const std::string& path,
                                 const std::vector<AccessEntry>& before) {
    EXPECT_EQ(sys.ListOf(sys.NativePath(path)), WithGrantedEntry(before, AllUsersFullControl()))
        << path;
}

class InstallLayout : public InstallRun, public ::testing::WithParamInterface<Scenario> {};

TEST_P(InstallLayout, BothComponentsInstallCompletely) {
    const Scenario& s = GetParam();
    sys.osMajor = s.osMajor;
    choices.Drive = s.drive;
    choices.FirstArgument = s.firstArgument;
    fs::create_directories(Native("D:\\"));
    Run();

    EXPECT_EQ(Seq().Plan().ProgramDir, s.programDir);
    EXPECT_EQ(Seq().Plan().DataDir, s.dataDir);
    EXPECT_FALSE(Failed());
    EXPECT_EQ(ui.boxes,
              std::vector<std::string>{"Információ: A telepítés sikeresen befejeződött."});

    // Database installer: waited for, visible, exact command line; its copy
    // runs, and the package was opened once.
    ASSERT_FALSE(sys.processes.empty());
    EXPECT_EQ(sys.processes[0].commandLine,
              kFirebirdCopy + " " + kDbParameters + (s.osMajor > 5 ? " /NOCPL" : ""));
    EXPECT_EQ(sys.packageOpens, 1);
    EXPECT_TRUE(sys.processes[0].visible);
    EXPECT_TRUE(sys.processes[0].wait);

    // No program but the server's installer: the grants go through the
    // holds, each held folder (and the ini) on its own, the group by its SID.
    EXPECT_EQ(sys.processes.size(), 1u);
    EXPECT_EQ(sys.grants, s.grants);
    for (const std::string& granted : s.grants)
        ExpectGrantedAndNothingElse(sys, granted, FakeSystem::DefaultList());
    // Nothing else is granted: the program folder keeps its list.
    EXPECT_FALSE(sys.Granted(Native(s.programDir)));
    for (const ProductFile& file : kInstalledFiles) {
        const std::string folder = file.Target == TargetFolder::Program ? s.programDir : s.dataDir;
        if (file.Name != std::string_view("Zelvona.ini")) {
            EXPECT_FALSE(sys.Granted(Native(JoinPath(folder, file.Name)))) << file.Name;
        }
    }
    // Made by the setup in a drive's root, the program folder is the
    // administrators': its own protected list, not the root's.
    EXPECT_EQ(sys.administratorsFolders, s.programDir == s.dataDir
                                             ? std::set<std::string>{s.programDir}
                                             : std::set<std::string>{});

    for (const char* sub : {"", "\\data", "\\docs", "\\mentes"})
        EXPECT_TRUE(fs::is_directory(Native((sub[0] ? s.dataDir : s.programDir) + sub))) << sub;
    ExpectProductFiles(s.programDir, s.dataDir);
    // The package check and each extraction run while the window keeps painting.
    EXPECT_EQ(ui.responsiveRuns, kResponsiveRuns);

    EXPECT_TRUE(sys.productKeyCreated);
    EXPECT_EQ(sys.settings, (std::map<std::string, std::string>{{"FirebirdInstalled", "1"},
                                                                {"InstallPath", s.programDir},
                                                                {"DataPath", s.dataDir}}));
    EXPECT_EQ(sys.uninstall, UninstallEntryValues(s.programDir));
    EXPECT_EQ(sys.shortcuts, (std::vector<std::string>{
                                 s.programDir + "|Zelvona|Zelvona|desktop",
                                 s.programDir + "|ZelvonaEltavolito|Zelvona eltávolítása|-"}));
    EXPECT_EQ(sys.started, std::vector<std::string>{QuoteIfNeeded(s.programDir + "\\Zelvona.exe")});

    // 18 steps, as the plan said, then the bar is set to its end; the status line is empty.
    EXPECT_EQ(ui.stepsSinceZero, kFullRunSteps);
    EXPECT_EQ(Seq().Plan().ProgressSteps, kFullRunSteps);
    EXPECT_EQ(ui.position, 20);
    EXPECT_EQ(ui.max, 20);
    EXPECT_EQ(ui.status, "");
    EXPECT_EQ(ui.completed, true);
    EXPECT_EQ(ui.ended, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, InstallLayout,
    ::testing::Values(Scenario{"Win10DriveC",
                               10,
                               'C',
                               {},
                               "C:\\Program Files\\Zelvona",
                               "C:\\ProgramData\\Zelvona",
                               DataFolderGrants("C:\\ProgramData\\Zelvona")},
                      // Program and data share the drive's folder: the program files, which
                      // the uninstall entry runs as administrator, are not opened to all.
                      Scenario{"Win7DriveD",
                               6,
                               'D',
                               {},
                               "d:\\Zelvona",
                               "d:\\Zelvona",
                               {"d:\\Zelvona\\data", "d:\\Zelvona\\docs", "d:\\Zelvona\\mentes",
                                "d:\\Zelvona\\Zelvona.ini"}},
                      Scenario{"XpDriveC", 5, 'C', {}, "c:\\Zelvona", "c:\\Zelvona", {}},
                      Scenario{"XpWin7Argument", 5, 'C', "Win7", "C:\\Program Files\\Zelvona",
                               "C:\\ProgramData\\Zelvona",
                               DataFolderGrants("C:\\ProgramData\\Zelvona")},
                      Scenario{"XpLowerCaseWin7", 5, 'D', "win7", "d:\\Zelvona", "d:\\Zelvona", {}},
                      Scenario{"Win10DriveDWin7", 10, 'D', "Win7", "C:\\Program Files\\Zelvona",
                               "C:\\ProgramData\\Zelvona",
                               DataFolderGrants("C:\\ProgramData\\Zelvona")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The order of things --------------------------------------------------

TEST_F(InstallRun, StepsRunInOrderAndTheWindowIsLockedFirst) {
    Run();
    // The buttons go before any message processing; the settings key before the server.
    const auto at = [&](const std::string& entry) {
        return std::find(log.begin(), log.end(), entry) - log.begin();
    };
    EXPECT_EQ(log[0], "run:started");
    EXPECT_LT(at("key:product"), at("status:Adatbáziskezelő telepítése folyamatban."));
    EXPECT_LT(at("open:C:\\Setup\\Zelvona.daz"), at("key:product"));
    EXPECT_LT(at("copy:" + kFirebird + "|" + kFirebirdCopy),
              at("run:" + kFirebirdCopy + " " + kDbParameters + " /NOCPL"));
    EXPECT_LT(at("run:" + kFirebirdCopy + " " + kDbParameters + " /NOCPL"),
              at("rmdir:" + kCopyFolder));
    EXPECT_LT(at("rmdir:" + kCopyFolder), at("setting:FirebirdInstalled=1"));
    EXPECT_LT(at("setting:FirebirdInstalled=1"), at("status:Mappák létrehozása folyamatban"));
    EXPECT_LT(at("mkdir:C:\\ProgramData\\Zelvona\\mentes"), at("grant:C:\\ProgramData\\Zelvona"));
    EXPECT_LT(at("grant:C:\\ProgramData\\Zelvona\\mentes"),
              at("status:Fájlok másolása folyamatban"));
    EXPECT_LT(at("uninstall"), at("status:Parancsikon létrehozása folyamatban"));
    EXPECT_LT(at("status:Parancsikon létrehozása folyamatban"), at("shortcut:Zelvona"));
    EXPECT_LT(at("shortcut:Zelvona eltávolítása"),
              at("setting:InstallPath=C:\\Program Files\\Zelvona"));
    EXPECT_LT(at("setting:DataPath=C:\\ProgramData\\Zelvona"), at("work:completed"));
    EXPECT_LT(at("work:completed"), at("box:Információ: A telepítés sikeresen befejeződött."));
    EXPECT_LT(at("box:Információ: A telepítés sikeresen befejeződött."),
              at("start:\"C:\\Program Files\\Zelvona\\Zelvona.exe\""));
    EXPECT_EQ(log.back(), "run:ended");
}

// ---- Components ------------------------------------------------------------

TEST_F(InstallRun, OnlyTheDatabaseServerKeepsEarlierFolderSettings) {
    choices.InstallProgram = false;
    sys.settings = {{"InstallPath", "E:\\Régi"}, {"DataPath", "E:\\Régi"}};
    Run();
    EXPECT_EQ(sys.settings, (std::map<std::string, std::string>{{"FirebirdInstalled", "1"},
                                                                {"InstallPath", "E:\\Régi"},
                                                                {"DataPath", "E:\\Régi"}}));
    EXPECT_EQ(Runs(), std::vector<std::string>{kFirebirdCopy + " " + kDbParameters + " /NOCPL"});
    EXPECT_EQ(sys.packageOpens, 0); // the package is not needed
    EXPECT_TRUE(Seq().Plan().ProgramDir.empty());
    EXPECT_FALSE(fs::exists(Native("C:\\Program Files")));
    EXPECT_TRUE(sys.uninstall.empty());
    EXPECT_TRUE(sys.shortcuts.empty());
    EXPECT_TRUE(sys.started.empty());
    EXPECT_EQ(ui.stepsSinceZero, kServerOnlySteps);
    EXPECT_EQ(ui.position, 20);
    EXPECT_EQ(ui.boxes,
              std::vector<std::string>{"Információ: A telepítés sikeresen befejeződött."});
    EXPECT_EQ(ui.completed, true);
}

TEST_F(InstallRun, OnlyTheProgramRunsNoServerInstaller) {
    choices.InstallDatabaseServer = false;
    Run();
    EXPECT_EQ(outcome, RunOutcome::Installed);
    EXPECT_EQ(sys.settings.count("FirebirdInstalled"), 0u);
    EXPECT_TRUE(sys.processes.empty());
    EXPECT_EQ(sys.grants, DataFolderGrants("C:\\ProgramData\\Zelvona"));
    ExpectProductFiles("C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona");
    EXPECT_EQ(ui.stepsSinceZero, kProgramOnlySteps);
    EXPECT_EQ(ui.position, 20);
    EXPECT_EQ(sys.started.size(), 1u);
}

// ---- Failures before the steps and in the server step ------------------------

TEST_F(InstallRun, MissingPackageShowsTwoBoxesAndCreatesNoKey) {
    fs::remove(Native("C:\\Setup\\Zelvona.daz"));
    Run();
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                            "Hiba: Nem található a telepítő csomag: C:\\Setup\\Zelvona.daz",
                            "Hiba: A telepítés nem sikerült."}));
    EXPECT_EQ(ui.workingAtBoxes, (std::vector<bool>{false, false})); // the work ended first
    EXPECT_FALSE(sys.productKeyCreated);
    EXPECT_TRUE(sys.processes.empty());
    EXPECT_EQ(ui.completed, false);
    EXPECT_EQ(ui.ended, 1);
}

TEST_F(InstallRun, MissingDatabaseInstallerStopsBeforeAnythingRuns) {
    fs::remove(Native(kFirebird));
    Run();
    EXPECT_EQ(
        ui.boxes,
        (std::vector<std::string>{
            "Hiba: Firebird adatbáziskezelő telepítő fájl nem található (C:\\Setup\\Firebird.exe)",
            "Hiba: A telepítés nem sikerült."}));
    EXPECT_TRUE(sys.processes.empty());
    EXPECT_TRUE(sys.settings.empty());
    EXPECT_FALSE(fs::exists(Native("C:\\Program Files")));
    EXPECT_EQ(ui.stepsSinceZero, 1);
    EXPECT_EQ(ui.completed, false);
    EXPECT_EQ(ui.ended, 1);
}

// Only a file at the package's and the installer's names lets the run go on:
// a folder there reads as missing, and a look that fails says why.
TEST_F(InstallRun, PackageOrInstallerThatIsNoFileStopsTheRun) {
    const std::string kPackage = "C:\\Setup\\Zelvona.daz";
    const std::string packageBox = "Hiba: Nem található a telepítő csomag: " + kPackage;
    const std::string installerBox =
        "Hiba: Firebird adatbáziskezelő telepítő fájl nem található (" + kFirebird + ")";
    const struct {
        std::string path;
        bool unreadable; // else a folder stands there
        std::string box;
    } cases[] = {
        {kPackage, false, packageBox},
        {kPackage, true, packageBox + " (Hozzáférés megtagadva.)"},
        {kFirebird, false, installerBox},
        {kFirebird, true, installerBox + ": Hozzáférés megtagadva."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        Machine m(Package());
        if (c.unreadable) {
            m.sys.unreadablePaths[c.path] = "Hozzáférés megtagadva.";
        } else {
            fs::remove(m.Native(c.path));
            fs::create_directories(m.Native(c.path));
        }
        m.Run(choices);
        EXPECT_TRUE(m.Failed());
        EXPECT_EQ(m.ui.boxes, (std::vector<std::string>{c.box, "Hiba: A telepítés nem sikerült."}));
        EXPECT_TRUE(m.sys.processes.empty());
        EXPECT_FALSE(fs::exists(m.Native("C:\\Program Files")));
        EXPECT_FALSE(m.sys.productKeyCreated);
    }
}

TEST_F(InstallRun, ServerInstallerExitCodeDecidesTheOutcome) {
    struct Case {
        InstallSystem::ProcessResult result;
        std::string errorBox;                   // empty: success
        std::optional<std::string> copyRefused; // the system's reason
    };
    const std::vector<Case> cases = {
        {Exited(0), "", std::nullopt},
        {Exited(3),
         "Hiba: A Firebird adatbáziskezelő telepítése nem sikerült (C:\\Setup\\Firebird.exe). "
         "A telepítő kilépési kódja: 3.",
         std::nullopt},
        {NotStarted("A rendszer nem találja a megadott fájlt."),
         "Hiba: A Firebird adatbáziskezelő telepítője nem indítható el (C:\\Setup\\Firebird.exe): "
         "A rendszer nem találja a megadott fájlt.",
         std::nullopt},
        // The copy names the installer as the user knows it, and what failed.
        {Exited(0),
         "Hiba: A Firebird adatbáziskezelő telepítője nem másolható át egy csak a rendszergazdák "
         "által módosítható mappába (C:\\Setup\\Firebird.exe): " +
             kCopyFolder + ": Hozzáférés megtagadva",
         "Hozzáférés megtagadva"},
    };
    for (const auto& c : cases) {
        Machine m(Package());
        m.sys.processResults[kFirebird] = c.result;
        m.sys.copyRefusal = c.copyRefused;
        InstallChoices serverOnly;
        serverOnly.InstallProgram = false;
        m.Run(serverOnly);
        SCOPED_TRACE(c.errorBox);
        if (c.errorBox.empty()) {
            EXPECT_FALSE(m.Failed());
            EXPECT_EQ(m.sys.settings.at("FirebirdInstalled"), "1");
            EXPECT_EQ(m.ui.boxes,
                      std::vector<std::string>{"Információ: A telepítés sikeresen befejeződött."});
        } else {
            EXPECT_TRUE(m.Failed());
            EXPECT_EQ(m.sys.settings.count("FirebirdInstalled"), 0u);
            EXPECT_EQ(m.ui.boxes,
                      (std::vector<std::string>{c.errorBox, "Hiba: A telepítés nem sikerült."}));
            EXPECT_EQ(m.ui.workingAtBoxes[0], false);
        }
        EXPECT_EQ(m.sys.restartRequests, 0);
        EXPECT_EQ(m.ui.ended, 1);
        // Whatever the outcome, the copy's folder is gone before the box says it.
        EXPECT_EQ(m.sys.processes.size(), c.copyRefused ? 0u : 1u);
        EXPECT_FALSE(fs::exists(m.Native(kCopyFolder)));
        if (!c.copyRefused) {
            const auto removed = std::find(m.log.begin(), m.log.end(), "rmdir:" + kCopyFolder);
            ASSERT_NE(removed, m.log.end());
            EXPECT_LT(removed - m.log.begin(),
                      std::find_if(m.log.begin(), m.log.end(), [](const std::string& e) {
                          return e.rfind("box:", 0) == 0;
                      }) - m.log.begin());
        }
    }
}

// The installer beside the setup is anyone's to swap (Downloads, a share),
// also at the last moment before it starts, and a library planted beside it
// would load by name: its copy runs, in a folder of its own, also its
// working folder, which goes once the installer has ended.
TEST_F(InstallRun, ServerInstallerRunsFromItsCopyWhateverIsPutBesideTheSetup) {
    sys.onRun = [&] {
        if (sys.processes.size() == 1)
            WriteBytes(Native(kFirebird), "MZ planted by a user");
    };
    Run();
    EXPECT_FALSE(Failed());
    ASSERT_FALSE(sys.processes.empty());
    const ProcessCall& server = sys.processes[0];
    EXPECT_EQ(server.program, kFirebirdCopy);
    EXPECT_EQ(server.ran, std::optional<Bytes>("MZ stand-in"));
    EXPECT_EQ(server.workingFolder, kCopyFolder);
    // Only the program's path changed in its command line.
    EXPECT_EQ(server.commandLine, kFirebirdCopy + " " + kDbParameters + " /NOCPL");
    EXPECT_FALSE(fs::exists(Native(kCopyFolder)));
    EXPECT_EQ(sys.copies, 1);
}

// A stamped setup installs the package and runs the server installer it was
// released with, and nothing else: a file swapped beside it is refused
// before anything changes, the server installer's copy included.
TEST_F(InstallRun, AStampedSetupRefusesAPayloadItWasNotReleasedWith) {
    const Bytes released = Package();
    // Another sound package, of other product files.
    const fs::path other = tmp / "other";
    for (const auto& [name, bytes] : kProductBytes)
        WriteBytes(other / PathFromStoredName(name), bytes + "!");
    TXArchive archive;
    ASSERT_TRUE(BuildProductPackage(archive, other));
    const Bytes otherPackage = ReadBytes(other / "Zelvona.daz");
    const std::string refusalTail =
        " nem az a fájl, amellyel ez a telepítő kiadásra került. A számítógépen semmi sem "
        "változott; töltse le újra a telepítőt a mellette lévő fájlokkal együtt.";
    const struct {
        const char* what;
        Bytes package, server;
        std::string refused; // the file named, or empty: installs
    } cases[] = {
        {"the released pair", released, "MZ stand-in", ""},
        {"another sound package", otherPackage, "MZ stand-in", "C:\\Setup\\Zelvona.daz"},
        {"another program as the server installer", released, "MZ another program", kFirebird},
    };
    for (const auto& c : cases) {
        Machine m(c.package);
        WriteBytes(m.Native(kFirebird), c.server);
        InstallChoices stamped;
        stamped.Pins.Stamped = true;
        stamped.Pins.Package = Sha256Of(released);
        stamped.Pins.ServerInstaller = Sha256Of("MZ stand-in");
        m.Run(stamped);
        if (c.refused.empty()) {
            EXPECT_EQ(m.outcome, RunOutcome::Installed) << c.what;
            ASSERT_FALSE(m.sys.processes.empty()) << c.what;
            EXPECT_EQ(m.sys.processes[0].ran, std::optional<Bytes>("MZ stand-in")) << c.what;
            EXPECT_EQ(m.sys.copies, 1) << c.what;
            continue;
        }
        EXPECT_EQ(m.ui.boxes, (std::vector<std::string>{"Hiba: A(z) " + c.refused + refusalTail,
                                                        "Hiba: A telepítés nem sikerült."}))
            << c.what;
        EXPECT_TRUE(m.sys.processes.empty()) << c.what;
        EXPECT_FALSE(m.sys.productKeyCreated) << c.what;
        EXPECT_TRUE(m.sys.settings.empty()) << c.what;
        EXPECT_FALSE(fs::exists(m.Native("C:\\Program Files"))) << c.what;
        EXPECT_FALSE(fs::exists(m.Native("C:\\ProgramData"))) << c.what;
        EXPECT_FALSE(fs::exists(m.Native(kCopyFolder))) << c.what;
    }

    // Unstamped (a developer's build), the same swapped files install as before.
    Machine m(otherPackage);
    WriteBytes(m.Native(kFirebird), "MZ another program");
    m.Run({});
    EXPECT_EQ(m.outcome, RunOutcome::Installed);
    ASSERT_FALSE(m.sys.processes.empty());
    EXPECT_EQ(m.sys.processes[0].ran, std::optional<Bytes>("MZ another program"));
}

TEST_F(InstallRun, ServerFailureSkipsTheFilesStep) {
    sys.processResults[kFirebird] = Exited(3);
    Run();
    EXPECT_EQ(outcome, RunOutcome::Failed);
    EXPECT_FALSE(fs::exists(Native("C:\\Program Files")));
    EXPECT_TRUE(sys.uninstall.empty());
    EXPECT_TRUE(sys.started.empty());
    EXPECT_EQ(ui.completed, false);
}

// ---- Restart variant ---------------------------------------------------------

TEST_F(InstallRun, ServerNeedingARestartAsksInsteadOfStartingTheProgram) {
    struct Case {
        bool yes;
        InstallSystem::RestartResult restart;
        int requests;
        std::vector<std::string> extraBoxes;
    };
    const std::vector<Case> cases = {
        {true, Restarted(), 1, {}},
        {true,
         RestartRefused("A hívó nem rendelkezik a szükséges jogosultsággal."),
         1,
         {"Hiba: A számítógép újraindítása nem sikerült: A hívó nem rendelkezik a szükséges "
          "jogosultsággal."}},
        {false, Restarted(), 0, {}},
    };
    for (const auto& c : cases) {
        Machine m(Package());
        m.sys.processResults[kFirebird] = Exited(8);
        m.sys.restartResult = c.restart;
        m.ui.answers = {c.yes};
        m.Run({});
        SCOPED_TRACE(c.yes);
        // Installed, with the restart still to come unless Windows took it.
        EXPECT_EQ(m.outcome, c.yes && c.restart.Succeeded ? RunOutcome::RestartRequested
                                                          : RunOutcome::RestartPending);
        EXPECT_EQ(m.sys.settings.at("FirebirdInstalled"), "1");
        std::vector<std::string> boxes = {"Megerősítés: " + RestartQuestionText()};
        boxes.insert(boxes.end(), c.extraBoxes.begin(), c.extraBoxes.end());
        EXPECT_EQ(m.ui.boxes, boxes);
        EXPECT_EQ(m.sys.restartRequests, c.requests);
        EXPECT_TRUE(m.sys.started.empty());
        EXPECT_EQ(m.ui.stepsSinceZero, kFullRunSteps);
        EXPECT_EQ(m.ui.position, 20);
        EXPECT_EQ(m.ui.ended, 1);
    }
}

// ---- Outcome -------------------------------------------------------------------

// What a caller without a window acts on: each way a run can end.
TEST_F(InstallRun, EachEndingHasItsOwnOutcome) {
    struct Case {
        const char* name;
        std::function<void(Machine&)> arrange;
        RunOutcome expected;
    };
    const std::vector<Case> cases = {
        {"installed", [](Machine&) {}, RunOutcome::Installed},
        {"existing folders kept",
         [](Machine& m) {
             fs::create_directories(m.Native("C:\\ProgramData\\Zelvona"));
             m.ui.answers = {true};
         },
         RunOutcome::Installed},
        {"existing folders declined",
         [](Machine& m) {
             fs::create_directories(m.Native("C:\\ProgramData\\Zelvona"));
             m.ui.answers = {false};
         },
         RunOutcome::ExistingFoldersDeclined},
        {"server failed", [](Machine& m) { m.sys.processResults[kFirebird] = Exited(3); },
         RunOutcome::Failed},
        {"restart taken",
         [](Machine& m) {
             m.sys.processResults[kFirebird] = Exited(8);
             m.ui.answers = {true};
         },
         RunOutcome::RestartRequested},
        {"restart refused by Windows",
         [](Machine& m) {
             m.sys.processResults[kFirebird] = Exited(8);
             m.sys.restartResult =
                 RestartRefused("A hívó nem rendelkezik a szükséges jogosultsággal.");
             m.ui.answers = {true};
         },
         RunOutcome::RestartPending},
        {"restart declined",
         [](Machine& m) {
             m.sys.processResults[kFirebird] = Exited(8);
             m.ui.answers = {false};
         },
         RunOutcome::RestartPending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Package());
        c.arrange(m);
        m.Run({});
        EXPECT_EQ(m.outcome, c.expected);
    }
}

// ---- Existing folders ------------------------------------------------------------

TEST_F(InstallRun, ReinstallOverExistingFoldersKeepsTheDatabase) {
    const std::string db = "C:\\ProgramData\\Zelvona\\data\\Zelvona.fdb";
    WriteBytes(Native(db), "the broker's own data");
    WriteBytes(Native("C:\\ProgramData\\Zelvona\\Zelvona.ini"), "old ini");
    WriteBytes(Native("C:\\Program Files\\Zelvona\\Zelvona.exe"), "old exe");
    ui.answers = {true};
    Run();
    EXPECT_EQ(ui.boxes.front(), "Megerősítés: " + std::string(kFoldersExistText));
    EXPECT_NE(ui.boxes.front().find("sikerült.\rFolytatja"), std::string::npos);
    EXPECT_EQ(ReadBytes(Native(db)), "the broker's own data");
    EXPECT_EQ(ReadBytes(Native("C:\\ProgramData\\Zelvona\\Zelvona.ini")),
              kProductBytes.at("Zelvona.ini"));
    EXPECT_EQ(ReadBytes(Native("C:\\Program Files\\Zelvona\\Zelvona.exe")),
              kProductBytes.at("Zelvona.exe"));
    EXPECT_FALSE(Failed());
    EXPECT_EQ(ui.stepsSinceZero, kFullRunSteps); // the kept database still takes its step
    EXPECT_EQ(sys.started.size(), 1u);
}

// Only a sure "not there" lets the empty template in: a passing error (a
// network drive) must never be taken for a missing database.
TEST_F(InstallRun, DatabaseWhoseExistenceCannotBeToldIsNeverWritten) {
    const std::string db = "C:\\ProgramData\\Zelvona\\data\\Zelvona.fdb";
    sys.unreadablePaths[db] = "A megadott hálózati név már nem érhető el";
    Run();
    EXPECT_EQ(ui.boxes,
              (std::vector<std::string>{"Hiba: A program fájlok másolása nem sikerült.\r\n" + db +
                                            ": A megadott hálózati név már nem érhető el",
                                        "Hiba: A telepítés nem sikerült."}));
    EXPECT_FALSE(fs::exists(Native(db)));
    EXPECT_TRUE(Failed());
}

// A full disk at the database, the largest file: the box names the file and
// the system's reason, and the files extracted before it go with the run.
TEST_F(InstallRun, FullDiskWhileExtractingNamesTheFileAndItsReason) {
    ZELVONA_POSIX_ONLY("RLIMIT_FSIZE, which makes a disk full at a chosen size");
    const std::string db = "C:\\ProgramData\\Zelvona\\data\\Zelvona.fdb";
    {
        FileSizeLimit limit(100000); // the package and the smaller files fit
        Run();
    }
    ASSERT_EQ(ui.boxes.size(), 2u);
    const std::string head = "Hiba: A program fájlok másolása nem sikerült.\r\n" + db + ": ";
    EXPECT_EQ(ui.boxes[0].rfind(head, 0), 0u) << ui.boxes[0];
    EXPECT_NE(ui.boxes[0].find("megtelt"), std::string::npos) << ui.boxes[0];
    EXPECT_EQ(ui.boxes[1], "Hiba: A telepítés nem sikerült.");
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(fs::exists(Native("C:\\Program Files\\Zelvona")));
    EXPECT_FALSE(fs::exists(Native(db)));
}

// Anyone may write into the data folder after a first install: a link at the
// database's name counts as a database there, and nothing is written or
// granted through it.
TEST_F(InstallRun, LinkInTheDatabasesPlaceIsNeitherWrittenThroughNorGranted) {
    const std::string db = "C:\\ProgramData\\Zelvona\\data\\Zelvona.fdb";
    WriteBytes(tmp / "elsewhere.fdb", "someone's file");
    fs::create_directories(Native(db).parent_path());
    fs::create_symlink(tmp / "elsewhere.fdb", Native(db));
    ui.answers = {true};
    Run();
    EXPECT_FALSE(Failed());
    EXPECT_TRUE(fs::is_symlink(Native(db)));
    EXPECT_EQ(ReadBytes(tmp / "elsewhere.fdb"), "someone's file");
    EXPECT_FALSE(sys.Granted(tmp / "elsewhere.fdb"));
}

// The existence question and the move are moments apart: a database that
// appears between them (another PC restoring a backup onto a share) is kept.
TEST_F(InstallRun, DatabaseThatAppearsDuringTheExtractionIsKept) {
    const std::string db = "C:\\ProgramData\\Zelvona\\data\\Zelvona.fdb";
    sys.onQueryPath = [&](const std::string& path) {
        if (path == db)
            WriteBytes(Native(db), "the broker's own data");
    };
    Run();
    EXPECT_FALSE(Failed());
    EXPECT_EQ(ReadBytes(Native(db)), "the broker's own data");
    EXPECT_FALSE(fs::exists(Native(db + ".zelvona-tmp")));
}

TEST_F(InstallRun, InstalledProgramStartsInItsOwnFolder) {
    Run();
    EXPECT_EQ(sys.startedIn, std::vector<std::string>{"C:\\Program Files\\Zelvona"});
}

TEST_F(InstallRun, DecliningToInstallOverExistingFoldersCreatesNothing) {
    fs::create_directories(Native("C:\\ProgramData\\Zelvona"));
    ui.answers = {false};
    Run();
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Megerősítés: " + std::string(kFoldersExistText),
                                                  "Hiba: A telepítés nem sikerült."}));
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(fs::exists(Native("C:\\Program Files\\Zelvona")));
    EXPECT_TRUE(fs::is_empty(Native("C:\\ProgramData\\Zelvona")));
    EXPECT_TRUE(sys.grants.empty());
    EXPECT_EQ(ui.stepsSinceZero, kServerSteps + 1); // then the files step's status line
    EXPECT_TRUE(sys.uninstall.empty());
    EXPECT_EQ(sys.settings.count("InstallPath"), 0u);
}

// ---- Failures of the files step ----------------------------------------------------

TEST_F(InstallRun, DamagedOrForeignPackageCreatesNothing) {
    const Bytes package = Package();
    Bytes lastChunkBroken = package;
    lastChunkBroken[lastChunkBroken.size() - 10] ^= 0x55; // in the last file's data
    const Bytes foreign = "MZ" + package.substr(2);
    for (const Bytes& bad : {lastChunkBroken, package.substr(0, package.size() - 7), foreign}) {
        Machine m(bad);
        m.Run({});
        EXPECT_EQ(m.ui.boxes,
                  (std::vector<std::string>{"Hiba: A program fájlok másolása nem sikerült.",
                                            "Hiba: A telepítés nem sikerült."}));
        EXPECT_FALSE(fs::exists(m.sys.NativePath("C:\\Program Files")));
        EXPECT_FALSE(fs::exists(m.sys.NativePath("C:\\ProgramData")));
        EXPECT_TRUE(m.sys.grants.empty());
        // Checked before any step: not even the database server was installed.
        EXPECT_TRUE(m.sys.processes.empty());
        EXPECT_FALSE(m.sys.productKeyCreated);
        EXPECT_TRUE(m.sys.settings.empty());
    }
}

// A sound package without one of the product files would install a
// product without it, with dead shortcuts, and call that a success: it counts
// as damaged, and the check says which file it lacks.
TEST_F(InstallRun, PackageLackingAProductFileIsDamaged) {
    for (const ProductFile& lacking : kProductFiles) {
        SCOPED_TRACE(std::string(lacking.Name));
        const fs::path source =
            tmp / ("without " + std::to_string(&lacking - kProductFiles.data()));
        TXArchive archive;
        for (const auto& [name, bytes] : kProductBytes) {
            if (name == lacking.Name)
                continue;
            const fs::path relative = PathFromStoredName(name);
            WriteBytes(source / relative, bytes);
            ASSERT_TRUE(archive.AddFile(source / relative, source / "Zelvona.daz", false, nullptr,
                                        relative));
        }
        ASSERT_TRUE(ScanPackage(source / "Zelvona.daz", true).Sound);
        Machine m(ReadBytes(source / "Zelvona.daz"));
        m.Run({});
        EXPECT_TRUE(m.Failed());
        EXPECT_EQ(m.ui.boxes,
                  (std::vector<std::string>{"Hiba: A program fájlok másolása nem sikerült.",
                                            "Hiba: A telepítés nem sikerült."}));
        EXPECT_EQ(std::count(m.log.begin(), m.log.end(),
                             "package:damaged:" + std::string(kPackageLacksFilesText) +
                                 std::string(lacking.Name)),
                  1);
        // Nothing changed, the database server included.
        EXPECT_TRUE(m.sys.processes.empty());
        EXPECT_FALSE(m.sys.productKeyCreated);
        EXPECT_FALSE(fs::exists(m.Native("C:\\Program Files")));
        EXPECT_FALSE(fs::exists(m.Native("C:\\ProgramData")));
    }
}

// The package is read again for every file, after the database server's
// installer has run for minutes: by name it could be another package by then.
// What was checked is what is installed.
TEST_F(InstallRun, PackageSwappedWhileTheServerInstallerRunsChangesNothing) {
    const fs::path other = tmp / "other";
    for (const auto& [name, bytes] : kProductBytes)
        WriteBytes(other / PathFromStoredName(name), "another " + name);
    TXArchive archive;
    ASSERT_TRUE(BuildProductPackage(archive, other));
    sys.onRun = [&] {
        if (sys.processes.size() == 1) // the server's installer
            fs::rename(other / "Zelvona.daz", Native("C:\\Setup\\Zelvona.daz"));
    };
    Run();
    ASSERT_FALSE(fs::exists(other / "Zelvona.daz")) << "the package was not swapped";
    EXPECT_FALSE(Failed());
    ExpectProductFiles("C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona");
    EXPECT_EQ(sys.packageOpens, 1);
}

TEST_F(InstallRun, UnknownSpecialFolderFailsTheStep) {
    struct Case {
        std::string programFiles, commonAppData, box;
    } cases[] = {
        {"", "C:\\ProgramData", "Hiba: A Program Files mappa helye nem állapítható meg."},
        {"C:\\Program Files", "", "Hiba: A közös alkalmazásadat-mappa helye nem állapítható meg."},
    };
    for (const auto& c : cases) {
        Machine m(Package(), false);
        m.sys.programFiles = c.programFiles;
        m.sys.commonAppData = c.commonAppData;
        InstallChoices programOnly;
        programOnly.InstallDatabaseServer = false;
        m.Run(programOnly);
        EXPECT_EQ(m.ui.boxes, (std::vector<std::string>{c.box, "Hiba: A telepítés nem sikerült."}));
        EXPECT_EQ(std::count_if(m.log.begin(), m.log.end(),
                                [](const std::string& e) { return e.rfind("mkdir:", 0) == 0; }),
                  0);
    }
}

TEST_F(InstallRun, FolderThatCannotBeCreatedStopsAtIt) {
    sys.failingFolders = {"C:\\ProgramData\\Zelvona\\docs"};
    Run();
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                            "Hiba: C:\\ProgramData\\Zelvona\\docs mappa létrehozása nem sikerült",
                            "Hiba: A telepítés nem sikerült."}));
    // The folders made before it went again with the failed run.
    EXPECT_FALSE(fs::exists(Native("C:\\ProgramData\\Zelvona")));
    EXPECT_FALSE(fs::exists(Native("C:\\Program Files\\Zelvona")));
    EXPECT_TRUE(sys.grants.empty());
    EXPECT_EQ(ui.stepsSinceZero, kServerSteps + 1 + 3); // status line, three folders tried
}

// ---- Folders made ready by someone else ------------------------------------------

// A folder the install uses turned into a link to another tree (a junction on
// Windows), a data folder of someone else's, or one that another program
// holds for deletion: refused before anything is granted or written, and the
// other tree stays as it was.
TEST_F(InstallRun, FoldersMadeReadyBySomeoneElseAreRefused) {
    struct Case {
        const char* name;
        char drive;
        std::string link;       // made a link to the victim's tree
        std::string owner;      // or: the data folder's owner, when not trusted
        std::string unholdable; // or: why the data folder cannot be held
        std::string refused;    // the folder the box names
        std::string reason;
    };
    const std::string data = "C:\\ProgramData\\Zelvona";
    const std::string inUse =
        "A folyamat nem fér hozzá a fájlhoz, mert azt egy másik folyamat használja";
    const Case cases[] = {
        {"DataFolder", 'C', data, "", "", data, std::string(kFolderIsReparsePointText)},
        {"DataSubfolder", 'C', data + "\\mentes", "", "", data + "\\mentes",
         std::string(kFolderIsReparsePointText)},
        {"DriveRootFolder", 'D', "d:\\Zelvona", "", "", "d:\\Zelvona",
         std::string(kFolderIsReparsePointText)},
        {"DataFolderOfAUser", 'C', "", "IRODA\\kati", "", data,
         std::string(kFolderOwnerText) + "IRODA\\kati"},
        {"DataFolderHeldForDeletion", 'C', "", "", inUse, data,
         std::string(kFolderNotHeldText) + inUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Package());
        fs::create_directories(m.Native("D:\\"));
        const fs::path victim = m.dir / "victim";
        WriteBytes(victim / "system.ini", "keep me");
        if (!c.link.empty()) {
            fs::create_directories(m.Native(c.link).parent_path());
            fs::create_directory_symlink(victim, m.Native(c.link));
        } else {
            fs::create_directories(m.Native(data));
            if (!c.owner.empty())
                m.sys.folderOwners[data] = c.owner;
            else
                m.sys.unholdableFolders[data] = c.unholdable;
        }
        InstallChoices choices;
        choices.Drive = c.drive;
        m.ui.answers = {true, true}; // yes to installing over existing folders
        m.Run(choices);

        ASSERT_GE(m.ui.boxes.size(), 2u);
        EXPECT_EQ(m.ui.boxes[m.ui.boxes.size() - 2],
                  "Hiba: " + c.refused + std::string(kFolderRefusedText) + c.reason);
        EXPECT_EQ(m.ui.boxes.back(), "Hiba: A telepítés nem sikerült.");
        EXPECT_TRUE(m.Failed());
        // Nothing granted, nothing written into the other tree.
        EXPECT_TRUE(m.sys.grants.empty());
        for (const ProcessCall& call : m.sys.processes)
            EXPECT_EQ(call.program, kFirebirdCopy);
        std::vector<std::string> victimFiles;
        for (const auto& entry : fs::recursive_directory_iterator(victim))
            victimFiles.push_back(fs::relative(entry.path(), victim).string());
        EXPECT_EQ(victimFiles, std::vector<std::string>{"system.ini"});
        EXPECT_EQ(ReadBytes(victim / "system.ini"), "keep me");
        EXPECT_FALSE(fs::exists(m.Native("C:\\Program Files\\Zelvona\\Zelvona.exe")));
        EXPECT_EQ(std::count(m.log.begin(), m.log.end(), "mkdir:" + data + "\\mentes"), 0);
        EXPECT_TRUE(m.sys.heldFolders.empty());
    }
}

// Each folder is held before anything is made in it (made only when
// missing, then held), outer ones first, and all stay held past the last
// grant, the last file and the registration, until the install's work ends.
TEST_F(InstallRun, EachFolderIsHeldBeforeAnythingIsMadeInItAndUntilTheWorkEnds) {
    const std::string program = "C:\\Program Files\\Zelvona", data = "C:\\ProgramData\\Zelvona";
    WriteBytes(Native(data + "\\docs\\régi.txt"), "an earlier install's document");
    ui.answers = {true};
    std::vector<size_t> heldAtEachRun; // the server's installer, then each grant
    sys.onRun = [&] { heldAtEachRun.push_back(sys.heldFolders.size()); };
    sys.onGrant = [&](const std::string&) { heldAtEachRun.push_back(sys.heldFolders.size()); };
    Run();
    std::vector<std::string> folderWork;
    for (const std::string& entry : log)
        if (entry.rfind("hold:", 0) == 0 || entry.rfind("mkdir:", 0) == 0 ||
            entry.rfind("access:", 0) == 0 || entry.rfind("grant:", 0) == 0)
            folderWork.push_back(entry);
    EXPECT_EQ(folderWork,
              (std::vector<std::string>{
                  "hold:" + program, "mkdir:" + program, "hold:" + program,
                  // Found there: held, then passed to its making, which finds it made.
                  "hold:" + data + "|owner", "hold:" + data + "\\data", "mkdir:" + data + "\\data",
                  "hold:" + data + "\\data", "hold:" + data + "\\docs", "mkdir:" + data + "\\docs",
                  "hold:" + data + "\\mentes", "mkdir:" + data + "\\mentes",
                  "hold:" + data + "\\mentes", "grant:" + data, "grant:" + data + "\\data",
                  "grant:" + data + "\\docs", "grant:" + data + "\\mentes"}));
    const auto firstRelease = std::find_if(
        log.begin(), log.end(), [](const std::string& e) { return e.rfind("release:", 0) == 0; });
    const auto lastGrant = std::find_if(
        log.rbegin(), log.rend(), [](const std::string& e) { return e.rfind("grant:", 0) == 0; });
    ASSERT_NE(firstRelease, log.end());
    EXPECT_LT(lastGrant.base() - log.begin(), firstRelease - log.begin());
    EXPECT_LT(std::find(log.begin(), log.end(), "uninstall") - log.begin(),
              firstRelease - log.begin());
    EXPECT_EQ(heldAtEachRun, (std::vector<size_t>{0, 5, 5, 5, 5}));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& e) { return e.rfind("release:", 0) == 0; }),
              5);
    EXPECT_TRUE(sys.heldFolders.empty()) << "released when the install's work ends";
}

// ---- An existing program folder that others may change ---------------------------

// An earlier version made the drive-root folder without a list of its own:
// it inherited the root's, which on a data drive lets Authenticated Users
// change it, and so put their own files beside the program and its
// uninstaller, which administrators run. Such a folder is still reinstalled
// over, with the list a folder the setup makes there gets, through its hold,
// before anything is put in it; a list nobody else may change stays as it is.
TEST_F(InstallRun, AnExistingProgramFolderOthersMayChangeGetsTheAdministratorsList) {
    const AccessEntry authenticatedModify{AccessEntry::Kind::Allow, "S-1-5-11", 0x001301BF,
                                          kObjectInherit | kContainerInherit | kInheritedEntry};
    std::vector<AccessEntry> openList = FakeSystem::DefaultList();
    openList.push_back(authenticatedModify);
    struct Case {
        const char* name;
        char drive;
        std::string program;
        std::vector<AccessEntry> list, after;
    } cases[] = {
        {"DriveRootOfAnEarlierVersion", 'D', "d:\\Zelvona", openList,
         FakeSystem::AdministratorsList()},
        {"EarlierVersionsEveryoneOnTheFolder", 'D', "d:\\Zelvona",
         WithGrantedEntry(FakeSystem::DefaultList(), AllUsersFullControl()),
         FakeSystem::AdministratorsList()},
        {"ProgramFilesFolderOpenedToUsers", 'C', "C:\\Program Files\\Zelvona", openList,
         FakeSystem::AdministratorsList()},
        {"NobodyElseMayChangeIt", 'D', "d:\\Zelvona", FakeSystem::DefaultList(),
         FakeSystem::DefaultList()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Package());
        fs::create_directories(m.Native("D:\\"));
        WriteBytes(m.Native(c.program + "\\Zelvona.exe"), "older program");
        m.sys.SetList(m.Native(c.program), c.list);
        m.ui.answers = {true};
        InstallChoices choices;
        choices.Drive = c.drive;
        m.Run(choices);

        EXPECT_EQ(m.outcome, RunOutcome::Installed);
        EXPECT_EQ(m.sys.ListOf(m.Native(c.program)), c.after);
        const auto at = [&](const std::string& entry) {
            return std::find(m.log.begin(), m.log.end(), entry) - m.log.begin();
        };
        const bool protectedNow = c.after != c.list;
        EXPECT_EQ(at("protect:" + c.program) < static_cast<long>(m.log.size()), protectedNow);
        if (protectedNow) {
            // Through the hold it was checked by, before anything is put in it.
            EXPECT_LT(at("access:" + c.program), at("protect:" + c.program));
            EXPECT_LT(at("hold:" + c.program + (c.drive == 'D' ? "|owner" : "")),
                      at("access:" + c.program));
            EXPECT_LT(at("protect:" + c.program),
                      at("move:" + StagedPath(c.program + "\\Zelvona.exe") + "|" + c.program +
                         "\\Zelvona.exe"));
        }
        EXPECT_FALSE(m.sys.Granted(m.Native(c.program)) && c.drive == 'D')
            << "the drive-root program folder is never opened to all";
        EXPECT_EQ(ReadBytes(m.Native(c.program + "\\Zelvona.exe")),
                  kProductBytes.at("Zelvona.exe"));
    }
}

// Where the list cannot be read, or cannot be made the administrators', the
// folder is not used: refused before anything is granted or written.
TEST_F(InstallRun, AProgramFolderOthersMayChangeThatCannotBeProtectedIsRefused) {
    const std::string program = "d:\\Zelvona";
    struct Case {
        const char* name;
        std::function<void(FakeSystem&)> arrange;
        std::string reason;
    } cases[] = {
        {"ListCannotBeMadeTheAdministrators",
         [](FakeSystem& m) { m.protectRefusal = "Hozzáférés megtagadva"; },
         std::string(kFolderOthersMayChangeText) + "S-1-5-11" +
             std::string(kFolderNotProtectedText) + "Hozzáférés megtagadva"},
        {"ListCannotBeRead", [](FakeSystem& m) { m.accessUnreadable = "Hozzáférés megtagadva"; },
         std::string(kFolderUnreadableText) + "Hozzáférés megtagadva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Package());
        fs::create_directories(m.Native("D:\\"));
        WriteBytes(m.Native(program + "\\Zelvona.exe"), "older program");
        std::vector<AccessEntry> openList = FakeSystem::DefaultList();
        openList.push_back({AccessEntry::Kind::Allow, "S-1-5-11", 0x001301BF,
                            kObjectInherit | kContainerInherit | kInheritedEntry});
        m.sys.SetList(m.Native(program), openList);
        c.arrange(m.sys);
        m.ui.answers = {true};
        InstallChoices choices;
        choices.Drive = 'D';
        m.Run(choices);

        EXPECT_TRUE(m.Failed());
        ASSERT_GE(m.ui.boxes.size(), 2u);
        EXPECT_EQ(m.ui.boxes[m.ui.boxes.size() - 2],
                  "Hiba: " + program + std::string(kFolderRefusedText) + c.reason);
        EXPECT_TRUE(m.sys.grants.empty());
        EXPECT_EQ(ReadBytes(m.Native(program + "\\Zelvona.exe")), "older program");
        EXPECT_FALSE(fs::exists(m.Native(program + "\\data")));
    }
}

// A run that fails after the list was given does not put the earlier one
// back: that would open the folder to others again. The log says so.
TEST_F(InstallRun, AGivenAdministratorsListStaysWhenTheRunFails) {
    const std::string program = "d:\\Zelvona";
    fs::create_directories(Native("D:\\"));
    WriteBytes(Native(program + "\\Zelvona.exe"), "older program");
    std::vector<AccessEntry> openList = FakeSystem::DefaultList();
    openList.push_back({AccessEntry::Kind::Allow, "S-1-5-11", 0x001301BF,
                        kObjectInherit | kContainerInherit | kInheritedEntry});
    sys.SetList(Native(program), openList);
    sys.uninstallWriteThrows = true;
    ui.answers = {true};
    choices.Drive = 'D';
    sequence.emplace(ui, sys, PlanOn(sys, choices));
    EXPECT_ANY_THROW(sequence->Run());
    EXPECT_EQ(ReadBytes(Native(program + "\\Zelvona.exe")), "older program") << "undone";
    EXPECT_EQ(sys.ListOf(Native(program)), FakeSystem::AdministratorsList());
    EXPECT_EQ(std::count(ui.notes.begin(), ui.notes.end(),
                         std::string(kNotUndoneProtectionText) + program),
              1);
}

// ---- What a user does while the install runs ----------------------------------------

// Anyone may write into the data folder once it has been granted. While the
// group query runs, between the folders' checks and their grants, a user
// plants a link to another tree in it, tries to put one in its place or in a
// subfolder's, or has a hard link in data\ to a file elsewhere. The held
// folders cannot be moved away, and the grants name the held folders one by
// one and nothing below them: the other tree is neither granted nor written.
TEST_F(InstallRun, WhatAUserPlantsDuringTheInstallGainsNothing) {
    const std::string program = "C:\\Program Files\\Zelvona", data = "C:\\ProgramData\\Zelvona";
    struct Case {
        const char* name;
        std::function<void(Machine&, const fs::path& victim)> plant;
    };
    // Moves the folder aside and puts a link to the victim at its name, as far
    // as the machine lets it.
    const auto replaceByALink = [](const std::string& folder) {
        return [folder](Machine& m, const fs::path& victim) {
            if (m.sys.UserMove(folder, folder + " régi"))
                fs::create_directory_symlink(victim, m.Native(folder));
        };
    };
    const Case cases[] = {
        {"LinkInsideADataSubfolder",
         [&](Machine& m, const fs::path& victim) {
             fs::create_directory_symlink(victim, m.Native(data + "\\docs\\iratok"));
         }},
        {"LinkInsideTheDataFolder",
         [&](Machine& m, const fs::path& victim) {
             fs::create_directory_symlink(victim, m.Native(data + "\\régi adatok"));
         }},
        {"DataFolderReplacedByALink", replaceByALink(data)},
        {"DataSubfolderReplacedByALink", replaceByALink(data + "\\mentes")},
        {"HardLinkInData",
         [&](Machine& m, const fs::path& victim) {
             fs::create_hard_link(victim / "system.ini", m.Native(data + "\\data\\beállítás.ini"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Package());
        const fs::path victim = m.dir / "victim";
        WriteBytes(victim / "system.ini", "keep me");
        bool planted = false;
        m.sys.onGrant = [&](const std::string&) {
            if (!std::exchange(planted, true))
                c.plant(m, victim);
        };
        InstallChoices programOnly;
        programOnly.InstallDatabaseServer = false;
        EXPECT_NO_THROW(m.Run(programOnly));

        EXPECT_EQ(m.outcome, RunOutcome::Installed);
        EXPECT_EQ(m.sys.grants, DataFolderGrants(data));
        for (const char* sub : {"", "\\data", "\\docs", "\\mentes"}) {
            EXPECT_FALSE(fs::is_symlink(m.Native(data + sub))) << sub;
            ExpectGrantedAndNothingElse(m.sys, data + sub, FakeSystem::DefaultList());
        }
        EXPECT_FALSE(fs::exists(m.Native(data + " régi")));
        EXPECT_FALSE(fs::exists(m.Native(data + "\\mentes régi")));
        // The other tree: nothing granted, nothing written.
        EXPECT_FALSE(m.sys.Granted(victim));
        std::vector<std::string> victimFiles;
        for (const auto& entry : fs::recursive_directory_iterator(victim)) {
            victimFiles.push_back(fs::relative(entry.path(), victim).string());
            EXPECT_FALSE(m.sys.Granted(entry.path())) << entry.path();
        }
        EXPECT_EQ(victimFiles, std::vector<std::string>{"system.ini"});
        EXPECT_EQ(ReadBytes(victim / "system.ini"), "keep me");
        EXPECT_TRUE(fs::is_regular_file(m.Native(data + "\\data\\Zelvona.fdb")));
    }
}

// A held folder turned into a junction where it stands, between its check
// and its grant (an empty held folder can be, by anyone who may write to
// it: the hold shares writing), or its name made to lead elsewhere: the
// grant goes to the held folder itself, through its handle, never to where
// its name leads by then.
TEST_F(InstallRun, AHeldFolderWhoseNameLeadsElsewhereIsGrantedItselfNotTheOtherTree) {
    const std::string data = "C:\\ProgramData\\Zelvona";
    for (const std::string& folder : DataFolderGrants(data)) {
        SCOPED_TRACE(folder);
        Machine m(Package());
        const fs::path victim = m.dir / "victim";
        WriteBytes(victim / "system.ini", "keep me");
        const fs::path aside = m.dir / "the held folder";
        m.sys.onGrant = [&](const std::string& path) {
            // What a mount point in the held folder's place does to its name:
            // the object stays held (here: moved where the name no longer
            // leads), the name leads to the victim.
            if (path == folder && !fs::exists(aside)) {
                fs::rename(m.Native(folder), aside);
                fs::create_directory_symlink(victim, m.Native(folder));
            }
        };
        InstallChoices programOnly;
        programOnly.InstallDatabaseServer = false;
        try {
            m.Run(programOnly);
        } catch (const std::exception&) {
            // What the later steps do by name is not this test's.
        }
        ASSERT_TRUE(fs::is_directory(aside)) << "not planted";
        EXPECT_FALSE(m.sys.Granted(victim));
        EXPECT_EQ(m.sys.ListOf(victim), FakeSystem::DefaultList());
        EXPECT_EQ(m.sys.ListOf(aside),
                  WithGrantedEntry(FakeSystem::DefaultList(), AllUsersFullControl()));
    }
}

// A hold stops a rename, not a junction made of the empty folder where it
// stands. The fake models it as Windows does: a step by name goes where the
// mount point leads, a step relative to the held handle stays in the folder
// that was checked. Each folder is turned at a moment it is still empty on a
// first install; a later failure has the undo go through it too.
TEST_F(InstallRun, HeldFolderMadeAMountPointWhereItStandsLeadsNothingOutside) {
    const std::string program = "C:\\Program Files\\Zelvona", data = "C:\\ProgramData\\Zelvona";
    struct Case {
        const char* name;
        std::string folder; // the one turned into a mount point
        std::string when;   // after the look at this path; the first grant when empty
        bool runFails;      // the uninstall entry then raises: the undo follows
    };
    const Case cases[] = {
        {"DataFolderBeforeItsFoldersAreMade", data, data + "\\data", false},
        {"DataBeforeTheExtraction", data + "\\data", "", false},
        {"ProgramFolderBeforeTheExtraction", program, "", false},
        {"DataFolderBeforeItsFoldersAreMadeThenTheUndo", data, data + "\\data", true},
        {"DataBeforeTheExtractionThenTheUndo", data + "\\data", "", true},
        {"ProgramFolderBeforeTheExtractionThenTheUndo", program, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Package());
        const fs::path victim = m.dir / "victim";
        WriteBytes(victim / "system.ini", "keep me");
        bool turned = false;
        const auto turn = [&] {
            if (!turned)
                turned = m.sys.UserMakesMountPoint(c.folder, victim);
        };
        if (c.when.empty())
            m.sys.onGrant = [&](const std::string&) { turn(); };
        else
            m.sys.onQueryPath = [&](const std::string& path) {
                if (path == c.when)
                    turn();
            };
        m.sys.uninstallWriteThrows = c.runFails;
        InstallChoices programOnly;
        programOnly.InstallDatabaseServer = false;
        if (c.runFails)
            EXPECT_ANY_THROW(m.Run(programOnly));
        else
            EXPECT_NO_THROW(m.Run(programOnly));
        ASSERT_TRUE(turned);

        // The other tree: nothing made, moved or removed in it.
        std::vector<std::string> victimFiles;
        for (const auto& entry : fs::recursive_directory_iterator(victim))
            victimFiles.push_back(fs::relative(entry.path(), victim).string());
        EXPECT_EQ(victimFiles, std::vector<std::string>{"system.ini"});
        EXPECT_EQ(ReadBytes(victim / "system.ini"), "keep me");

        // What the run did went into the folder it held, which now stands aside.
        const fs::path held = m.dir / ".mount-points" / "1";
        if (c.runFails) {
            // Undone through the holds: the folder the run made is gone.
            EXPECT_FALSE(fs::exists(held));
            continue;
        }
        EXPECT_EQ(m.outcome, RunOutcome::Installed);
        for (const ProductFile& file : kInstalledFiles) {
            const std::string folder = file.Target == TargetFolder::Program ? program : data;
            const std::string target = JoinPath(folder, file.Name);
            if (target.rfind(c.folder + "\\", 0) != 0)
                continue;
            const fs::path there = held / PathFromStoredName(target.substr(c.folder.size() + 1));
            ASSERT_TRUE(fs::is_regular_file(there)) << there;
            EXPECT_EQ(ReadBytes(there), kProductBytes.at(std::string(file.Name))) << there;
        }
    }
}

TEST_F(InstallRun, AccessStepFailuresNeverStopTheInstall) {
    sys.grantRefusal = "Hozzáférés megtagadva";
    Run();
    EXPECT_EQ(sys.grants, DataFolderGrants("C:\\ProgramData\\Zelvona")) << "each one tried";
    EXPECT_FALSE(Failed());
    EXPECT_EQ(ui.boxes,
              std::vector<std::string>{"Információ: A telepítés sikeresen befejeződött."});

    // An error raised inside the step is dropped as well.
    Machine m(Package(), false);
    m.sys.onGrant = [](const std::string&) { throw std::runtime_error("SetKernelObjectSecurity"); };
    InstallChoices programOnly;
    programOnly.InstallDatabaseServer = false;
    m.Run(programOnly);
    EXPECT_FALSE(m.Failed());
    EXPECT_EQ(m.sys.started.size(), 1u);
    // ...but said, for each folder, with what was raised.
    for (const std::string& folder : DataFolderGrants("C:\\ProgramData\\Zelvona"))
        EXPECT_NE(std::find(m.ui.notes.begin(), m.ui.notes.end(),
                            "Hozzáférés nem adható meg: Mindenki (S-1-1-0): " + folder +
                                ": SetKernelObjectSecurity"),
                  m.ui.notes.end())
            << folder;
}

// Starting the installed program decides nothing: an error raised by the
// start leaves the run succeeded, and is said with what was raised.
TEST_F(InstallRun, AStartThatRaisesIsSaidAndTheRunStillSucceeds) {
    class RaisingStart final : public ForwardingInstallSystem {
    public:
        using ForwardingInstallSystem::ForwardingInstallSystem;
        StartResult StartProgram(const std::string&, const std::string&) override {
            throw std::runtime_error("CoCreateInstance: hibakód 5");
        }
    } machine(sys);
    sequence.emplace(ui, machine, PlanOn(machine, choices, sys.Facts()));
    outcome = sequence->Run();
    EXPECT_EQ(outcome, RunOutcome::Installed);
    EXPECT_EQ(ui.boxes,
              std::vector<std::string>{"Információ: A telepítés sikeresen befejeződött."});
    const std::string said =
        "A program nem indult el: \"C:\\Program Files\\Zelvona\\Zelvona.exe\": "
        "CoCreateInstance: hibakód 5";
    EXPECT_EQ(std::count(ui.notes.begin(), ui.notes.end(), said), 1) << said;
}

// ---- The plan is the run's only source ----------------------------------------------

// The run does what its plan says, and only that: the settings, the server
// step's setting, the uninstall values, the leftovers to clear and the bar
// come from the plan, not from the choices or the machine again.
TEST_F(InstallRun, TheRunDoesWhatItsPlanSays) {
    const std::string program = "C:\\Program Files\\Zelvona";
    WriteBytes(Native(program + "\\Zelvona.exe"), "older program");
    WriteBytes(Native(program + "\\Zelvona.exe.zelvona-tmp"), "a cut run's");
    ui.answers = {true};
    InstallPlan plan = PlanOn(sys, choices);
    ASSERT_EQ(plan.Leftovers.size(), 1u);
    plan.Leftovers.clear();
    plan.ServerSetting.reset();
    plan.Settings = {{ProductSetting::DataPath, "E:\\Máshol"}};
    plan.UninstallValues.resize(2);
    // Users may change the data, no more: the plan's entry, not the rule's.
    plan.Grants.Entry = {AccessEntry::Kind::Allow, "S-1-5-32-545", 0x1301bf,
                         kObjectInherit | kContainerInherit};
    CountProgress(plan);
    sequence.emplace(ui, sys, plan);
    outcome = sequence->Run();

    EXPECT_EQ(outcome, RunOutcome::Installed);
    EXPECT_EQ(sys.ListOf(Native(plan.DataDir)),
              WithGrantedEntry(FakeSystem::DefaultList(), plan.Grants.Entry));
    EXPECT_EQ(sys.settings, (std::map<std::string, std::string>{{"DataPath", "E:\\Máshol"}}));
    EXPECT_EQ(sys.uninstall, (std::vector<RegistryValue>{UninstallEntryValues(program)[0],
                                                         UninstallEntryValues(program)[1]}));
    EXPECT_TRUE(ui.notes.empty()) << "no leftover was cleared: the plan named none";
    EXPECT_EQ(ui.stepsSinceZero, plan.ProgressSteps);
    EXPECT_EQ(plan.ProgressSteps, kFullRunSteps - 2);
    EXPECT_EQ(ReadBytes(Native(program + "\\Zelvona.exe")), kProductBytes.at("Zelvona.exe"));
}

// A plan of more steps than the bar's designed range widens it: every unit
// of work moves the bar by one, up to its end with the last.
TEST_F(InstallRun, ALongerPlanMovesTheBarForEveryStepOfIt) {
    InstallPlan plan = PlanOn(sys, choices);
    const int more = kProgressDesignedMax - kFullRunSteps + 2;
    for (int folder = 0; folder < more; ++folder)
        plan.Folders.push_back({plan.DataDir + "\\import" + std::to_string(folder),
                                NewFolderAccess::Inherited, true, false, false});
    CountProgress(plan);
    ASSERT_EQ(plan.ProgressSteps, kFullRunSteps + more);
    std::optional<int> atLastStep;
    ui.onProgress = [&] {
        if (ui.stepsSinceZero == plan.ProgressSteps && !atLastStep)
            atLastStep = ui.position;
    };
    sequence.emplace(ui, sys, plan);
    outcome = sequence->Run();
    EXPECT_EQ(outcome, RunOutcome::Installed);
    EXPECT_TRUE(fs::is_directory(Native(plan.DataDir + "\\import0")));
    EXPECT_EQ(ui.stepsSinceZero, kFullRunSteps + more);
    EXPECT_EQ(atLastStep, kFullRunSteps + more) << "the bar stood at its end before the work did";
    EXPECT_EQ(ui.max, kFullRunSteps + more);
}

// What a killed run left at the plan's names is cleared before the first
// extraction, through the holds: a staged file goes (a link itself, never
// where it leads), a backup whose file is missing comes back, one beside its
// file goes; at the database's backup name nothing is touched, since no run
// makes that name.
TEST_F(InstallRun, ACutRunsLeftoversAreClearedAsPlanned) {
    const std::string program = "C:\\Program Files\\Zelvona", data = "C:\\ProgramData\\Zelvona";
    const std::string db = data + "\\data\\Zelvona.fdb";
    WriteBytes(Native(program + "\\Zelvona.exe"), "older program");
    WriteBytes(Native(program + "\\Zelvona.exe.zelvona-tmp"), "a cut run's");
    WriteBytes(Native(program + "\\libeay32.dll.zelvona-old"), "older library");
    WriteBytes(Native(data + "\\Zelvona.ini"), "older ini");
    WriteBytes(Native(data + "\\Zelvona.ini.zelvona-old"), "an even older ini");
    WriteBytes(tmp / "elsewhere.txt", "someone's file");
    fs::create_symlink(tmp / "elsewhere.txt", Native(data + "\\Zelvona.ini.zelvona-tmp"));
    WriteBytes(Native(db), "the broker's own data");
    WriteBytes(Native(db + ".zelvona-tmp"), "a cut run's template");
    WriteBytes(Native(db + ".zelvona-old"), "the broker's copy");
    std::vector<std::string> extractedAfter;
    sys.onQueryPath = [&](const std::string& path) {
        if (path == db && extractedAfter.empty())
            extractedAfter = ui.notes;
    };
    ui.answers = {true};
    Run();

    EXPECT_EQ(outcome, RunOutcome::Installed);
    const std::vector<std::string> cleared = {
        "Egy megszakadt telepítés maradéka törölve: " + program + "\\Zelvona.exe.zelvona-tmp",
        "Egy megszakadt telepítés biztonsági másolata visszaállítva: " + program + "\\libeay32.dll",
        "Egy megszakadt telepítés maradéka törölve: " + data + "\\Zelvona.ini.zelvona-tmp",
        "Egy megszakadt telepítés maradéka törölve: " + data + "\\Zelvona.ini.zelvona-old",
        "Egy megszakadt telepítés maradéka törölve: " + db + ".zelvona-tmp"};
    EXPECT_EQ(ui.notes, cleared);
    EXPECT_EQ(extractedAfter, cleared) << "cleared before the database's look";
    EXPECT_EQ(ReadBytes(tmp / "elsewhere.txt"), "someone's file");
    EXPECT_EQ(ReadBytes(Native(db)), "the broker's own data");
    EXPECT_EQ(ReadBytes(Native(db + ".zelvona-old")), "the broker's copy");
    EXPECT_EQ(ReadBytes(Native(program + "\\libeay32.dll")), kProductBytes.at("libeay32.dll"));
    EXPECT_EQ(ReadBytes(Native(data + "\\Zelvona.ini")), kProductBytes.at("Zelvona.ini"));
    for (const char* name : {"Zelvona.exe", "libeay32.dll"})
        EXPECT_FALSE(fs::exists(Native(program + "\\" + name + ".zelvona-old"))) << name;
    EXPECT_FALSE(fs::exists(Native(data + "\\Zelvona.ini.zelvona-old")));
}

// An earlier uninstall entry may hold one of its values with a type the run
// does not write (another tool's, or an older setup's): the entry is still
// written in full, and a run that fails after it puts the earlier entry back
// exactly, that value's type and bytes included.
TEST_F(InstallRun, AnEarlierEntryOfAnyTypesIsWrittenOverAndPutBackExactly) {
    const std::string program = "C:\\Program Files\\Zelvona";
    RegistryValue binary{"NoModify", RegistryValueKind::Stored, {}, 0};
    binary.Type = 3;
    binary.Bytes = std::string("\x01\x00", 2);
    RegistryValue icon{"DisplayIcon", RegistryValueKind::Stored, {}, 0};
    icon.Type = 2;
    icon.Bytes = std::string("%\0P\0%\0\0\0", 8);
    std::vector<RegistryValue> earlier = UninstallEntryValues("C:\\Régi");
    earlier[5] = binary;
    earlier.push_back(icon);
    struct ShortcutsRaise final : ForwardingInstallSystem {
        using ForwardingInstallSystem::ForwardingInstallSystem;
        std::vector<SavedLink> CreateShortcut(const std::string&, const std::string&,
                                              const std::string&, bool) override {
            throw std::runtime_error("A parancsikon nem hozható létre");
        }
    };
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a failed run" : "an installed one");
        Machine m(Package());
        m.sys.uninstallKey = true;
        m.sys.uninstall = earlier;
        ShortcutsRaise raising(m.sys);
        InstallSystem& machine = fails ? static_cast<InstallSystem&>(raising) : m.sys;
        InstallSequence run(m.ui, machine, PlanOn(machine, InstallChoices{}, m.sys.Facts()));
        if (fails) {
            EXPECT_ANY_THROW(run.Run());
            EXPECT_EQ(m.sys.uninstall, earlier);
            continue;
        }
        EXPECT_EQ(run.Run(), RunOutcome::Installed);
        // Each of its nine values as the run writes it; the other program's stays.
        EXPECT_EQ(m.sys.uninstall.size(), 10u);
        for (const RegistryValue& value : UninstallEntryValues(program))
            EXPECT_NE(std::find(m.sys.uninstall.begin(), m.sys.uninstall.end(), value),
                      m.sys.uninstall.end())
                << value.Name;
        EXPECT_NE(std::find(m.sys.uninstall.begin(), m.sys.uninstall.end(), icon),
                  m.sys.uninstall.end());
        EXPECT_TRUE(m.ui.notes.empty()) << "nothing refused";
    }
}

// ---- Raised errors: the window stays open in its progress state --------------------

class RaisedError : public InstallRun {
protected:
    // The error leaves Run(); the window keeps its progress state.
    void ExpectWindowLeftOpen() {
        sequence.emplace(ui, sys, PlanOn(sys, choices));
        EXPECT_ANY_THROW(sequence->Run());
        EXPECT_EQ(log.back(), "work:failed"); // ended, so the window shows the error
        EXPECT_EQ(ui.started, 1);
        EXPECT_EQ(ui.ended, 0);
        for (const std::string& box : ui.boxes) // no failure or success report
            EXPECT_EQ(box.rfind("Megerősítés", 0), 0u) << box;
        EXPECT_EQ(sys.settings.count("InstallPath"), 0u);
        EXPECT_TRUE(sys.started.empty());
        EXPECT_EQ(ui.completed, false);
    }
};

TEST_F(RaisedError, TargetFileThatCannotBeCreated) {
    // The temporary output beside the target is taken by a folder.
    fs::create_directories(Native("C:\\Program Files\\Zelvona\\libeay32.dll.zelvona-tmp"));
    ui.answers = {true};
    ExpectWindowLeftOpen();
    // No file is moved into place before all are extracted; those extracted
    // before it went with the failed run.
    for (const char* name : {"Zelvona.exe", "ZelvonaEltavolito.exe", "libeay32.dll",
                             "Zelvona.exe.zelvona-tmp", "ZelvonaEltavolito.exe.zelvona-tmp"})
        EXPECT_FALSE(fs::exists(Native("C:\\Program Files\\Zelvona\\" + std::string(name))))
            << name;
    EXPECT_TRUE(sys.uninstall.empty());
}

TEST_F(RaisedError, UninstallValueThatCannotBeWritten) {
    sys.uninstallWriteThrows = true;
    ExpectWindowLeftOpen();
    EXPECT_TRUE(sys.shortcuts.empty());
}

} // namespace
