// The pure rules behind the Windows service routines, and the text rules
// they share with every layer (base/TextRules.h).
#include "ServiceRules.h"
#include "TextRules.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zelvona {
namespace {

struct QuoteCase {
    std::wstring input;
    std::wstring expected;
};

TEST(TrimControl, CutsCodesUpTo32AtBothEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\x01\x1f\"Mindenki\",\"S-1-1-0\"\r\n", "\"Mindenki\",\"S-1-1-0\""},
        {"  a b  ", "a b"},
        {"\xa0Ő\xa0", "\xa0Ő\xa0"}, // 0xA0 is a character, not a blank, in both code pages
        {"!x!", "!x!"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TrimControl(std::string_view(in)), out) << in;
    EXPECT_EQ(TrimControl(std::wstring_view(L"\r\n C:\\Zelvona \t")), L"C:\\Zelvona");
}

TEST(QuoteIfNeeded, TrimsAndQuotesByTheRules) {
    const QuoteCase cases[] = {
        {L"C:\\Program Files\\Zelvona\\Zelvona.exe",
         L"\"C:\\Program Files\\Zelvona\\Zelvona.exe\""},
        {L"\"C:\\Program Files\\x.exe\"", L"\"C:\\Program Files\\x.exe\""}, // already enclosed
        {L"  \t\r\nC:\\Program Files\\x.exe \x01\x1f ", L"\"C:\\Program Files\\x.exe\""},
        {L"cacls.exe", L"cacls.exe"},
        {L" \tC:\\Zelvona\\x.exe\r\n", L"C:\\Zelvona\\x.exe"},
        {L"\"C:\\Zelvona\\x.exe", L"\"C:\\Zelvona\\x.exe"}, // no blank: quotes left alone
        {L"a\"b\"c", L"a\"b\"c"},
        {L"\"C:\\a b\\x.exe", L"\"\"C:\\a b\\x.exe\""}, // opening quote only: enclosed again
        {L"C:\\a b\\x.exe\"", L"\"C:\\a b\\x.exe\"\""},
        {L"\"", L"\""},
        {L"\" \"", L"\" \""},
        {L"", L""},
        {L" \x01\x20 ", L""},
        {L"C:\\Program\x00A0Files\\x.exe",
         L"C:\\Program\x00A0Files\\x.exe"}, // only code 32 is a blank
        {L"C:\\Programok\\Zelvona eltávolítása.exe",
         L"\"C:\\Programok\\Zelvona eltávolítása.exe\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIfNeeded(c.input), c.expected)
            << "input: [" << testing::PrintToString(c.input) << "]";
}

TEST(QuoteIfNeeded, NarrowTextFollowsTheSameRules) {
    EXPECT_EQ(QuoteIfNeeded(std::string_view(" C:\\Program Files\\x.exe\t")),
              "\"C:\\Program Files\\x.exe\"");
    EXPECT_EQ(QuoteIfNeeded(std::string_view("\x05"
                                             "x.exe")),
              "x.exe");
    // UTF-8 bytes above 127 are not trimmed ("á" ends in 0xA1).
    EXPECT_EQ(QuoteIfNeeded(std::string_view("C:\\Programok\\á")), "C:\\Programok\\á");
    EXPECT_EQ(QuoteIfNeeded(std::string_view("\"a b\"")), "\"a b\"");
}

TEST(CommandLines, ProcessAndHiddenCommandLines) {
    EXPECT_EQ(ProcessCommandLine(L"cacls.exe", L"\"C:\\Data\" /E /G x:F"),
              L"cacls.exe \"C:\\Data\" /E /G x:F");
    EXPECT_EQ(
        ProcessCommandLine(L" C:\\Program Files\\Zelvona\\Zelvona.exe ", L""),
        L"\"C:\\Program Files\\Zelvona\\Zelvona.exe\" "); // the blank stays without parameters
    // /D: no AutoRun command of the registry's (the user's own under HKCU)
    // runs first with the setup's rights.
    EXPECT_EQ(
        HiddenCommandLine(L"C:\\windows\\system32\\cmd.exe", L"whoami /groups | find \"S-1-1-0\""),
        L"C:\\windows\\system32\\cmd.exe /D /C whoami /groups | find \"S-1-1-0\"");
    EXPECT_EQ(HiddenCommandLine(L"C:\\My Windows\\system32\\cmd.exe", L"echo x"),
              L"\"C:\\My Windows\\system32\\cmd.exe\" /D /C echo x");
}

// Under UAC the elevated setup's token has the user of the unelevated one;
// only what the setup's own objects belong to (its default owner) and the
// system's accounts are trusted owners.
TEST(FolderOwners, OnlyAdministratorsAndTheDefaultOwnerAreTrusted) {
    const std::string admins = "S-1-5-32-544", user = "S-1-5-21-1-2-3-1001";
    const OwnerJudge elevated{user, admins}; // UAC: Administrators own what it makes
    const OwnerJudge unsplit{user, user};    // XP, whose admins own what they make
    const OwnerJudge wine{"S-1-5-21-0-0-0-1000", "S-1-5-21-0-0-0-513"};
    struct Case {
        std::string owner;
        OwnerJudge token;
        bool trusted;
    } cases[] = {
        {admins, elevated, true},
        {"S-1-5-18", elevated, true},
        {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", elevated, true},
        {user, elevated, false}, // made by the same account's unelevated programs
        {"S-1-5-21-1-2-3-1002", elevated, false},
        {"S-1-5-32-545", elevated, false}, // Users
        {user, unsplit, true},
        {"S-1-5-21-1-2-3-1002", unsplit, false},
        // A default owner that is another group: the token's objects are its user's.
        {"S-1-5-21-0-0-0-1000", wine, true},
        {"S-1-5-21-0-0-0-513", wine, true},
        {"S-1-5-21-0-0-0-1001", wine, false},
        {"", {"", ""}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTrustedFolderOwner(c.owner, c.token), c.trusted)
            << c.owner << " for user " << c.token.User << ", default owner "
            << c.token.DefaultOwner;
}

// The drive-root program folder's list: protected, every entry inherited by
// what is made in it, and no entry that lets users or everyone change it.
TEST(FolderOwners, AdministratorsFolderListProtectsAndLetsUsersOnlyReadAndRun) {
    const std::wstring sddl = AdministratorsFolderSddl(FolderUsers::ReadAndRun);
    ASSERT_EQ(sddl.rfind(L"D:P(", 0), 0u) << "protected: nothing inherited from the drive root";
    std::vector<std::wstring> entries;
    for (size_t open = sddl.find(L'('); open != std::wstring::npos;
         open = sddl.find(L'(', open + 1))
        entries.push_back(sddl.substr(open + 1, sddl.find(L')', open) - open - 1));
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"A;OICI;FA;;;BA", L"A;OICI;FA;;;SY",
                                                  L"A;OICI;FRFX;;;BU"}));
}

TEST(PathPieces, BackslashRules) {
    EXPECT_EQ(WithTrailingBackslash(L"C:\\Temp"), L"C:\\Temp\\");
    EXPECT_EQ(WithTrailingBackslash(L"C:\\Temp\\"), L"C:\\Temp\\");
    EXPECT_EQ(WithTrailingBackslash(L""), L""); // unknown stays unknown, never "\"

    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\users\\x\\Desktop\\"), L"C:\\users\\x\\Desktop");
    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\users\\x\\Desktop"), L"C:\\users\\x\\Desktop");
    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\"), L"C:\\");

    EXPECT_EQ(FolderOfModulePath(L"C:\\Letöltések\\ZelvonaTelepito.exe"), L"C:\\Letöltések\\");
    EXPECT_EQ(FolderOfModulePath(L"D:\\ZelvonaTelepito.exe"), L"D:\\");
    EXPECT_EQ(FolderOfModulePath(L"\\\\server\\share\\setup.exe"), L"\\\\server\\share\\");
    EXPECT_EQ(FolderOfModulePath(L"setup.exe"), L"");
}

TEST(ShortcutPlan, FilesAndFieldsOfBothCalls) {
    const std::wstring desktop = L"C:\\users\\Zsófi\\Asztal";
    const std::wstring programs = L"C:\\users\\Zsófi\\Start Menu\\Programs";

    const ShortcutPlan main = PlanShortcut(L"C:\\Program Files (x86)\\Zelvona", L"Zelvona",
                                           L"Zelvona", true, desktop, programs);
    EXPECT_EQ(main.target, L"C:\\Program Files (x86)\\Zelvona\\Zelvona.exe");
    EXPECT_EQ(main.workingFolder, L"C:\\Program Files (x86)\\Zelvona");
    EXPECT_EQ(main.description, L"Zelvona");
    EXPECT_EQ(main.arguments, L"");
    EXPECT_EQ(main.startMenuFolder, programs + L"\\Zelvona");
    EXPECT_EQ(main.linkFiles, (std::vector<std::wstring>{desktop + L"\\Zelvona.lnk",
                                                         programs + L"\\Zelvona\\Zelvona.lnk"}));

    // The desktop copy would be named after the program, the Start-menu link after the link name.
    const ShortcutPlan uninstall = PlanShortcut(L"C:\\Zelvona", L"ZelvonaEltavolito",
                                                L"Zelvona eltávolítása", false, desktop, programs);
    EXPECT_EQ(uninstall.target, L"C:\\Zelvona\\ZelvonaEltavolito.exe");
    EXPECT_EQ(uninstall.description, L"Zelvona eltávolítása");
    EXPECT_EQ(uninstall.linkFiles,
              (std::vector<std::wstring>{programs + L"\\Zelvona\\Zelvona eltávolítása.lnk"}));
    EXPECT_EQ(PlanShortcut(L"C:\\Zelvona", L"ZelvonaEltavolito", L"Zelvona eltávolítása", true,
                           desktop, programs)
                  .linkFiles.front(),
              desktop + L"\\ZelvonaEltavolito.lnk");
}

TEST(ShortcutPlan, AFolderTheShellCannotGiveLeavesItsFileOut) {
    const ShortcutPlan noDesktop =
        PlanShortcut(L"C:\\Zelvona", L"Zelvona", L"Zelvona", true, L"", L"C:\\P");
    EXPECT_EQ(noDesktop.linkFiles, (std::vector<std::wstring>{L"C:\\P\\Zelvona\\Zelvona.lnk"}));

    const ShortcutPlan noPrograms =
        PlanShortcut(L"C:\\Zelvona", L"Zelvona", L"Zelvona", true, L"D:\\", L"");
    EXPECT_EQ(noPrograms.startMenuFolder, L"");
    EXPECT_EQ(noPrograms.linkFiles,
              (std::vector<std::wstring>{L"D:\\Zelvona.lnk"})); // a root keeps one backslash

    EXPECT_TRUE(
        PlanShortcut(L"C:\\Zelvona", L"Zelvona", L"Zelvona", true, L"", L"").linkFiles.empty());
}

// One wording for every system error, whichever layer met it: the archive's
// file errors, the service routines' and the install's.
TEST(ErrorTexts, SystemMessageTrimmedOrTheCodeInItsKind) {
    const struct {
        std::uint32_t code;
        const char* message;
        const char* text;
    } cases[] = {
        {5, "Access is denied.\r\n", "Access is denied"},
        {5, "Hozzáférés megtagadva. \r\n", "Hozzáférés megtagadva"},
        {0x800401F0u, "CoInitialize has not been called.\r\n", "CoInitialize has not been called"},
        // The system has no message: the code says what it is.
        {0x80040154u, "", "OLE error 80040154"},
        {0x8007000Eu, " \r\n", "OLE error 8007000E"},
        {1234, "", "hibakód 1234"},
        {0x0000ABCDu, "...\r\n", "hibakód 43981"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorText(c.code, c.message), c.text) << c.code;
}

// The access list as Windows reads its SDDL: the DACL's flags and entries.
struct AccessEntry {
    std::wstring type, flags, rights, trustee;
};
struct Dacl {
    bool present = false;
    std::wstring flags; // "P": protected, nothing inherited
    std::vector<AccessEntry> entries;
};

Dacl ReadDacl(std::wstring_view sddl) {
    Dacl dacl;
    const size_t start = sddl.find(L"D:");
    if (start == std::wstring_view::npos)
        return dacl;
    dacl.present = true;
    size_t at = start + 2;
    while (at < sddl.size() && sddl[at] != L'(' && sddl.substr(at, 2) != L"S:")
        dacl.flags += sddl[at++];
    while (at < sddl.size() && sddl[at] == L'(') {
        const size_t end = sddl.find(L')', at);
        if (end == std::wstring_view::npos)
            break;
        std::vector<std::wstring> fields(1);
        for (const wchar_t c : sddl.substr(at + 1, end - at - 1)) {
            if (c == L';')
                fields.emplace_back();
            else
                fields.back() += c;
        }
        fields.resize(6);
        dacl.entries.push_back({fields[0], fields[1], fields[2], fields[5]});
        at = end + 1;
    }
    return dacl;
}

// The folder the server's installer runs from elevated lies in the system's
// temporary folder, where users may add entries: whatever it inherited from
// there, or any entry for another group, would let a user plant a library
// beside the installer or swap it.
TEST(AdminOnlyFolder, OnlyAdministratorsAndSystemMayChangeItAndNothingIsInherited) {
    const Dacl dacl = ReadDacl(AdministratorsFolderSddl(FolderUsers::None));
    ASSERT_TRUE(dacl.present);
    EXPECT_NE(dacl.flags.find(L'P'), std::wstring::npos) << "not protected from inheritance";
    std::set<std::wstring> trustees;
    for (const AccessEntry& entry : dacl.entries) {
        SCOPED_TRACE(std::string(entry.trustee.begin(), entry.trustee.end()));
        EXPECT_EQ(entry.type, L"A");
        EXPECT_TRUE(entry.trustee == L"SY" || entry.trustee == L"BA");
        EXPECT_TRUE(entry.rights == L"FA" || entry.rights == L"GA");
        // For the folder itself and everything made in it.
        EXPECT_NE(entry.flags.find(L"OI"), std::wstring::npos);
        EXPECT_NE(entry.flags.find(L"CI"), std::wstring::npos);
        EXPECT_EQ(entry.flags.find(L"IO"), std::wstring::npos);
        trustees.insert(entry.trustee);
    }
    EXPECT_EQ(trustees, (std::set<std::wstring>{L"SY", L"BA"}));
}

// The machines a setup meets, and whether it may start the installed program
// (or the help page) itself: only where that gives no more than the person
// signed in has.
TEST(RightsBeside, OnlyTheSignedInUsersOwnRightsStartDirectly) {
    using E = LaunchTokenFacts::Elevation;
    using R = RightsBesideShell;
    constexpr std::uint32_t medium = 0x2000, high = 0x3000, system = 0x4000;
    struct Case {
        const char* machine;
        LaunchTokenFacts facts;
        R expected;
    } cases[] = {
        {"UAC, elevated", {E::Full, true, true, true, high, medium}, R::Elevated},
        {"UAC, elevated, no shell found", {E::Full, true, false, false, high, 0}, R::Elevated},
        {"UAC, not elevated", {E::Limited, false, true, true, medium, medium}, R::Same},
        {"UAC, not elevated, no shell found",
         {E::Limited, false, false, false, medium, 0},
         R::Same},
        {"UAC off, an administrator", {E::Default, true, true, true, high, high}, R::Same},
        {"the built-in Administrator", {E::Default, true, true, true, high, high}, R::Same},
        {"Windows XP, an administrator", {E::Unknown, true, true, true, 0, 0}, R::Same},
        {"Windows XP, Run as another administrator",
         {E::Unknown, true, true, false, 0, 0},
         R::AnotherUser},
        {"UAC, another administrator's elevated token",
         {E::Full, true, true, false, high, medium},
         R::Elevated},
        {"UAC, Run as another user",
         {E::Default, false, true, false, medium, medium},
         R::AnotherUser},
        {"a full token beside the same user's filtered shell",
         {E::Default, true, true, true, high, medium},
         R::Elevated},
        {"a deployment tool's SYSTEM beside a signed-in user",
         {E::Default, true, true, false, system, medium},
         R::AnotherUser},
        {"SYSTEM in the services' session (psexec -s)",
         {E::Default, true, false, false, system, 0},
         R::NoShell},
        {"Windows XP, SYSTEM without a desktop",
         {E::Unknown, true, false, false, 0, 0},
         R::NoShell},
        {"a standard user without a shell", {E::Default, false, false, false, medium, 0}, R::Same},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RightsBeside(c.facts), c.expected) << c.machine;
}

} // namespace
} // namespace zelvona
