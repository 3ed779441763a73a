#include "CommandLine.h"

#include "Cp1250.h"
#include "StartupRules.h"
#include "UnattendedText.h"

#include <map>
#include <string_view>

namespace zelvona::unattended {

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

std::string CanonicalComponents(const ComponentList& list) {
    if (list.Program && list.DatabaseServer)
        return "program,dbserver";
    return list.Program ? "program" : "dbserver";
}

enum class ValueRule { None, Optional, Required };

struct SwitchSpec {
    std::string_view Name; // upper case, without the '/'
    ValueRule Value;
};

constexpr SwitchSpec kSwitches[] = {
    {"SILENT", ValueRule::None},
    {"VERYSILENT", ValueRule::None},
    {"SUPPRESSMSGBOXES", ValueRule::None},
    {"DRIVE", ValueRule::Required},
    {"COMPONENTS", ValueRule::Required},
    {"EXISTING", ValueRule::Required},
    {"NORESTART", ValueRule::None},
    {"LOG", ValueRule::Optional},
    {"?", ValueRule::None},
    {"HELP", ValueRule::None},
};

const SwitchSpec* FindSwitch(std::string_view upperName) {
    for (const SwitchSpec& known : kSwitches)
        if (known.Name == upperName)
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
    std::map<std::string, std::pair<std::string, std::string>> seen;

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
        std::string value = hasValue ? argument.substr(equals + 1) : std::string();

        const SwitchSpec* known = FindSwitch(name);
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
        if (name == "DRIVE") {
            const auto drive = ParseDrive(value);
            if (!drive) {
                result.Errors.push_back(Malformed(argument, kDriveHint));
                continue;
            }
            canonical = std::string(1, *drive) + ":";
        } else if (name == "COMPONENTS") {
            const auto list = ParseComponents(value);
            if (!list) {
                result.Errors.push_back(Malformed(argument, kComponentsHint));
                continue;
            }
            canonical = CanonicalComponents(*list);
        } else if (name == "EXISTING") {
            const auto answer = ParseExisting(value);
            if (!answer) {
                result.Errors.push_back(Malformed(argument, kExistingHint));
                continue;
            }
            canonical = *answer == ExistingAnswer::Keep ? "keep" : "abort";
        } else if (name == "LOG" && hasValue) {
            // The C runtime's splitting has taken the quotes off already;
            // a pair that still stands came through some other door.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.empty()) {
                result.Errors.push_back(Malformed(argument, kLogHint));
                continue;
            }
            canonical = value;
        }

        const std::string key = name == "HELP" ? "?" : name;
        const auto [it, first] = seen.try_emplace(key, canonical, argument);
        if (!first) {
            if (it->second.first != canonical)
                result.Errors.push_back(std::string(kSwitchTwiceText) + it->second.second + ", " +
                                        argument);
            continue;
        }

        if (name == "SILENT") {
            if (result.Level == UiLevel::Wizard)
                result.Level = UiLevel::Silent;
        } else if (name == "VERYSILENT") {
            // Both given: the quieter one wins.
            result.Level = UiLevel::VerySilent;
        } else if (name == "SUPPRESSMSGBOXES") {
            result.SuppressMessageBoxes = true;
        } else if (name == "DRIVE") {
            result.Drive = canonical[0];
        } else if (name == "COMPONENTS") {
            result.Components = ParseComponents(canonical);
        } else if (name == "EXISTING") {
            result.Existing = ParseExisting(canonical);
        } else if (name == "NORESTART") {
            result.NoRestart = true;
        } else if (name == "LOG") {
            result.Log = true;
            result.LogFile = canonical;
        } else {
            result.Help = true;
        }
    }
    return result;
}

bool WithoutWizard(const CommandLine& commandLine) {
    return !commandLine.Errors.empty() || commandLine.Unattended();
}

std::string DescribeSwitches(const CommandLine& c) {
    std::string out;
    const auto add = [&out](const std::string& text) {
        if (!out.empty())
            out += ' ';
        out += text;
    };
    if (c.Level == UiLevel::Silent)
        add("/SILENT");
    if (c.Level == UiLevel::VerySilent)
        add("/VERYSILENT");
    if (c.SuppressMessageBoxes)
        add("/SUPPRESSMSGBOXES");
    if (c.Drive)
        add(std::string("/DRIVE=") + *c.Drive + ":");
    if (c.Components)
        add("/COMPONENTS=" + CanonicalComponents(*c.Components));
    if (c.Existing)
        add(std::string("/EXISTING=") + (*c.Existing == ExistingAnswer::Keep ? "keep" : "abort"));
    if (c.NoRestart)
        add("/NORESTART");
    if (c.Log)
        add(c.LogFile.empty() ? std::string("/LOG") : "/LOG=\"" + c.LogFile + "\"");
    if (c.Help)
        add("/?");
    return out;
}

std::string JoinArguments(const std::vector<std::u16string>& arguments) {
    std::string out;
    for (const std::u16string& wide : arguments) {
        const std::string argument = Utf16ToUtf8(wide);
        if (!out.empty())
            out += ' ';
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos)
            out += '"' + argument + '"';
        else
            out += argument;
    }
    return out;
}

std::string HelpText() {
    return "Zelvona telepítő – parancssori kapcsolók\r\n"
           "\r\n"
           "ZelvonaTelepito.exe [Win7] [kapcsolók]\r\n"
           "\r\n"
           "/SILENT – varázsló nélkül: csak a folyamatjelző látszik, a végén az ablak bezárul.\r\n"
           "/VERYSILENT – ablak nélkül.\r\n"
           "/SUPPRESSMSGBOXES – a /SILENT vagy /VERYSILENT mellett: egy üzenetablak sem vár "
           "válaszra; a kérdésekre a kapcsolók felelnek, az üzenetek a naplóba kerülnek.\r\n"
           "/DRIVE=X: – a célmeghajtó (alapértelmezés: C:), helyi lemez vagy hálózati "
           "meghajtó.\r\n"
           "/COMPONENTS=program,dbserver – a telepítendő összetevők (alapértelmezés: amit a "
           "varázsló első oldala ajánl).\r\n"
           "/EXISTING=keep|abort – ha a célmappák már léteznek: keep folytatja (az adatbázis "
           "megmarad), abort leállítja a telepítést (üzenetablakok nélkül ez az "
           "alapértelmezés).\r\n"
           "/NORESTART – nem indítja újra a számítógépet; a szükséges újraindítást a kilépési "
           "kód jelzi.\r\n"
           "/LOG vagy /LOG=\"FÁJL\" – naplót ír; fájlnév nélkül a Temp mappába (" +
           std::string(kDefaultLogName) +
           ").\r\n"
           "/? vagy /HELP – ez a leírás.\r\n"
           "\r\n"
           "Kilépési kódok /SILENT és /VERYSILENT esetén:\r\n"
           "0 – a telepítés elkészült\r\n"
           "1 – hibás parancssor, vagy a telepítő nem tudott elindulni\r\n"
           "3 – a telepítés nem sikerült\r\n"
           "4 – a célmappák már léteznek, és a válasz: abort (vagy Nem)\r\n"
           "8 – a telepítés elkészült, de a számítógépet újra kell indítani\r\n";
}

std::string ErrorMessage(const CommandLine& commandLine) {
    std::string text(kCommandLineFaultHeader);
    for (const std::string& error : commandLine.Errors)
        text += "\r\n" + error;
    text += "\r\n" + std::string(kHelpHint);
    return text;
}

} // namespace zelvona::unattended
