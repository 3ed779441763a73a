// The install run's pure rules, as tables of cases.
#include "install/InstallRules.h"
#include "install/InstallText.h"

#include <gtest/gtest.h>

using namespace zelvona::install;

// The rows fix an order of decisions. From version 6 on, a target drive equal to the drive of the
// Program Files path gives ProgramFilesAndCommonData, even with the argument present. Otherwise an
// exact "Win7" gives ProgramFilesByArgument, and what is left falls to DriveRoot. So version 10
// with drive D moves from DriveRoot to ProgramFilesByArgument by the argument alone.
TEST(InstallRules, LayoutFollowsVersionDriveAndExactWin7Argument) {
    struct Case {
        unsigned major;
        const char* programDir;
        char drive;
        // No value means the setup got no argument. The rows with "win7", "WIN7" and a trailing
        // space show that the comparison neither folds case nor trims.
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
        // Drive letters must match whatever their case: the rows pair "C:\\" with 'c' and "c:\\"
        // with 'C', and both count as the same drive.
        EXPECT_EQ(
            ChooseLayout(c.major, c.programDir, TargetDriveRoot(c.drive), IsWin7Argument(c.arg)),
            c.row)
            << c.major << " " << c.programDir << " " << c.drive << " " << c.arg.value_or("-");
    }
    // The letter is lowered here, which is why drive-root folders appear as "d:\\Zelvona" in the
    // expected paths of the other tests.
    EXPECT_EQ(TargetDriveRoot('D'), "d:\\");
}

TEST(InstallRules, DatabaseInstallerParameters) {
    // These are Inno Setup switches. /NORESTART keeps the server's installer from restarting the
    // machine by itself, and /RESTARTEXITCODE=8 has it report that need as exit code 8, so the 8
    // must agree with the code JudgeDatabaseInstallerExit accepts as success.
    const std::string fixed =
        "/SP- /SILENT /NORESTART "
        "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,ClientComponent\" "
        "/RESTARTEXITCODE=8";
    // The boundary lies between 5 and 6: /NOCPL is appended from version 6 on. Leaving out the
    // second argument gives the same text as both quiet options being false.
    EXPECT_EQ(DatabaseInstallerParameters(5), fixed);
    EXPECT_EQ(DatabaseInstallerParameters(4), fixed);
    EXPECT_EQ(DatabaseInstallerParameters(6), fixed + " /NOCPL");
    EXPECT_EQ(DatabaseInstallerParameters(10), fixed + " /NOCPL");
    // A setup without a window passes its quietness on.
    const std::string rest =
        " /NORESTART "
        "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,ClientComponent\" "
        "/RESTARTEXITCODE=8 /NOCPL";
    // The two options act independently. NoWindow replaces /SILENT with /VERYSILENT, while
    // SuppressMessageBoxes inserts its own switch right after whichever of the two is there; the
    // rest of the line keeps its order.
    EXPECT_EQ(DatabaseInstallerParameters(10, {.NoWindow = true, .SuppressMessageBoxes = true}),
              "/SP- /VERYSILENT /SUPPRESSMSGBOXES" + rest);
    EXPECT_EQ(DatabaseInstallerParameters(10, {.NoWindow = false, .SuppressMessageBoxes = true}),
              "/SP- /SILENT /SUPPRESSMSGBOXES" + rest);
    EXPECT_EQ(DatabaseInstallerParameters(10, {.NoWindow = true, .SuppressMessageBoxes = false}),
              "/SP- /VERYSILENT" + rest);
}

TEST(InstallRules, DatabaseInstallerExitCodes) {
    EXPECT_EQ(JudgeDatabaseInstallerExit(0), DatabaseInstallerOutcome::Succeeded);
    EXPECT_EQ(JudgeDatabaseInstallerExit(8), DatabaseInstallerOutcome::Succeeded);
    // The codes are unsigned 32-bit because a crashed process ends with its exception code:
    // 0xC0000005, an access violation, must read as a failure and not as some negative number.
    for (uint32_t code : {1u, 2u, 3u, 5u, 88u, 0xC0000005u})
        EXPECT_EQ(JudgeDatabaseInstallerExit(code), DatabaseInstallerOutcome::Failed) << code;
}

