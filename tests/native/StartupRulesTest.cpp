#include "frontend/StartupRules.h"

#include "Cp1250.h"
#include "entry/CommandLine.h"

#include <gtest/gtest.h>

using namespace zelvona;

TEST(OsName, TableGivesTheProductNameOfEachReportedVersion) {
    struct Case {
        uint32_t platform, major, minor;
        const char* name;
    } cases[] = {
        {0, 3, 11, "3.3"}, {0, 0, 0, "3.0"}, {0, 12, 7, "3.12"},
        {1, 4, 0, "95"}, {1, 4, 10, "98"}, {1, 4, 90, "Me"}, {1, 4, 1, ""}, {1, 5, 0, ""},
        {2, 4, 0, "NT"}, {2, 5, 0, "2000"}, {2, 5, 1, "XP"}, {2, 5, 2, "Server 2003"},
        {2, 6, 0, "Vista / Server 2008"}, {2, 6, 1, "7"}, {2, 6, 2, "10"}, {2, 6, 3, "8.1"},
        {2, 6, 4, ""}, {2, 10, 0, "10"}, {2, 10, 7, "10"}, {2, 11, 0, ""}, {2, 3, 51, ""},
        {3, 10, 0, ""}, {1, 10, 0, ""}, {2, 4, 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsName({c.platform, c.major, c.minor}), c.name)
            << c.platform << " " << c.major << "." << c.minor;
}

TEST(OsLabel, JoinsNameAndServicePackTextWithBlanks) {
    EXPECT_EQ(OsLabel({2, 5, 1}, std::string("Service Pack 3\0garbage", 22)),
              "Windows XP Service Pack 3");
    EXPECT_EQ(OsLabel({2, 6, 2}, std::string(128, '\0')), "Windows 10 ");
    EXPECT_EQ(OsLabel({2, 6, 4}, std::string(128, '\0')), "Windows  ");
    EXPECT_EQ(OsLabel({2, 11, 0}, "Service Pack 1"), "Windows  Service Pack 1");
    // A field without a zero byte ends after its 128 bytes.
    const std::string full(140, 'x');
    EXPECT_EQ(OsLabel({2, 6, 1}, full), "Windows 7 " + std::string(128, 'x'));
    // The service-pack bytes are the system's ANSI text and pass unchanged.
    const std::string hungarian = *Utf8ToCp1250("Szervizcsomag 1");
    EXPECT_EQ(OsLabel({2, 6, 1}, hungarian), "Windows 7 " + hungarian);
}

// Worked out once at start-up for the window and the log alike: the record's
// ANSI service-pack text read as the program's ANSI code page.
TEST(MachineAtStartup, OsLabelOnceInUtf8) {
    const std::string record = *Utf8ToCp1250("Szervizcsomag 1 – magyar") + std::string(100, '\0');
    const MachineAtStartup facts = MachineAtStartupFrom({2, 6, 1}, record, true);
    EXPECT_EQ(facts.OsLabel, "Windows 7 Szervizcsomag 1 – magyar");
    EXPECT_EQ(facts.Version.Major, 6u);
    EXPECT_TRUE(facts.FirebirdPresent);
    // Without a service pack the blank stays, as the window has always shown it.
    EXPECT_EQ(MachineAtStartupFrom({2, 10, 0}, std::string(128, '\0'), false).OsLabel,
              "Windows 10 ");
}

TEST(BuildModeTrigger, FirstArgumentLowerCasedByWindows1250MustReadLetrehoz) {
    struct Case {
        const char16_t* argument;
        bool build;
    } cases[] = {
        {u"létrehoz", true},   {u"LÉTREHOZ", true},  {u"Létrehoz", true},
        {u"lÉtReHoZ", true},   {u"letrehoz", false}, {u"LETREHOZ", false},
        {u"létrehozz", false}, {u"létrehoz ", false}, {u" létrehoz", false},
        {u"", false},          {u"Win7", false},     {u"létrehoz\u4e00", false},
        {u"lẽtrehoz", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBuildModeArgument(c.argument), c.build) << Utf16ToUtf8(c.argument);
}

TEST(BuildModeTrigger, OnlyTheFirstArgumentCounts) {
    const auto build = [](const std::vector<std::u16string>& arguments) {
        return ParseCommandLine(arguments).BuildMode;
    };
    EXPECT_FALSE(build({}));
    EXPECT_TRUE(build({u"LÉTREHOZ"}));
    EXPECT_TRUE(build({u"létrehoz", u"Win7"}));
    EXPECT_FALSE(build({u"Win7", u"létrehoz"}));
    EXPECT_FALSE(build({u"", u"létrehoz"}));
}

TEST(ErrorBoxText, FullStopFollowsCharactersAboveTheFullStop) {
    struct Case {
        const char16_t* message;
        const char16_t* shown;
    } cases[] = {
        {u"Nem található", u"Nem található."}, {u"Hibás fájl.", u"Hibás fájl."},
        {u"Hiba 5", u"Hiba 5."},               {u"Mi történt?", u"Mi történt?."},
        {u"Vége!", u"Vége!"},                  {u"\"C:\\x\"", u"\"C:\\x\""},
        {u"(hiba)", u"(hiba)"},                {u"szöveg ", u"szöveg "},
        {u"a/", u"a/."},                       {u"űr ő", u"űr ő."},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << Utf16ToUtf8(c.message);
}
