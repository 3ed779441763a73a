// The install run's pure rules, as tables of cases.
#include "install/InstallRules.h"
#include "install/InstallText.h"

#include <gtest/gtest.h>

using namespace zelvona::install;

// From version 6 on, a target drive equal to the Program Files drive gives the common-data layout,
// with or without the argument. Otherwise the exact argument keeps Program Files, and everything
// else goes to the drive root. So 10 with 'D' gives DriveRoot, and adding "Win7" turns it into
// ProgramFilesByArgument.
TEST(InstallRules, LayoutFollowsVersionDriveAndExactWin7Argument) {
    // The near misses "win7", "WIN7" and "Win7 " are tried with version 5, because on version 6
    // and later with drive C the argument makes no difference and a loose match would go
    // unnoticed.
    struct Case {
        unsigned major;
        const char* programDir;
        char drive;
        std::optional<std::string> arg;
        Layout row;
    } cases[] = {
        {6, "C:\\Program Files\\Zelvona", 'C', {}, Layout::ProgramFilesAndCommonData},
        {10, "C:\\Program Files (x86)\\Zelvona", 'c', {}, Layout::ProgramFilesAndCommonData},
        {10, "c:\\Program Files\\Zelvona", 'C', "Win7", Layout::ProgramFilesAndCommonData},
        {10, "C:\\Program Files\\Zelvona", 'D', {}, Layout::DriveRoot},
        {10, "C:\\Program Files\\Zelvona", 'D', "Win7", Layout::ProgramFilesByArgument},
        {5, "C:\\Program Files\\Zelvona", 'C', {}, Layout::DriveRoot},
        {5, "C:\\Program Files\\Zelvona", 'C', "Win7", Layout::ProgramFilesByArgument},
        {5, "C:\\Program Files\\Zelvona", 'C', "win7", Layout::DriveRoot},
        {5, "C:\\Program Files\\Zelvona", 'C', "WIN7", Layout::DriveRoot},
        {5, "C:\\Program Files\\Zelvona", 'C', "Win7 ", Layout::DriveRoot},
        {4, "C:\\Program Files\\Zelvona", 'E', {}, Layout::DriveRoot},
    };
    for (const auto& c : cases) {
        // The drive letters are compared without regard to case: 'c' matches "C:\\" and 'C'
        // matches "c:\\", although the target root is in lower case.
        EXPECT_EQ(
            ChooseLayout(c.major, c.programDir, TargetDriveRoot(c.drive), IsWin7Argument(c.arg)),
            c.row)
            << c.major << " " << c.programDir << " " << c.drive << " " << c.arg.value_or("-");
    }
    EXPECT_EQ(TargetDriveRoot('D'), "d:\\");
}

TEST(InstallRules, DatabaseInstallerParameters) {
    // Adjacent literals join with nothing between them, so the space closing a piece is what
    // separates two switches.
    const std::string fixed =
        "/SP- /SILENT /NORESTART "
        "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,ClientComponent\" "
        "/RESTARTEXITCODE=8";
    // Leaving out the second argument means a setup with a window and message boxes. Version 6 is
    // the boundary: 5 and 4 get the fixed text, 6 and 10 get /NOCPL after it.
    EXPECT_EQ(DatabaseInstallerParameters(5), fixed);
    EXPECT_EQ(DatabaseInstallerParameters(4), fixed);
    EXPECT_EQ(DatabaseInstallerParameters(6), fixed + " /NOCPL");
    EXPECT_EQ(DatabaseInstallerParameters(10), fixed + " /NOCPL");
    // A setup without a window passes its quietness on.
    const std::string rest =
        " /NORESTART "
        "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,ClientComponent\" "
        "/RESTARTEXITCODE=8 /NOCPL";
    // The two flags act independently: NoWindow swaps /SILENT for /VERYSILENT, and
    // SuppressMessageBoxes inserts /SUPPRESSMSGBOXES right behind it.
    EXPECT_EQ(DatabaseInstallerParameters(10, {.NoWindow = true, .SuppressMessageBoxes = true}),
              "/SP- /VERYSILENT /SUPPRESSMSGBOXES" + rest);
    EXPECT_EQ(DatabaseInstallerParameters(10, {.NoWindow = false, .SuppressMessageBoxes = true}),
              "/SP- /SILENT /SUPPRESSMSGBOXES" + rest);
    EXPECT_EQ(DatabaseInstallerParameters(10, {.NoWindow = true, .SuppressMessageBoxes = false}),
              "/SP- /VERYSILENT" + rest);
}