TEST(InstallRules, AccessStepAndWhatItGrants) {
    // Version 6 or later is enough by itself. On version 5 the step is wanted just when the second
    // argument is true.
    EXPECT_TRUE(WantsAccessStep(6, false));
    EXPECT_TRUE(WantsAccessStep(10, false));
    EXPECT_FALSE(WantsAccessStep(5, false));
    EXPECT_TRUE(WantsAccessStep(5, true));

    // The all-users group by its SID, whatever it is called; full control,
    // inherited by the files (OI) and folders (CI) made inside, as cacls /G
    // gave it: an entry of the object itself too (not inherit-only).
    const AccessEntry entry = AllUsersFullControl();
    EXPECT_EQ(entry.What, AccessEntry::Kind::Allow);
    EXPECT_EQ(entry.Sid, "S-1-1-0");
    // Mask and flags are compared with literal numbers, so a wrong value in the shared constants
    // shows here instead of cancelling out in the tests below, which build their expected entries
    // from those same constants.
    EXPECT_EQ(entry.Mask, 0x001F01FFu); // FILE_ALL_ACCESS
    EXPECT_EQ(entry.Flags, 0x03);       // OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE
}

namespace {

using K = AccessEntry::Kind;
// An entry with just these flags is an explicit one that also passes to files and folders inside.
// Adding kInheritedEntry marks it as received from the parent folder, and the placement rule
// treats the two kinds differently.
constexpr uint8_t kOiCi = kObjectInherit | kContainerInherit;
const AccessEntry kAdmins{K::Allow, "S-1-5-32-544", kFileAllAccess, kOiCi};
const AccessEntry kSystemInherited{K::Allow, "S-1-5-18", kFileAllAccess, kOiCi | kInheritedEntry};
const AccessEntry kUsersReadInherited{K::Allow, "S-1-5-32-545", 0x001200A9, kOiCi | kInheritedEntry};
const AccessEntry kDenyGuests{K::Deny, "S-1-5-32-546", kFileAllAccess, kOiCi};
const AccessEntry kEveryoneRead{K::Allow, "S-1-1-0", 0x001200A9, kOiCi};
// Same group and rights as kEveryoneRead, but with no inheritance flags it applies to the folder
// alone. Widening it would not reach what is made inside, so the grant needs an entry of its own.
const AccessEntry kEveryoneReadHere{K::Allow, "S-1-1-0", 0x001200A9, 0};

} // namespace

