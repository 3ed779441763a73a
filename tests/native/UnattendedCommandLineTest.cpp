// The setup program's command line: switches, positional rules, faults, and
// the road the entry takes.
#include "entry/CommandLine.h"
#include "unattended/ExitCodes.h"

#include "Cp1250.h"

#include <gtest/gtest.h>

#include <set>

using namespace zelvona;
using namespace zelvona::unattended;

namespace {

std::vector<std::u16string> Args(std::initializer_list<const char*> utf8) {
    std::vector<std::u16string> out;
    for (const char* a : utf8)
        out.push_back(Utf8ToUtf16(a));
    return out;
}

// What a case expects; fields left alone keep the defaults of no switches.
struct Expected {
    std::optional<std::string> first{};
    bool build = false;
    UiLevel level = UiLevel::Wizard;
    bool suppress = false;
    bool suppressedInFact = false;
    std::optional<char> drive{};
    std::optional<ComponentList> components{};
    std::optional<ExistingAnswer> existing{};
    bool noRestart = false;
    std::optional<int> restartExitCode{};
    bool log = false;
    std::string logFile{};
    bool help = false;
};

struct Case {
    const char* name;
    std::vector<std::u16string> args;
    Expected expected;
};

const ComponentList kBoth{true, true};
const ComponentList kProgramOnly{true, false};
const ComponentList kServerOnly{false, true};

class CommandLineCases : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineCases, Understood) {
    const Case& c = GetParam();
    const CommandLine r = ParseCommandLine(c.args);
    const Expected& e = c.expected;
    EXPECT_TRUE(r.Errors.empty()) << (r.Errors.empty() ? "" : r.Errors.front());
    EXPECT_EQ(r.FirstArgument, e.first);
    EXPECT_EQ(r.BuildMode, e.build);
    EXPECT_EQ(r.Level, e.level);
    EXPECT_EQ(r.SuppressMessageBoxes, e.suppress);
    EXPECT_EQ(r.BoxesSuppressed(), e.suppressedInFact);
    EXPECT_EQ(r.Drive, e.drive);
    EXPECT_EQ(r.Components, e.components);
    EXPECT_EQ(r.Existing, e.existing);
    EXPECT_EQ(r.NoRestart, e.noRestart);
    EXPECT_EQ(r.RestartExitCode, e.restartExitCode);
    EXPECT_EQ(r.Log, e.log);
    EXPECT_EQ(r.LogFile, e.logFile);
    EXPECT_EQ(r.Help, e.help);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCases,
    ::testing::Values(
        Case{"Nothing", {}, {}},
        // Without switches everything is as before.
        Case{"Win7Alone", Args({"Win7"}), {.first = "Win7"}},
        Case{"BuildWord", Args({"létrehoz"}), {.first = "létrehoz", .build = true}},
        Case{"BuildWordUpperAccent", Args({"LÉTREHOZ"}), {.first = "LÉTREHOZ", .build = true}},
        Case{"BuildWordWithoutAccent", Args({"letrehoz"}), {.first = "letrehoz"}},
        Case{"LaterPositionalIgnored", Args({"Win7", "létrehoz"}), {.first = "Win7"}},
        // Switches before it do not take its place.
        Case{"BuildWordAfterSwitch",
             Args({"/VERYSILENT", "Létrehoz"}),
             {.first = "Létrehoz", .build = true, .level = UiLevel::VerySilent}},
        Case{"Win7AfterSwitches",
             Args({"/silent", "/LOG", "Win7", "létrehoz"}),
             {.first = "Win7", .level = UiLevel::Silent, .log = true}},
        // Names without regard to case, any order.
        Case{"SilentMixedCase", Args({"/SiLeNt"}), {.level = UiLevel::Silent}},
        Case{"VerySilentSuppressed",
             Args({"/suppressmsgboxes", "/verysilent"}),
             {.level = UiLevel::VerySilent, .suppress = true, .suppressedInFact = true}},
        Case{"BothLevelsQuieterWins",
             Args({"/VERYSILENT", "/SILENT"}),
             {.level = UiLevel::VerySilent}},
        Case{"SuppressAloneHasNoEffect", Args({"/SUPPRESSMSGBOXES"}), {.suppress = true}},
        Case{"Drive", Args({"/DRIVE=D:"}), {.drive = 'D'}},
        Case{"DriveLowerWithBackslash", Args({"/drive=e:\\"}), {.drive = 'E'}},
        Case{"ComponentsBoth", Args({"/COMPONENTS=program,dbserver"}), {.components = kBoth}},
        Case{"ComponentsReversedSpacedCased",
             Args({"/Components=DBServer, Program"}),
             {.components = kBoth}},
        Case{"ComponentsProgram", Args({"/COMPONENTS=program"}), {.components = kProgramOnly}},
        Case{"ComponentsServer", Args({"/COMPONENTS=dbserver"}), {.components = kServerOnly}},
        Case{"ExistingKeep", Args({"/EXISTING=keep"}), {.existing = ExistingAnswer::Keep}},
        Case{"ExistingAbortUpper", Args({"/EXISTING=ABORT"}), {.existing = ExistingAnswer::Abort}},
        Case{"NoRestart", Args({"/norestart"}), {.noRestart = true}},
        Case{"RestartExitCode", Args({"/RESTARTEXITCODE=3010"}), {.restartExitCode = 3010}},
        // "Installed" is what some tools are to make of a restart too.
        Case{"RestartExitCodeZero", Args({"/restartexitcode=0"}), {.restartExitCode = 0}},
        Case{"RestartExitCodeLargest",
             Args({"/RESTARTEXITCODE=2147483647"}),
             {.restartExitCode = 2147483647}},
        Case{"RestartExitCodeLeadingZeros",
             Args({"/RESTARTEXITCODE=03010"}),
             {.restartExitCode = 3010}},
        Case{"LogDefault", Args({"/LOG"}), {.log = true}},
        // CommandLineToArgvW has already taken the quotes off.
        Case{"LogFileWithBlank",
             Args({"/LOG=C:\\Naplók\\zelvona telepítés.log"}),
             {.log = true, .logFile = "C:\\Naplók\\zelvona telepítés.log"}},
        Case{"LogFileStillQuoted",
             Args({"/LOG=\"C:\\x.log\""}),
             {.log = true, .logFile = "C:\\x.log"}},
        Case{"Help", Args({"/?"}), {.help = true}},
        Case{"HelpWord", Args({"/help"}), {.help = true}},
        // The same switch twice with the same value is no fault.
        Case{"RepeatedSame",
             Args({"/DRIVE=d:", "/drive=D:\\", "/SILENT", "/silent", "/COMPONENTS=program,dbserver",
                   "/COMPONENTS=dbserver,program"}),
             {.level = UiLevel::Silent, .drive = 'D', .components = kBoth}},
        Case{"RestartExitCodeRepeatedSame",
             Args({"/RESTARTEXITCODE=3010", "/RestartExitCode=003010"}),
             {.restartExitCode = 3010}},
        Case{"Everything",
             Args({"Win7", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/DRIVE=D:", "/COMPONENTS=program",
                   "/EXISTING=keep", "/NORESTART", "/RESTARTEXITCODE=3010", "/LOG=x.log"}),
             {.first = "Win7",
              .level = UiLevel::VerySilent,
              .suppress = true,
              .suppressedInFact = true,
              .drive = 'D',
              .components = kProgramOnly,
              .existing = ExistingAnswer::Keep,
              .noRestart = true,
              .restartExitCode = 3010,
              .log = true,
              .logFile = "x.log"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Fault {
    const char* name;
    std::vector<std::u16string> args;
    std::string message; // the one error line
};

class CommandLineFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(CommandLineFaults, NameTheSwitch) {
    const Fault& f = GetParam();
    const CommandLine r = ParseCommandLine(f.args);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0], f.message);
    const std::string box = ErrorMessage(r);
    EXPECT_NE(box.find(f.message), std::string::npos);
    EXPECT_EQ(box.rfind("Hibás parancssor, a telepítés nem indult el.", 0), 0u);
}

const std::string kDriveHint = " (meghajtóbetű és kettőspont kell, például /DRIVE=D:)";
const std::string kComponentsHint =
    " (a program és a dbserver szó kell, vesszővel elválasztva, például "
    "/COMPONENTS=program,dbserver)";
const std::string kExistingHint = " (keep vagy abort kell, például /EXISTING=keep)";
const std::string kFlagHint = " (ennek a kapcsolónak nincs értéke)";
const std::string kExitCodeHint =
    " (egész szám kell 0 és 2147483647 között, az 1, 3 és 4 kivételével, például "
    "/RESTARTEXITCODE=3010)";

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineFaults,
    ::testing::Values(
        Fault{"Unknown", Args({"/QUIET"}), "Ismeretlen kapcsoló: /QUIET"},
        Fault{"UnknownKeepsSpelling", Args({"/Főnök=1"}), "Ismeretlen kapcsoló: /Főnök=1"},
        Fault{"BareSlash", Args({"/"}), "Ismeretlen kapcsoló: /"},
        Fault{"PrefixIsNotAName", Args({"/SIL"}), "Ismeretlen kapcsoló: /SIL"},
        Fault{"DriveMissingValue", Args({"/DRIVE"}), "Hibás kapcsoló: /DRIVE" + kDriveHint},
        Fault{"DriveEmpty", Args({"/DRIVE="}), "Hibás kapcsoló: /DRIVE=" + kDriveHint},
        Fault{"DriveNoColon", Args({"/DRIVE=D"}), "Hibás kapcsoló: /DRIVE=D" + kDriveHint},
        Fault{"DriveTwoLetters", Args({"/DRIVE=DD:"}), "Hibás kapcsoló: /DRIVE=DD:" + kDriveHint},
        Fault{"DriveDigit", Args({"/DRIVE=1:"}), "Hibás kapcsoló: /DRIVE=1:" + kDriveHint},
        Fault{"DrivePath", Args({"/DRIVE=D:\\Zelvona"}),
              "Hibás kapcsoló: /DRIVE=D:\\Zelvona" + kDriveHint},
        Fault{"ComponentsUnknown", Args({"/COMPONENTS=program,docs"}),
              "Hibás kapcsoló: /COMPONENTS=program,docs" + kComponentsHint},
        Fault{"ComponentsEmpty", Args({"/COMPONENTS="}),
              "Hibás kapcsoló: /COMPONENTS=" + kComponentsHint},
        Fault{"ComponentsEmptyItem", Args({"/COMPONENTS=program,,dbserver"}),
              "Hibás kapcsoló: /COMPONENTS=program,,dbserver" + kComponentsHint},
        Fault{"ExistingOther", Args({"/EXISTING=overwrite"}),
              "Hibás kapcsoló: /EXISTING=overwrite" + kExistingHint},
        Fault{"ExistingMissing", Args({"/existing"}), "Hibás kapcsoló: /existing" + kExistingHint},
        Fault{"FlagWithValue", Args({"/SILENT=1"}), "Hibás kapcsoló: /SILENT=1" + kFlagHint},
        Fault{"NoRestartWithValue", Args({"/NORESTART=yes"}),
              "Hibás kapcsoló: /NORESTART=yes" + kFlagHint},
        Fault{"RestartExitCodeMissing", Args({"/RESTARTEXITCODE"}),
              "Hibás kapcsoló: /RESTARTEXITCODE" + kExitCodeHint},
        Fault{"RestartExitCodeEmpty", Args({"/RESTARTEXITCODE="}),
              "Hibás kapcsoló: /RESTARTEXITCODE=" + kExitCodeHint},
        Fault{"RestartExitCodeWord", Args({"/RESTARTEXITCODE=reboot"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=reboot" + kExitCodeHint},
        Fault{"RestartExitCodeTrailing", Args({"/RESTARTEXITCODE=3010x"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=3010x" + kExitCodeHint},
        Fault{"RestartExitCodeBlank", Args({"/RESTARTEXITCODE= 3010"}),
              "Hibás kapcsoló: /RESTARTEXITCODE= 3010" + kExitCodeHint},
        Fault{"RestartExitCodeNegative", Args({"/RESTARTEXITCODE=-1"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=-1" + kExitCodeHint},
        Fault{"RestartExitCodePlus", Args({"/RESTARTEXITCODE=+3010"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=+3010" + kExitCodeHint},
        Fault{"RestartExitCodeHex", Args({"/RESTARTEXITCODE=0xBC2"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=0xBC2" + kExitCodeHint},
        Fault{"RestartExitCodeTooLarge", Args({"/RESTARTEXITCODE=2147483648"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=2147483648" + kExitCodeHint},
        Fault{"RestartExitCodeFarTooLarge", Args({"/RESTARTEXITCODE=99999999999999999999"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=99999999999999999999" + kExitCodeHint},
        // The codes that already mean a failure would hide one.
        Fault{"RestartExitCodeOne", Args({"/RESTARTEXITCODE=1"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=1" + kExitCodeHint},
        Fault{"RestartExitCodeThree", Args({"/RESTARTEXITCODE=003"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=003" + kExitCodeHint},
        Fault{"RestartExitCodeFour", Args({"/RESTARTEXITCODE=4"}),
              "Hibás kapcsoló: /RESTARTEXITCODE=4" + kExitCodeHint},
        Fault{"RestartExitCodeTwice", Args({"/RESTARTEXITCODE=3010", "/RESTARTEXITCODE=8"}),
              "Eltérő értékkel kétszer megadott kapcsoló: /RESTARTEXITCODE=3010, "
              "/RESTARTEXITCODE=8"},
        Fault{"LogEmptyName", Args({"/LOG="}),
              "Hibás kapcsoló: /LOG= (fájlnév kell, például /LOG=\"C:\\Naplók\\zelvona.log\")"},
        Fault{"DriveTwice", Args({"/DRIVE=D:", "/SILENT", "/drive=E:"}),
              "Eltérő értékkel kétszer megadott kapcsoló: /DRIVE=D:, /drive=E:"},
        Fault{"ComponentsTwice", Args({"/COMPONENTS=program", "/COMPONENTS=program,dbserver"}),
              "Eltérő értékkel kétszer megadott kapcsoló: /COMPONENTS=program, "
              "/COMPONENTS=program,dbserver"},
        Fault{"ExistingTwice", Args({"/EXISTING=keep", "/EXISTING=abort"}),
              "Eltérő értékkel kétszer megadott kapcsoló: /EXISTING=keep, /EXISTING=abort"},
        Fault{"LogTwice", Args({"/LOG", "/LOG=a.log"}),
              "Eltérő értékkel kétszer megadott kapcsoló: /LOG, /LOG=a.log"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, EveryFaultIsListedAndTheRestStillUnderstood) {
    const CommandLine r = ParseCommandLine(
        Args({"/VERYSILENT", "/X", "/SUPPRESSMSGBOXES", "/DRIVE=?", "/LOG=run.log", "Win7"}));
    EXPECT_EQ(r.Errors, (std::vector<std::string>{"Ismeretlen kapcsoló: /X",
                                                  "Hibás kapcsoló: /DRIVE=?" + kDriveHint}));
    // The fault is reported through what was understood: the log, no box.
    EXPECT_TRUE(r.BoxesSuppressed());
    EXPECT_EQ(r.LogFile, "run.log");
    EXPECT_EQ(r.FirstArgument, "Win7");
    EXPECT_FALSE(r.Drive);
}

// Only the roads that install take the one-setup turn: a package is built,
// the help read and a fault reported while another setup runs.
TEST(CommandLine, WhichRoadTheEntryTakesAndWhetherItTakesTheTurn) {
    const struct {
        std::vector<std::u16string> args;
        Road road;
        bool turn;
    } cases[] = {
        {{}, Road::Wizard, true},
        {Args({"Win7", "/LOG", "/NORESTART"}), Road::Wizard, true}, // switches for the wizard
        {Args({"/SUPPRESSMSGBOXES"}), Road::Wizard, true},
        {Args({"letrehoz"}), Road::Wizard, true},
        {Args({"Win7", "létrehoz"}), Road::Wizard, true},
        {Args({"/SILENT"}), Road::Silent, true},
        {Args({"/verysilent", "Win7"}), Road::VerySilent, true},
        {Args({"/SILENT", "/VERYSILENT"}), Road::VerySilent, true},
        {Args({"létrehoz"}), Road::Build, false},
        {Args({"LÉTREHOZ", "/NORESTART", "/LOG"}), Road::Build, false},
        {Args({"/VERYSILENT", "létrehoz"}), Road::LoggedBuild, false}, // with an exit code
        {Args({"Létrehoz", "/SILENT"}), Road::LoggedBuild, false},
        {Args({"/?"}), Road::Help, false},
        {Args({"/HELP", "/VERYSILENT", "létrehoz"}), Road::Help, false},
        {Args({"/X"}), Road::Faults, false}, // a fault ends with 1
        {Args({"/?", "/X"}), Road::Faults, false},
        {Args({"létrehoz", "/DRIVE=1:"}), Road::Faults, false},
        {Args({"/SILENT", "/LOG="}), Road::Faults, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::u16string& argument : c.args)
            shown += Utf16ToUtf8(argument) + ' ';
        const Road road = ChooseRoad(ParseCommandLine(c.args));
        EXPECT_EQ(road, c.road) << shown;
        EXPECT_EQ(TakesTurn(road), c.turn) << shown;
    }
}

TEST(CommandLine, SwitchesAsUnderstoodInOneSpelling) {
    const CommandLine r = ParseCommandLine(
        Args({"/log=C:\\a b.log", "/restartexitcode=03010", "/norestart", "/existing=Keep",
              "/components=dbserver,program", "/drive=d:\\", "/suppressmsgboxes", "/silent"}));
    EXPECT_EQ(DescribeSwitches(r),
              "/SILENT /SUPPRESSMSGBOXES /DRIVE=D: /COMPONENTS=program,dbserver "
              "/EXISTING=keep /NORESTART /RESTARTEXITCODE=3010 /LOG=\"C:\\a b.log\"");
    // The run without the wizard logs them as the parse left them.
    EXPECT_EQ(r.SwitchesText, DescribeSwitches(r));
}

TEST(CommandLine, HelpNamesEverySwitchAndExitCode) {
    const std::string help = HelpText();
    for (const char* item : {"/SILENT", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/DRIVE=X:",
                             "/COMPONENTS=program,dbserver", "/EXISTING=keep|abort", "/NORESTART",
                             "/RESTARTEXITCODE=N", "/LOG", "/?", "/HELP", "Zelvona telepítő.log",
                             "\r\n0 – ", "\r\n1 – ", "\r\n3 – ", "\r\n4 – ", "\r\n8 – "})
        EXPECT_NE(help.find(item), std::string::npos) << item;
}

// What each exit code means is said once, by the table: the help has one
// line per code, the one its table row gives, and a restart may be given any
// code but those of the endings that did not succeed, which the hint names.
TEST(CommandLine, TheHelpAndTheRestartCodeSayWhatTheExitCodeTableSays) {
    const std::string help = HelpText();
    const std::string heading = "\r\nKilépési kódok /SILENT és /VERYSILENT esetén:\r\n";
    const size_t codes = help.find(heading);
    ASSERT_NE(codes, std::string::npos) << help;
    std::string expected;
    std::set<int> said, refused;
    for (const ExitCodeRow& row : kExitCodes) {
        if (said.insert(row.Code).second) {
            EXPECT_FALSE(row.HelpLine.empty()) << "the help says nothing of " << row.Code;
            expected += std::to_string(row.Code) + " – " + std::string(row.HelpLine) + "\r\n";
        } else {
            EXPECT_TRUE(row.HelpLine.empty()) << "a second line for " << row.Code;
        }
        if (!row.Succeeded)
            refused.insert(row.Code);
        const CommandLine r =
            ParseCommandLine(Args({("/RESTARTEXITCODE=" + std::to_string(row.Code)).c_str()}));
        EXPECT_EQ(r.RestartExitCode.has_value(), !MeansFailure(row.Code)) << row.Code;
        EXPECT_EQ(r.Errors.empty(), !MeansFailure(row.Code)) << row.Code;
    }
    EXPECT_EQ(help.substr(codes + heading.size()), expected);

    // "..., az 1, 3 és 4 kivételével, ...": the codes a restart may not have.
    const std::string hint = ParseCommandLine(Args({"/RESTARTEXITCODE=x"})).Errors.at(0);
    const size_t from = hint.find(", az "), to = hint.find(" kivételével");
    ASSERT_LT(from, to) << hint;
    std::set<int> named;
    const std::string list = hint.substr(from, to - from);
    for (size_t i = 0; i < list.size();) {
        if (list[i] < '0' || list[i] > '9') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < list.size() && list[end] >= '0' && list[end] <= '9')
            ++end;
        named.insert(std::stoi(list.substr(i, end - i)));
        i = end;
    }
    EXPECT_EQ(named, refused) << hint;
}

} // namespace
