/*
 * Works out the system's label, the build-mode test and the error box's text from plain values.
 * The label is put together in the ANSI code page and turned into UTF-8 once, in
 * MachineAtStartupFrom.
 */
#include "StartupRules.h"

#include "Cp1250.h"
#include "FrontendText.h"

#include <cstring>

namespace zelvona {

std::string OsName(const OsVersion& v) {
    if (v.PlatformId == 0)
        return "3." + std::to_string(v.Major);
    struct Row {
        uint32_t platform, major, minor;
        const char* name;
    };
    static constexpr Row kRows[] = {
        {1, 4, 0, "95"},   {1, 4, 10, "98"},          {1, 4, 90, "Me"},
        {2, 4, 0, "NT"},   {2, 5, 0, "2000"},         {2, 5, 1, "XP"},
        {2, 5, 2, "Server 2003"}, {2, 6, 0, "Vista / Server 2008"},
        {2, 6, 1, "7"},    {2, 6, 2, "10"},           {2, 6, 3, "8.1"},
    };
    // All three numbers must match: NT 6.1 gives "7", while 6.4 has no row and gives an empty
    // name.
    for (const Row& row : kRows)
        if (row.platform == v.PlatformId && row.major == v.Major && row.minor == v.Minor)
            return row.name;
    if (v.PlatformId == 2 && v.Major == 10)
        return "10";
    return {};
}

std::string OsLabel(const OsVersion& version, std::string_view servicePackField) {
    // The field may fill all its bytes without a closing zero, so the length is limited first and
    // the zero looked for after.
    std::string_view sp = servicePackField.substr(0, 128);
    if (const size_t zero = sp.find('\0'); zero != std::string_view::npos)
        sp = sp.substr(0, zero);
    return std::string(kWindowsLabelText) + OsName(version) + " " + std::string(sp);
}

MachineAtStartup MachineAtStartupFrom(const OsVersion& version, std::string_view servicePackField,
                                      bool firebirdPresent) {
    MachineAtStartup facts;
    facts.Version = version;
    facts.OsLabel = Cp1250ToUtf8(OsLabel(version, servicePackField));
    facts.FirebirdPresent = firebirdPresent;
    return facts;
}

bool IsBuildModeArgument(std::u16string_view argument) {
    // Converted once. Only the argument is lower-cased, so the build word itself must be in lower
    // case and fit the code page.
    static const std::string kTrigger = *Utf8ToCp1250(kBuildWord);
    const auto bytes = Utf16ToCp1250(argument);
    return bytes && Cp1250LowerCase(*bytes) == kTrigger;
}

std::u16string ErrorBoxText(std::u16string_view message) {
    std::u16string text(message);
    // Compared by code: "a" (97) lies above the full stop (46), "!" (33) does not.
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    return text;
}

} // namespace zelvona