// The granted entry goes after the explicit entries and before the inherited
// ones (the order Windows checks a list in), or widens an explicit allow
// entry of the group with the same flags; nothing else in the list changes.
TEST(InstallRules, GrantedEntryIsPlacedAsCaclsPutsIt) {
    const AccessEntry granted = AllUsersFullControl();
    // Merging keeps the entry's place and flags and ORs the masks: 0x001200A9 | 0x001F01FF is
    // 0x001F01FF, since full access already contains the read rights.
    AccessEntry widened = kEveryoneRead;
    widened.Mask |= kFileAllAccess;
    struct Case {
        const char* name;
        std::vector<AccessEntry> list;
        // With Merge true, Index names the entry to widen; with Merge false, it is the position
        // the new entry is inserted at. For two explicit entries followed by an inherited one it
        // is {false, 2}, directly before the inherited entry.
        EntryPlacement place;
        std::vector<AccessEntry> after;
    } cases[] = {
        {"empty list", {}, {false, 0}, {granted}},
        {"only inherited entries",
         {kSystemInherited, kUsersReadInherited},
         {false, 0},
         {granted, kSystemInherited, kUsersReadInherited}},
        {"explicit, then inherited",
         {kDenyGuests, kAdmins, kSystemInherited},
         {false, 2},
         {kDenyGuests, kAdmins, granted, kSystemInherited}},
        {"only explicit entries", {kAdmins}, {false, 1}, {kAdmins, granted}},
        {"the group's explicit entry with the same flags is widened",
         {kAdmins, kEveryoneRead, kSystemInherited},
         {true, 1},
         {kAdmins, widened, kSystemInherited}},
        {"one with other flags is not, nor an inherited one",
         {kEveryoneReadHere, kSystemInherited,
          {K::Allow, "S-1-1-0", kFileAllAccess, kOiCi | kInheritedEntry}},
         {false, 1},
         {kEveryoneReadHere, granted, kSystemInherited,
          {K::Allow, "S-1-1-0", kFileAllAccess, kOiCi | kInheritedEntry}}},
        {"a deny entry of the group is no place to merge",
         {{K::Deny, "S-1-1-0", 0x2, kOiCi}},
         {false, 1},
         {{K::Deny, "S-1-1-0", 0x2, kOiCi}, granted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryPlacement place = PlaceGrantedEntry(c.list, granted);
        EXPECT_EQ(place.Merge, c.place.Merge);
        EXPECT_EQ(place.Index, c.place.Index);
        // Each expected list holds an explicit allow entry for the group with the granted flags
        // and the full mask. A second grant therefore merges into that entry and ORs in bits it
        // already has, which is why the check below finds no change.
        EXPECT_EQ(WithGrantedEntry(c.list, granted), c.after);
        // Granted again (a reinstall), the list stays as it is.
        EXPECT_EQ(WithGrantedEntry(c.after, granted), c.after);
    }
}

// Who besides the trusted accounts may change a folder or what is made in
// it: the rights that write, add, delete, change attributes, the list or the
// owner count; reading and running do not; an inherit-only entry counts for
// what it passes on; CREATOR OWNER does not.
TEST(InstallRules, OthersWhoMayChangeAFolder) {
    // Which accounts are trusted is the caller's decision, here Administrators and SYSTEM. CREATOR
    // OWNER and CREATOR GROUP are not in this list, so the rows that expect them to be passed over
    // test OtherWhoMayChange itself.
    const auto trusted = [](std::string_view sid) {
        return sid == "S-1-5-32-544" || sid == "S-1-5-18";
    };
    constexpr uint8_t kInheritOnlyOiCi = kOiCi | kInheritOnly;
    const std::string authenticated = "S-1-5-11", users = "S-1-5-32-545";
    struct Case {
        const char* name;
        // Most rights stand alone in a row, so losing one bit from the rule fails the row that
        // names it. The modify mask 0x001301BF differs from the harmless read and run mask
        // 0x001200A9 by 0x00010116, which includes the bits 0x2, 0x4, 0x100 and 0x10000 tested
        // singly.
        std::vector<AccessEntry> list;
        // The SID of the first account found, or empty when there is none. An entry of kind Other
        // carries an empty Sid here, which returned as it is would read as nobody; hence the "?"
        // for it.
        std::string who;
    } cases[] = {
        {"the protected administrators' list",
         {kAdmins, {K::Allow, "S-1-5-18", kFileAllAccess, kOiCi}, {K::Allow, users, 0x001200A9, kOiCi}},
         ""},
        {"inherited read and run for users", {kAdmins, kSystemInherited, kUsersReadInherited}, ""},
        {"a drive root's Authenticated Users modify, inherited",
         {kAdmins, {K::Allow, authenticated, 0x001301BF, kOiCi | kInheritedEntry}},
         authenticated},
        {"Authenticated Users may add folders only (a drive root's own entry)",
         {kAdmins, {K::Allow, authenticated, 0x00000004, 0}},
         authenticated},
        {"an earlier version's Everyone full control", {kAdmins, AllUsersFullControl()}, "S-1-1-0"},
        {"write data", {{K::Allow, users, 0x00000002, 0}}, users},
        {"delete child", {{K::Allow, users, 0x00000040, 0}}, users},
        {"write attributes (turns an empty folder into a junction)",
         {{K::Allow, users, 0x00000100, 0}},
         users},
        {"delete", {{K::Allow, users, 0x00010000, 0}}, users},
        {"change the list", {{K::Allow, users, 0x00040000, 0}}, users},
        {"take it over", {{K::Allow, users, 0x00080000, 0}}, users},
        {"generic write", {{K::Allow, users, 0x40000000, kOiCi}}, users},
        {"generic all, inherit-only: what is made inside",
         {{K::Allow, users, 0x10000000, kInheritOnlyOiCi}},
         users},
        {"files only, inherit-only", {{K::Allow, users, 0x00000002, kObjectInherit | kInheritOnly}}, users},
        {"CREATOR OWNER full control, inherit-only (Program Files has it)",
         {kAdmins, {K::Allow, "S-1-3-0", 0x10000000, kInheritOnlyOiCi | kInheritedEntry}},
         ""},
        {"CREATOR GROUP", {{K::Allow, "S-1-3-1", 0x10000000, kInheritOnlyOiCi}}, ""},
        {"read, list and run only", {{K::Allow, users, 0x001200A9, kOiCi}}, ""},
        {"a deny entry takes nothing", {{K::Deny, users, kFileAllAccess, kOiCi}}, ""},
        {"an entry of a kind not read counts", {kAdmins, {K::Other, "", 0x2, 0}}, "?"},
        {"the first other account is named",
         {kAdmins, {K::Allow, users, 0x2, 0}, {K::Allow, authenticated, 0x2, 0}},
         users},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OtherWhoMayChange(c.list, trusted), c.who) << c.name;
}

// Each held folder on its own; in the drive-root layout never the program
// folder, and its ini only once extracted. Only that layout's program folder
// is made with a protected list of its own.
TEST(InstallRules, WhatIsOpenedToAllAndWhatIsTheAdministrators) {
    using enum NewFolderAccess;
    const AccessGrants own =
        AccessGrantsFor("C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona");
    EXPECT_EQ(own.Folders, (std::vector<std::string>{"C:\\ProgramData\\Zelvona",
                                                     "C:\\ProgramData\\Zelvona\\data",
                                                     "C:\\ProgramData\\Zelvona\\docs",
                                                     "C:\\ProgramData\\Zelvona\\mentes"}));
    EXPECT_TRUE(own.FilesAfterExtraction.empty());
    // With program and data in one folder, that folder itself drops out of the list: the granted
    // entry is inherited by files, so it would open the program files too. The ini lies directly
    // in that folder, where no subfolder's grant reaches it, and so is named by itself.
    const AccessGrants root = AccessGrantsFor("d:\\Zelvona", "d:\\Zelvona");
    EXPECT_EQ(root.Folders, (std::vector<std::string>{"d:\\Zelvona\\data", "d:\\Zelvona\\docs",
                                                      "d:\\Zelvona\\mentes"}));
    EXPECT_EQ(root.FilesAfterExtraction, std::vector<std::string>{"d:\\Zelvona\\Zelvona.ini"});

    // AdministratorsOnly takes two conditions: the folder is the program folder, and program and
    // data share it. The Program Files row below meets the first but not the second, and stays
    // Inherited.
    EXPECT_EQ(NewFolderAccessFor("d:\\Zelvona", "d:\\Zelvona", "d:\\Zelvona"), AdministratorsOnly);
    EXPECT_EQ(NewFolderAccessFor("d:\\Zelvona\\data", "d:\\Zelvona", "d:\\Zelvona"), Inherited);
    for (const char* folder : {"C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona",
                               "C:\\ProgramData\\Zelvona\\docs"})
        EXPECT_EQ(
            NewFolderAccessFor(folder, "C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona"),
            Inherited)
            << folder;
}

TEST(InstallRules, UninstallEntryIsNineTypedValuesInOrder) {
    using enum RegistryValueKind;
    // The positions matter as well as the contents: the check below reads UninstallString as index
    // 7, and InstallSequenceTest replaces index 5 as NoModify. A String value uses the third field
    // and a Dword the fourth; LangID is a String although it looks like a number.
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
    // No space in the path, so no quotes. The Program Files path above has one and is quoted,
    // because an unquoted command line could be split at the space.
    EXPECT_EQ(UninstallEntryValues("c:\\Zelvona")[7].Text, "c:\\Zelvona\\ZelvonaEltavolito.exe");
}

TEST(InstallRules, DatabaseFilesAndPaths) {
    EXPECT_TRUE(IsDatabaseFile("data\\Zelvona.fdb"));
    // The extension counts in the middle of a name too, so a copy with a further ending is still
    // treated as a database.
    EXPECT_TRUE(IsDatabaseFile("x.fdb.bak"));
    EXPECT_FALSE(IsDatabaseFile("data\\Zelvona.FDB")); // case-sensitive, as it always was
    EXPECT_FALSE(IsDatabaseFile("Zelvona.ini"));
    // A separator is added just when the folder does not already end in one, so a folder given as
    // "C:\\Setup\\" does not produce a doubled backslash.
    EXPECT_EQ(JoinPath("C:\\Setup\\", "Firebird.exe"), "C:\\Setup\\Firebird.exe");
    EXPECT_EQ(JoinPath("c:\\Zelvona", "data\\Zelvona.fdb"), "c:\\Zelvona\\data\\Zelvona.fdb");
}

// The wording is spelled out here because InstallSequenceTest compares its box with
// RestartQuestionText() itself and would follow any change to the text.
TEST(InstallRules, RestartQuestionText) {
    EXPECT_EQ(RestartQuestionText(),
              "A telepítés sikeresen befejeződött.\r\n\r\n"
              "A program helyes működéséhez újra kell indítani a számítógépet.\r\n\r\n"
              "Újraindítja most a számítógépet?");
}