TEST(InstallRules, DatabaseInstallerExitCodes) {
    // 8 is the code requested with /RESTARTEXITCODE=8, so an installation that ends by needing a
    // restart counts as a success. The switch and this judgement must change together.
    EXPECT_EQ(JudgeDatabaseInstallerExit(0), DatabaseInstallerOutcome::Succeeded);
    EXPECT_EQ(JudgeDatabaseInstallerExit(8), DatabaseInstallerOutcome::Succeeded);
    // The u suffixes give the braced list one element type, which the range loop needs, and
    // 0xC0000005 does not fit a signed 32-bit value.
    for (uint32_t code : {1u, 2u, 3u, 5u, 88u, 0xC0000005u})
        EXPECT_EQ(JudgeDatabaseInstallerExit(code), DatabaseInstallerOutcome::Failed) << code;
}

// An answer that begins with a quote after trimming gives its text up to the first comma, quotes
// included. Anything else, such as an error message with a quoted word inside it or an unquoted
// list, gives the fallback Mindenki without quotes.
TEST(InstallRules, EveryoneGroupNameFromTheQueryAnswer) {
    struct Case {
        const char* output;
        const char* name;
    } cases[] = {
        {"\"Mindenki\",\"Jól ismert csoport\",\"S-1-1-0\",\"Kötelező csoport\"\r\n",
         "\"Mindenki\""},
        {"\"Everyone\",\"Well-known group\",\"S-1-1-0\"\r\n", "\"Everyone\""},
        {"  \"Tout le monde\",\"Groupe bien connu\",\"S-1-1-0\"\n", "\"Tout le monde\""},
        {"\"Jeder\"\r\n", "\"Jeder\""},                              // no comma: whole answer
        {"\"Jeder\" no comma here \r\n", "\"Jeder\" no comma here"}, // trimmed only
        {"", "Mindenki"},
        {"\r\n", "Mindenki"},
        {"A(z) \"whoami\" nem belső vagy külső parancs.\r\n", "Mindenki"},
        {"Everyone,Well-known group,S-1-1-0", "Mindenki"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseEveryoneGroupName(c.output), c.name) << c.output;
}

TEST(InstallRules, AccessStepAndItsParameters) {
    // From version 6 on the step is wanted regardless of the flag; below that the flag alone
    // decides, as the two calls with 5 show.
    EXPECT_TRUE(WantsAccessStep(6, false));
    EXPECT_TRUE(WantsAccessStep(10, false));
    EXPECT_FALSE(WantsAccessStep(5, false));
    EXPECT_TRUE(WantsAccessStep(5, true));

    // One folder or file, never the tree below it: no /T.
    EXPECT_EQ(AccessToolParameters("C:\\ProgramData\\Zelvona", "\"Mindenki\""),
              "\"C:\\ProgramData\\Zelvona\" /E /C /G \"Mindenki\":F");
    // The trailing backslash is dropped because Windows argument parsing commonly reads a
    // backslash before a closing quote as an escaped quote, which would run the path into the
    // switches.
    EXPECT_EQ(AccessToolParameters("C:\\ProgramData\\Zelvona\\", "Mindenki"),
              "\"C:\\ProgramData\\Zelvona\" /E /C /G Mindenki:F");
    // The group name is inserted as given, so the quotes kept by ParseEveryoneGroupName are what
    // hold a name with spaces together.
    EXPECT_EQ(AccessToolParameters("d:\\Zelvona\\Zelvona.ini", "\"Tout le monde\""),
              "\"d:\\Zelvona\\Zelvona.ini\" /E /C /G \"Tout le monde\":F");
}

// Each held folder on its own; in the drive-root layout never the program
// folder, and its ini only once extracted. Only that layout's program folder
// is made with a protected list of its own.
TEST(InstallRules, WhatIsOpenedToAllAndWhatIsTheAdministrators) {
    using enum NewFolderAccess;
    // No layout is passed in; the two paths being different is what selects the separate-data
    // result, in which the data folder itself is opened too.
    const AccessGrants own =
        AccessGrantsFor("C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona");
    EXPECT_EQ(own.Folders, (std::vector<std::string>{"C:\\ProgramData\\Zelvona",
                                                     "C:\\ProgramData\\Zelvona\\data",
                                                     "C:\\ProgramData\\Zelvona\\docs",
                                                     "C:\\ProgramData\\Zelvona\\mentes"}));
    EXPECT_TRUE(own.FilesAfterExtraction.empty());
    // Equal paths stand for the drive-root layout. Opening d:\\Zelvona itself would also open the
    // folder holding the programs, so the subfolders are listed and the ini is granted separately.
    const AccessGrants root = AccessGrantsFor("d:\\Zelvona", "d:\\Zelvona");
    EXPECT_EQ(root.Folders, (std::vector<std::string>{"d:\\Zelvona\\data", "d:\\Zelvona\\docs",
                                                      "d:\\Zelvona\\mentes"}));
    EXPECT_EQ(root.FilesAfterExtraction, std::vector<std::string>{"d:\\Zelvona\\Zelvona.ini"});

    // The arguments are the new folder, the program folder and the data folder. AdministratorsOnly
    // needs all three to be equal; d:\\Zelvona\\data differs from the other two and inherits.
    EXPECT_EQ(NewFolderAccessFor("d:\\Zelvona", "d:\\Zelvona", "d:\\Zelvona"), AdministratorsOnly);
    EXPECT_EQ(NewFolderAccessFor("d:\\Zelvona\\data", "d:\\Zelvona", "d:\\Zelvona"), Inherited);
    // A program folder under Program Files inherits as well, since its data folder is elsewhere.
    for (const char* folder : {"C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona",
                               "C:\\ProgramData\\Zelvona\\docs"})
        EXPECT_EQ(
            NewFolderAccessFor(folder, "C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona"),
            Inherited)
            << folder;
}

TEST(InstallRules, UninstallEntryIsNineTypedValuesInOrder) {
    using enum RegistryValueKind;
    // A String entry fills the text and leaves the number 0; a Dword entry leaves the text empty
    // and uses the number. The vector comparison also fixes the order.
    const std::vector<RegistryValue> expected = {
        {"DisplayName", String, "Zelvona", 0},
        {"DisplayVersion", String, "2.0", 0},
        {"HelpLink", String, "http://www.zelvona.hu/", 0},
        {"LangID", String, "1038", 0},
        {"Publisher", String, "Kovács Péter", 0},
        {"NoModify", Dword, "", 1},
        {"NoRepair", Dword, "", 1},
        {"UninstallString", String, "\"C:\\Program Files\\Zelvona\\ZelvonaEltavolito.exe\"", 0},
        {"URLInfoAbout", String, "http://www.zelvona.hu/", 0},
    };
    EXPECT_EQ(UninstallEntryValues("C:\\Program Files\\Zelvona"), expected);
    // Index 7 is UninstallString and depends on the order above. The command is quoted for the
    // path with a space and left bare for c:\\Zelvona, which has none.
    EXPECT_EQ(UninstallEntryValues("c:\\Zelvona")[7].Text, "c:\\Zelvona\\ZelvonaEltavolito.exe");
}

TEST(InstallRules, DatabaseFilesAndPaths) {
    EXPECT_TRUE(IsDatabaseFile("data\\Zelvona.fdb"));
    // The .fdb part need not end the name, so a copy with a further extension counts as a database
    // too.
    EXPECT_TRUE(IsDatabaseFile("x.fdb.bak"));
    EXPECT_FALSE(IsDatabaseFile("data\\Zelvona.FDB")); // case-sensitive, as it always was
    EXPECT_FALSE(IsDatabaseFile("Zelvona.ini"));
    // JoinPath adds a backslash just where the folder lacks one: "C:\\Setup\\" is used as it is,
    // "c:\\Zelvona" gets one.
    EXPECT_EQ(JoinPath("C:\\Setup\\", "Firebird.exe"), "C:\\Setup\\Firebird.exe");
    EXPECT_EQ(JoinPath("c:\\Zelvona", "data\\Zelvona.fdb"), "c:\\Zelvona\\data\\Zelvona.fdb");
}

TEST(InstallRules, RestartQuestionText) {
    // The comparison is exact, so the CR LF pairs and the blank lines between the sentences are
    // part of what is checked, as is the encoding of the accented letters.
    EXPECT_EQ(RestartQuestionText(),
              "A telepítés sikeresen befejeződött.\r\n\r\n"
              "A program helyes működéséhez újra kell indítani a számítógépet.\r\n\r\n"
              "Újraindítja most a számítógépet?");
}
