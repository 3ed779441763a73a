// The pure rules behind the Windows service routines.
#include "ServiceRules.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(
        HiddenCommandLine(L"C:\\windows\\system32\\cmd.exe", L"whoami /groups | find \"S-1-1-0\""),
        L"C:\\windows\\system32\\cmd.exe /C whoami /groups | find \"S-1-1-0\"");
    EXPECT_EQ(HiddenCommandLine(L"C:\\My Windows\\system32\\cmd.exe", L"echo x"),
              L"\"C:\\My Windows\\system32\\cmd.exe\" /C echo x");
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

TEST(ErrorTexts, SystemMessagesAndOleErrors) {
    EXPECT_EQ(TrimSystemMessage("Access is denied.\r\n"), "Access is denied");
    EXPECT_EQ(TrimSystemMessage("Hozzáférés megtagadva. \r\n"), "Hozzáférés megtagadva");
    EXPECT_EQ(TrimSystemMessage("...\r\n"), "");
    EXPECT_EQ(OleErrorText(0x800401F0u, "CoInitialize has not been called.\r\n"),
              "CoInitialize has not been called");
    EXPECT_EQ(OleErrorText(0x80040154u, ""), "OLE error 80040154");
    EXPECT_EQ(OleErrorText(0x0000ABCDu, " \r\n"), "OLE error 0000ABCD");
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
