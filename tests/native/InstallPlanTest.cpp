// What a run will do, as data: machines and choices against the plan they give.
#include "install/InstallPlan.h"
#include "install/InstallText.h"

#include "InstallFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelvona;
using namespace zelvona::install;
namespace fs = std::filesystem;

namespace {

// The expected folders of both layouts that install under Program Files. They equal the rows'
// "C:\\Program Files" and "C:\\ProgramData" with "\\Zelvona" joined on, so a row with other system
// folders could not share them.
const std::string kPf = "C:\\Program Files\\Zelvona";
const std::string kPd = "C:\\ProgramData\\Zelvona";

// A folder of the plan as "path" plus its marks: +row (a row of the folders
// table), +admins (a protected list of its own), +owner (its owner checked), +access (its list checked).
std::vector<std::string> FolderLines(const InstallPlan& plan) {
    std::vector<std::string> lines;
    for (const PlannedFolder& f : plan.Folders)
        lines.push_back(f.Path + (f.TableRow ? "+row" : "") +
                        (f.Access == NewFolderAccess::AdministratorsOnly ? "+admins" : "") +
                        (f.CheckOwner ? "+owner" : "") + (f.CheckAccess ? "+access" : ""));
    return lines;
}

// Keeps the plan's order, so the comparison with Targets also fails when files are planned in
// another sequence.
std::vector<std::string> FileTargets(const InstallPlan& plan) {
    std::vector<std::string> targets;
    for (const PlannedFile& f : plan.Files)
        targets.push_back(f.Target + (f.KeepExisting ? "+keep" : ""));
    return targets;
}

// The six files in plan order, the program's four first. With separate folders the last two land
// under the data folder; in the drive-root layout both arguments are the same path and all six
// share it. The database alone carries +keep.
std::vector<std::string> Targets(const std::string& program, const std::string& data) {
    return {program + "\\Zelvona.exe",         program + "\\ZelvonaEltavolito.exe",
            program + "\\libeay32.dll",        program + "\\ssleay32.dll",
            data + "\\data\\Zelvona.fdb+keep", data + "\\Zelvona.ini"};
}

TEST(InstallPlan, MachinesAndChoicesGiveTheirPlan) {
    struct Case {
        const char* name;
        unsigned os;
        char drive;
        std::optional<std::string> argument;
        std::string programFiles, commonData;
        std::vector<std::string> existing;
        // What the plan says.
        Layout layout;
        std::string programDir, dataDir;
        bool foldersExist;
        std::vector<std::string> folders, grants, grantsAfterFiles;
    };
    const std::vector<std::string> separateData = {kPf + "+row+access", kPd + "+owner", kPd + "\\data+row",
                                                   kPd + "\\docs+row", kPd + "\\mentes+row"};
    const std::vector<std::string> separateGrants = {kPd, kPd + "\\data", kPd + "\\docs",
                                                     kPd + "\\mentes"};
    const std::string root = "d:\\Zelvona";
    const Case cases[] = {
        {"the Program Files drive",
         10,
         'C',
         {},
         "C:\\Program Files",
         "C:\\ProgramData",
         {},
         Layout::ProgramFilesAndCommonData,
         kPf,
         kPd,
         false,
         separateData,
         separateGrants,
         {}},
        {"another drive",
         10,
         'D',
         {},
         "C:\\Program Files",
         "C:\\ProgramData",
         {},
         Layout::DriveRoot,
         root,
         root,
         false,
         {root + "+row+admins+owner+access", root + "\\data+row", root + "\\docs+row",
          root + "\\mentes+row"},
         {root + "\\data", root + "\\docs", root + "\\mentes"},
         {root + "\\Zelvona.ini"}},
        {"another drive with Win7",
         10,
         'D',
         "Win7",
         "C:\\Program Files",
         "C:\\ProgramData",
         {},
         Layout::ProgramFilesByArgument,
         kPf,
         kPd,
         false,
         separateData,
         separateGrants,
         {}},
        // Before Vista only the argument opens the folders to all users.
        {"XP",
         5,
         'C',
         {},
         "C:\\Program Files",
         "C:\\ProgramData",
         {},
         Layout::DriveRoot,
         "c:\\Zelvona",
         "c:\\Zelvona",
         false,
         {"c:\\Zelvona+row+admins+owner+access", "c:\\Zelvona\\data+row", "c:\\Zelvona\\docs+row",
          "c:\\Zelvona\\mentes+row"},
         {},
         {}},
        {"XP with Win7",
         5,
         'C',
         "Win7",
         "C:\\Program Files",
         "C:\\ProgramData",
         {},
         Layout::ProgramFilesByArgument,
         kPf,
         kPd,
         false,
         separateData,
         separateGrants,
         {}},
        // Either folder there asks; another folder does not.
        {"an earlier data folder",
         10,
         'C',
         {},
         "C:\\Program Files",
         "C:\\ProgramData",
         {kPd},
         Layout::ProgramFilesAndCommonData,
         kPf,
         kPd,
         true,
         separateData,
         separateGrants,
         {}},
        {"an unrelated folder",
         10,
         'C',
         {},
         "C:\\Program Files",
         "C:\\ProgramData",
         {"C:\\Zelvona"},
         Layout::ProgramFilesAndCommonData,
         kPf,
         kPd,
         false,
         separateData,
         separateGrants,
         {}},
        // The drive-root layout needs no common data folder.
        {"no common data, drive root",
         10,
         'D',
         {},
         "C:\\Program Files",
         "",
         {},
         Layout::DriveRoot,
         root,
         root,
         false,
         {root + "+row+admins+owner+access", root + "\\data+row", root + "\\docs+row",
          root + "\\mentes+row"},
         {root + "\\data", root + "\\docs", root + "\\mentes"},
         {root + "\\Zelvona.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallChoices choices;
        choices.Drive = c.drive;
        choices.FirstArgument = c.argument;
        const InstallPlan plan =
            Plan(choices, {{c.os, "C:\\Setup\\", c.programFiles, c.commonData}, c.existing});
        EXPECT_TRUE(plan.Unknown.empty());
        EXPECT_EQ(plan.FolderLayout, c.layout);
        EXPECT_EQ(plan.ProgramDir, c.programDir);
        EXPECT_EQ(plan.DataDir, c.dataDir);
        EXPECT_EQ(plan.FoldersExist, c.foldersExist);
        EXPECT_EQ(FolderLines(plan), c.folders);
        EXPECT_EQ(plan.AccessStep, !c.grants.empty());
        EXPECT_EQ(plan.Grants.Folders, c.grants);
        EXPECT_EQ(plan.Grants.FilesAfterExtraction, c.grantsAfterFiles);
        EXPECT_EQ(FileTargets(plan), Targets(c.programDir, c.dataDir));
        EXPECT_EQ(plan.UninstallValues, UninstallEntryValues(c.programDir));
        EXPECT_EQ(plan.Settings,
                  (std::vector<PlannedSetting>{{ProductSetting::InstallPath, c.programDir},
                                               {ProductSetting::DataPath, c.dataDir}}));
        EXPECT_EQ(plan.Shortcuts,
                  (std::vector<PlannedShortcut>{
                      {c.programDir, "Zelvona", "Zelvona", true},
                      {c.programDir, "ZelvonaEltavolito", "Zelvona eltávolítása", false}}));
        EXPECT_EQ(plan.ProgramToStart, c.programDir + "\\Zelvona.exe");
        EXPECT_EQ(plan.PackagePath, "C:\\Setup\\Zelvona.daz");
    }
}

TEST(InstallPlan, AnUnknownSystemFolderPlansNoFilesStep) {
    const struct {
        char drive;
        std::string programFiles, commonData;
        std::string_view unknown;
    } cases[] = {
        {'C', "", "C:\\ProgramData", kProgramFilesUnknownText},
        // The drive-root layout is only known once Program Files is.
        {'D', "", "C:\\ProgramData", kProgramFilesUnknownText},
        {'C', "C:\\Program Files", "", kCommonAppDataUnknownText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unknown);
        InstallChoices choices;
        choices.Drive = c.drive;
        const InstallPlan plan =
            Plan(choices, {{10, "C:\\Setup\\", c.programFiles, c.commonData}, {}});
        EXPECT_EQ(plan.Unknown, c.unknown);
        EXPECT_TRUE(plan.ProgramDir.empty());
        EXPECT_TRUE(plan.Folders.empty());
        EXPECT_TRUE(plan.Files.empty());
        EXPECT_TRUE(plan.Settings.empty());
        EXPECT_TRUE(plan.UninstallValues.empty());
        EXPECT_TRUE(plan.ProgramToStart.empty());
        // The database server's step comes first and is still planned.
        EXPECT_EQ(plan.ServerInstaller, "C:\\Setup\\Firebird.exe");
    }
}

TEST(InstallPlan, ComponentsDecideTheSteps) {
    const MachineReading machine{{10, "C:\\Setup\\", "C:\\Program Files", "C:\\ProgramData"},
                                 {kPf}};
    InstallChoices serverOnly;
    serverOnly.InstallProgram = false;
    serverOnly.ServerInstaller.NoWindow = true;
    const InstallPlan server = Plan(serverOnly, machine);
    EXPECT_EQ(server.ServerInstaller, "C:\\Setup\\Firebird.exe");
    EXPECT_EQ(server.ServerInstallerParameters, DatabaseInstallerParameters(10, {true, false}));
    EXPECT_TRUE(server.ProgramDir.empty());
    EXPECT_FALSE(server.FoldersExist) << "nothing of the program is installed, nothing to ask";
    EXPECT_TRUE(server.Folders.empty());
    EXPECT_TRUE(server.Settings.empty());
    EXPECT_TRUE(server.ProgramToStart.empty());

    InstallChoices programOnly;
    programOnly.InstallDatabaseServer = false;
    const InstallPlan program = Plan(programOnly, machine);
    EXPECT_TRUE(program.ServerInstaller.empty());
    EXPECT_TRUE(program.ServerInstallerParameters.empty());
    EXPECT_EQ(program.ProgramDir, kPf);
    EXPECT_TRUE(program.FoldersExist);
}

// What the run does is in the plan: its keys, the server step's setting and
// the bar's steps, for each choice of components.
TEST(InstallPlan, ThePlanSaysTheKeysTheServersSettingAndTheBar) {
    const MachineReading machine{{10, "C:\\Setup\\", "C:\\Program Files", "C:\\ProgramData"}, {}};
    const struct {
        const char* name;
        bool program, server;
        int steps;
    } cases[] = {{"both", true, true, test::kFullRunSteps},
                 {"the program", true, false, test::kFullRunSteps - 2},
                 {"the server", false, true, 3},
                 {"neither", false, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallChoices choices;
        choices.InstallProgram = c.program;
        choices.InstallDatabaseServer = c.server;
        const InstallPlan plan = Plan(choices, machine);
        EXPECT_EQ(plan.SettingsKey,
                  (PlannedKey{RegistryPlace::ProductSettings, WriteFailure::Reported}));
        EXPECT_EQ(plan.UninstallKey,
                  (PlannedKey{RegistryPlace::UninstallEntry, WriteFailure::Raised}));
        // It records the server's own work: a failed run leaves it.
        EXPECT_EQ(plan.ServerSetting, c.server ? std::optional<PlannedSetting>(
                                                     {ProductSetting::FirebirdInstalled, "1", true})
                                               : std::nullopt);
        for (const PlannedSetting& setting : plan.Settings)
            EXPECT_FALSE(setting.KeptByAFailedRun);
        EXPECT_EQ(plan.ProgressSteps, c.steps);
        EXPECT_EQ(plan.ProgressMaximum, 20);
    }
}

// The bar follows the plan: more folders or files than the designed range
// holds widen it instead of leaving the bar at its end while the work goes on.
TEST(InstallPlan, TheBarsRangeFollowsTheSteps) {
    MachineReading machine{{10, "C:\\Setup\\", "C:\\Program Files", "C:\\ProgramData"}, {}};
    InstallChoices choices;
    InstallPlan plan = Plan(choices, machine);
    EXPECT_EQ(plan.ProgressMaximum, 20) << "the product's run fits the designed range";
    // A row more of the folders table, a file more: each a step; a folder
    // that is no row of the table, none.
    plan.Folders.push_back({kPd + "\\import", NewFolderAccess::Inherited, false});
    while (plan.ProgressSteps < 20) {
        plan.Folders.push_back({kPd + "\\import", NewFolderAccess::Inherited, true});
        plan.Files.push_back(plan.Files.back());
        CountProgress(plan);
    }
    const int steps = plan.ProgressSteps;
    EXPECT_EQ(plan.ProgressMaximum, std::max(20, steps));
    plan.Files.push_back(plan.Files.back());
    CountProgress(plan);
    EXPECT_EQ(plan.ProgressSteps, steps + 1);
    EXPECT_EQ(plan.ProgressMaximum, steps + 1);
    // An unknown system folder fails after the folders' status line.
    machine.CommonAppData.clear();
    EXPECT_EQ(Plan(choices, machine).ProgressSteps, 2 + 1 + 1);
}

// What a cut run left, as ReadMachine found it, becomes the rows the files
// step clears, in order: the replaced files' staged and backup names, then
// the database's staged name; its backup name, which no run makes, never.
TEST(InstallPlan, LeftoversFoundBecomeRowsInTheOrderTheyAreCleared) {
    MachineReading machine{{10, "C:\\Setup\\", "C:\\Program Files", "C:\\ProgramData"}, {kPf, kPd}};
    machine.Leftovers = {
        kPd + "\\data\\Zelvona.fdb.zelvona-tmp", kPd + "\\data\\Zelvona.fdb.zelvona-old",
        kPd + "\\Zelvona.ini.zelvona-old",       kPf + "\\libeay32.dll.zelvona-old",
        kPf + "\\libeay32.dll.zelvona-tmp",      "C:\\Zelvona\\Zelvona.exe.zelvona-tmp"};
    const InstallPlan plan = Plan(InstallChoices{}, machine);
    EXPECT_EQ(plan.Leftovers,
              (std::vector<PlannedLeftover>{
                  {kPf + "\\libeay32.dll", "libeay32.dll.zelvona-tmp", false},
                  {kPf + "\\libeay32.dll", "libeay32.dll.zelvona-old", true},
                  {kPd + "\\Zelvona.ini", "Zelvona.ini.zelvona-old", true},
                  {kPd + "\\data\\Zelvona.fdb", "Zelvona.fdb.zelvona-tmp", false}}));
    EXPECT_TRUE(
        Plan(InstallChoices{},
             MachineReading{{10, "C:\\Setup\\", "C:\\Program Files", "C:\\ProgramData"}, {kPf}})
            .Leftovers.empty());
}

// The machine is read where the plan needs it, and nothing is changed.
// The machine's facts come as they were handed in; the run itself looks only
// at the layout's folders, through the port, and changes nothing. A link or
// junction there counts as the folder (its hold refuses it later), a file
// does not, nor does a look that fails (the hold refuses what it cannot open).
TEST(InstallPlan, ReadMachineLooksOnlyWhereTheLayoutGoes) {
    test::TempDir dir;
    test::Log log;
    test::FakeSystem sys(log, dir.path());
    const SystemFacts facts{10, "C:\\Setup\\", "C:\\Program Files", "C:\\ProgramData"};
    fs::create_directories(sys.NativePath(kPd));
    fs::create_directories(sys.NativePath("D:\\Zelvona"));

    InstallChoices choices;
    MachineReading machine = ReadMachine(sys, choices, facts);
    EXPECT_EQ(machine.OsMajorVersion, 10u);
    EXPECT_EQ(machine.InstallerDir, "C:\\Setup\\");
    EXPECT_EQ(machine.ProgramFiles, "C:\\Program Files");
    EXPECT_EQ(machine.CommonAppData, "C:\\ProgramData");
    EXPECT_EQ(machine.ExistingFolders, std::vector<std::string>{kPd});

    fs::create_directories(sys.NativePath("C:\\elsewhere"));
    fs::create_directories(sys.NativePath("C:\\Program Files"));
    fs::create_directory_symlink(sys.NativePath("C:\\elsewhere"), sys.NativePath(kPf));
    EXPECT_EQ(ReadMachine(sys, choices, facts).ExistingFolders,
              (std::vector<std::string>{kPf, kPd}));
    fs::remove(sys.NativePath(kPf));
    test::WriteBytes(sys.NativePath(kPf), "a file");
    sys.unreadablePaths[kPd] = "Hozzáférés megtagadva.";
    EXPECT_TRUE(ReadMachine(sys, choices, facts).ExistingFolders.empty());

    choices.Drive = 'D';
    machine = ReadMachine(sys, choices, facts);
    EXPECT_EQ(machine.ExistingFolders, std::vector<std::string>{"d:\\Zelvona"});
    EXPECT_TRUE(Plan(choices, machine).FoldersExist);

    choices.InstallProgram = false;
    machine = ReadMachine(sys, choices, facts);
    EXPECT_TRUE(machine.ExistingFolders.empty());
    EXPECT_EQ(machine.InstallerDir, "C:\\Setup\\");
    EXPECT_TRUE(log.empty()) << "reading changed or held something";
}

// The names a cut run leaves are looked for beside the product files, in the
// folders that are there; a name that cannot be looked at counts (the files
// step looks again, through its hold).
TEST(InstallPlan, ReadMachineFindsWhatACutRunLeft) {
    test::TempDir dir;
    test::Log log;
    test::FakeSystem sys(log, dir.path());
    const std::string staged = kPd + "\\data\\Zelvona.fdb.zelvona-tmp";
    const std::string backup = kPd + "\\Zelvona.ini.zelvona-old";
    const std::string unreadable = kPd + "\\Zelvona.ini.zelvona-tmp";
    const std::string elsewhere = kPd + "\\docs\\Zelvona.ini.zelvona-old";
    for (const std::string& file : {staged, backup, elsewhere})
        test::WriteBytes(sys.NativePath(file), "left");
    sys.unreadablePaths[unreadable] = "A megadott hálózati név már nem érhető el";
    MachineReading facts = ReadMachine(sys, InstallChoices{}, sys.Facts());
    EXPECT_EQ(facts.Leftovers, (std::vector<std::string>{staged, unreadable, backup}));
    EXPECT_EQ(Plan(InstallChoices{}, facts).Leftovers.size(), 3u);
    // Nothing in a folder that is not there is looked at, only the folder.
    fs::create_directories(sys.NativePath(kPf + " másik"));
    sys.onQueryPath = [&](const std::string& path) {
        EXPECT_TRUE(path == kPf || path.rfind(kPf + "\\", 0) == std::string::npos) << path;
    };
    facts = ReadMachine(sys, InstallChoices{}, sys.Facts());
    EXPECT_EQ(facts.Leftovers.size(), 3u);
    EXPECT_TRUE(log.empty()) << "reading changed or held something";
}

} // namespace
