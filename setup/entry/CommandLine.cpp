#include "CommandLine.h"

#include "Cp1250.h"
#include "EntryText.h"
#include "frontend/StartupRules.h"
#include "unattended/ExitCodes.h"
#include "unattended/UnattendedText.h"

#include <map>
#include <span>
#include <string_view>

namespace zelvona {

using unattended::ComponentList;
using unattended::ExistingAnswer;
using unattended::UiLevel;

namespace {

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<char> ParseDrive(std::string_view value) {
    // "D:" or, as people often write it, "D:\".
    if (value.size() != 2 && !(value.size() == 3 && value[2] == '\\'))
        return std::nullopt;
    char letter = value[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || value[1] != ':')
        return std::nullopt;
    return letter;
}

std::optional<ComponentList> ParseComponents(std::string_view value) {
    ComponentList list;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        const std::string item = AsciiLower(TrimBlanks(value.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (item == "program")
            list.Program = true;
        else if (item == "dbserver")
            list.DatabaseServer = true;
        else
            return std::nullopt; // an empty item too: "program,," is a typing slip
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return list;
}

std::optional<ExistingAnswer> ParseExisting(std::string_view value) {
    const std::string word = AsciiLower(value);
    if (word == "keep")
        return ExistingAnswer::Keep;
    if (word == "abort")
        return ExistingAnswer::Abort;
    return std::nullopt;
}

// Decimal digits only, as deployment tools write an exit code, up to the
// largest a batch file's signed %ERRORLEVEL% shows as it is. A code that
// already means a failure or a stop (1, 3 and 4) is refused: a restart given
// one would read as one.
std::optional<int> ParseRestartExitCode(std::string_view value) {
    if (value.empty())
        return std::nullopt;
    long long code = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        code = code * 10 + (c - '0');
        if (code > 2147483647)
            return std::nullopt;
    }
    if (unattended::MeansFailure(static_cast<int>(code)))
        return std::nullopt;
    return static_cast<int>(code);
}

std::string CanonicalComponents(const ComponentList& list) {
    if (list.Program && list.DatabaseServer)
        return "program,dbserver";
    return list.Program ? "program" : "dbserver";
}

std::string_view CanonicalExisting(ExistingAnswer answer) {
    return answer == ExistingAnswer::Keep ? "keep" : "abort";
}

enum class ValueRule { None, Optional, Required };

using Canonical = std::optional<std::string>;

std::string Flag(bool given, std::string_view spelling) {
    return given ? std::string(spelling) : std::string();
}

// One switch: how it is named and takes its value, what it does to the
// command line, how the log spells it and what the help says of it. Its
// texts are the row's own (EntryText.h holds the rest). The rows' order is
// the log's and the help's.
struct Switch {
    std::string_view Name{};  // upper case, without the '/'
    std::string_view Alias{}; // a second name of the same switch, or empty
    ValueRule Value = ValueRule::None;
    // The value as given, in its one canonical spelling; nullopt when
    // malformed, and Hint says what is wanted. Null: the switch has no value.
    Canonical (*Parse)(std::string value) = nullptr;
    std::string_view Hint{};
    // The switch's effect, from the canonical value ("" without one).
    void (*Apply)(CommandLine& commandLine, const std::string& canonical) = nullptr;
    // The switch as understood, for the log; empty when not in effect.
    std::string (*Described)(const CommandLine& commandLine) = nullptr;
    std::string Help{};
};

std::span<const Switch> Switches() {
    static const Switch rows[] = {
        {.Name = "SILENT",
         .Apply =
             [](CommandLine& c, const std::string&) {
                 if (c.Level == UiLevel::Wizard)
                     c.Level = UiLevel::Silent;
             },
         .Described =
             [](const CommandLine& c) { return Flag(c.Level == UiLevel::Silent, "/SILENT"); },
         .Help = "/SILENT – varázsló nélkül: csak a folyamatjelző látszik, a végén az ablak "
                 "bezárul."},
        {.Name = "VERYSILENT",
         // Both given: the quieter one wins.
         .Apply = [](CommandLine& c, const std::string&) { c.Level = UiLevel::VerySilent; },
         .Described =
             [](const CommandLine& c) {
                 return Flag(c.Level == UiLevel::VerySilent, "/VERYSILENT");
             },
         .Help = "/VERYSILENT – ablak nélkül."},
        {.Name = "SUPPRESSMSGBOXES",
         .Apply = [](CommandLine& c, const std::string&) { c.SuppressMessageBoxes = true; },
         .Described =
             [](const CommandLine& c) { return Flag(c.SuppressMessageBoxes, "/SUPPRESSMSGBOXES"); },
         .Help = "/SUPPRESSMSGBOXES – a /SILENT vagy /VERYSILENT mellett: egy üzenetablak sem vár "
                 "válaszra; a kérdésekre a kapcsolók felelnek, az üzenetek a naplóba kerülnek."},
        {.Name = "DRIVE",
         .Value = ValueRule::Required,
         .Parse = [](std::string value) -> Canonical {
             const auto drive = ParseDrive(value);
             return drive ? Canonical(std::string(1, *drive) + ":") : std::nullopt;
         },
         .Hint = "meghajtóbetű és kettőspont kell, például /DRIVE=D:",
         .Apply = [](CommandLine& c, const std::string& canonical) { c.Drive = canonical[0]; },
         .Described =
             [](const CommandLine& c) {
                 return c.Drive ? std::string("/DRIVE=") + *c.Drive + ":" : std::string();
             },
         .Help = "/DRIVE=X: – a célmeghajtó (alapértelmezés: C:), helyi lemez vagy hálózati "
                 "meghajtó."},
        {.Name = "COMPONENTS",
         .Value = ValueRule::Required,
         .Parse = [](std::string value) -> Canonical {
             const auto list = ParseComponents(value);
             return list ? Canonical(CanonicalComponents(*list)) : std::nullopt;
         },
         .Hint = "a program és a dbserver szó kell, vesszővel elválasztva, például "
                 "/COMPONENTS=program,dbserver",
         .Apply = [](CommandLine& c,
                     const std::string& canonical) { c.Components = ParseComponents(canonical); },
         .Described =
             [](const CommandLine& c) {
                 return c.Components ? "/COMPONENTS=" + CanonicalComponents(*c.Components)
                                     : std::string();
             },
         .Help = "/COMPONENTS=program,dbserver – a telepítendő összetevők (alapértelmezés: amit a "
                 "varázsló első oldala ajánl)."},
        {.Name = "EXISTING",
         .Value = ValueRule::Required,
         .Parse = [](std::string value) -> Canonical {
             const auto answer = ParseExisting(value);
             return answer ? Canonical(CanonicalExisting(*answer)) : std::nullopt;
         },
         .Hint = "keep vagy abort kell, például /EXISTING=keep",
         .Apply = [](CommandLine& c,
                     const std::string& canonical) { c.Existing = ParseExisting(canonical); },
         .Described =
             [](const CommandLine& c) {
                 return c.Existing ? "/EXISTING=" + std::string(CanonicalExisting(*c.Existing))
                                   : std::string();
             },
         .Help = "/EXISTING=keep|abort – ha a célmappák már léteznek: keep folytatja (az "
                 "adatbázis megmarad), abort leállítja a telepítést (üzenetablakok nélkül ez az "
                 "alapértelmezés)."},
        {.Name = "NORESTART",
         .Apply = [](CommandLine& c, const std::string&) { c.NoRestart = true; },
         .Described = [](const CommandLine& c) { return Flag(c.NoRestart, "/NORESTART"); },
         .Help = "/NORESTART – nem indítja újra a számítógépet; a szükséges újraindítást a "
                 "kilépési kód jelzi."},
        {.Name = "RESTARTEXITCODE",
         .Value = ValueRule::Required,
         .Parse = [](std::string value) -> Canonical {
             const auto code = ParseRestartExitCode(value);
             return code ? Canonical(std::to_string(*code)) : std::nullopt;
         },
         .Hint = "egész szám kell 0 és 2147483647 között, az 1, 3 és 4 kivételével, például "
                 "/RESTARTEXITCODE=3010",
         .Apply =
             [](CommandLine& c, const std::string& canonical) {
                 c.RestartExitCode = ParseRestartExitCode(canonical);
             },
         .Described =
             [](const CommandLine& c) {
                 return c.RestartExitCode ? "/RESTARTEXITCODE=" + std::to_string(*c.RestartExitCode)
                                          : std::string();
             },
         .Help = "/RESTARTEXITCODE=N – ezzel a kilépési kóddal ér véget a telepítés, ha a "
                 "számítógépet újra kell indítani (alapértelmezés: 8; a telepítőeszközök többsége "
                 "a 3010-et várja)."},
        {.Name = "LOG",
         .Value = ValueRule::Optional,
         .Parse = [](std::string value) -> Canonical {
             // CommandLineToArgvW's splitting has taken the quotes off already;
             // a pair that still stands came through some other door.
             if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                 value = value.substr(1, value.size() - 2);
             return value.empty() ? std::nullopt : Canonical(value);
         },
         .Hint = "fájlnév kell, például /LOG=\"C:\\Naplók\\zelvona.log\"",
         .Apply =
             [](CommandLine& c, const std::string& canonical) {
                 c.Log = true;
                 c.LogFile = canonical;
             },
         .Described =
             [](const CommandLine& c) {
                 if (!c.Log)
                     return std::string();
                 return c.LogFile.empty() ? std::string("/LOG") : "/LOG=\"" + c.LogFile + "\"";
             },
         .Help = "/LOG vagy /LOG=\"FÁJL\" – naplót ír; fájlnév nélkül a Temp mappába (" +
                 std::string(unattended::kDefaultLogName) + ")."},
        {.Name = "?",
         .Alias = "HELP",
         .Apply = [](CommandLine& c, const std::string&) { c.Help = true; },
         .Described = [](const CommandLine& c) { return Flag(c.Help, "/?"); },
         .Help = "/? vagy /HELP – ez a leírás."},
    };
    return rows;
}

const Switch* FindSwitch(std::string_view upperName) {
    for (const Switch& known : Switches())
        if (known.Name == upperName || (!known.Alias.empty() && known.Alias == upperName))
            return &known;
    return nullptr;
}

std::string Malformed(const std::string& argument, std::string_view hint) {
    return std::string(kMalformedSwitchText) + argument + " (" + std::string(hint) + ")";
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments) {
    CommandLine result;
    // Canonical value of each switch seen, with the argument that gave it,
    // so that a repetition can be told from a contradiction.
    std::map<const Switch*, std::pair<std::string, std::string>> seen;

    for (const std::u16string& wide : arguments) {
        const std::string argument = Utf16ToUtf8(wide);
        if (argument.empty() || argument.front() != '/') {
            if (!result.FirstArgument) {
                result.FirstArgument = argument;
                result.BuildMode = IsBuildModeArgument(wide);
            }
            continue;
        }

        const size_t equals = argument.find('=');
        const std::string name = AsciiUpper(
            argument.substr(1, equals == std::string::npos ? std::string::npos : equals - 1));
        const bool hasValue = equals != std::string::npos;

        const Switch* known = FindSwitch(name);
        if (!known) {
            result.Errors.push_back(std::string(kUnknownSwitchText) + argument);
            continue;
        }
        if (known->Value == ValueRule::None && hasValue) {
            result.Errors.push_back(Malformed(argument, kFlagHasNoValue));
            continue;
        }

        // The value in one canonical spelling; empty for a switch without one.
        std::string canonical;
        if (known->Value == ValueRule::Required || hasValue) {
            const Canonical parsed =
                known->Parse(hasValue ? argument.substr(equals + 1) : std::string());
            if (!parsed) {
                result.Errors.push_back(Malformed(argument, known->Hint));
                continue;
            }
            canonical = *parsed;
        }

        const auto [it, first] = seen.try_emplace(known, canonical, argument);
        if (!first) {
            if (it->second.first != canonical)
                result.Errors.push_back(std::string(kSwitchTwiceText) + it->second.second + ", " +
                                        argument);
            continue;
        }
        known->Apply(result, canonical);
    }
    result.SwitchesText = DescribeSwitches(result);
    return result;
}

Road ChooseRoad(const CommandLine& commandLine) {
    // A fault ends with its report, whatever else the command line asks.
    if (!commandLine.Errors.empty())
        return Road::Faults;
    if (commandLine.Help)
        return Road::Help;
    if (commandLine.BuildMode)
        return commandLine.Unattended() ? Road::LoggedBuild : Road::Build;
    switch (commandLine.Level) {
    case UiLevel::Silent:
        return Road::Silent;
    case UiLevel::VerySilent:
        return Road::VerySilent;
    case UiLevel::Wizard:
        break;
    }
    return Road::Wizard;
}

bool TakesTurn(Road road) {
    return road == Road::Wizard || road == Road::Silent || road == Road::VerySilent;
}

std::string DescribeSwitches(const CommandLine& commandLine) {
    std::string out;
    for (const Switch& row : Switches()) {
        const std::string text = row.Described(commandLine);
        if (text.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += text;
    }
    return out;
}

std::string HelpText() {
    std::string text =
        std::string(kHelpHeading) + "\r\n\r\n" + std::string(kHelpUsage) + "\r\n\r\n";
    for (const Switch& row : Switches())
        text += row.Help + "\r\n";
    return text + "\r\n" + std::string(kHelpExitCodesHeading) + "\r\n" +
           unattended::ExitCodesHelp();
}

} // namespace zelvona
