// Start-up rules that need no window: the OS name shown at the bottom left
// and what the machine told at start-up, the build-mode trigger and the text
// rule of the standard error box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvona {

// The fields of the system's version record that the label uses.
struct OsVersion {
    uint32_t PlatformId = 0; // 0 Win32s, 1 Windows 95/98/Me, 2 NT family
    uint32_t Major = 0;
    uint32_t Minor = 0;
};

// Windows product name for a reported version; empty when not known.
// Windows 8.1 and 10 without a compatibility manifest both report 6.2, hence "10".
std::string OsName(const OsVersion& version);

// "Windows " + name + " " + service-pack text, the latter taken up to its
// first zero byte and at most 128 bytes (the record's field). Bytes pass
// through unchanged: the service-pack text is in the system's ANSI code page.
std::string OsLabel(const OsVersion& version, std::string_view servicePackField);

// What the machine told the setup at start-up that the front ends show and
// preset, for both of them (the install's plan takes its own facts,
// install::SystemFacts).
struct MachineAtStartup {
    OsVersion Version;
    // The OS label ("Windows 7 Service Pack 1", "Windows 10 " without a
    // service pack), UTF-8: the window's bottom line and the log's.
    std::string OsLabel;
    // The database server is installed already: presets the components.
    bool FirebirdPresent = false;
};

// The machine's facts from what it reported, the label worked out here once
// for both front ends. `servicePackField` is the version record's ANSI field
// as it lies in the record; the program's ANSI code page is Windows-1250
// (Cp1250.h).
MachineAtStartup MachineAtStartupFrom(const OsVersion& version, std::string_view servicePackField,
                                      bool firebirdPresent);

// The build mode's trigger: the first argument that is not a switch,
// lower-cased by the Windows-1250 rule, equals "létrehoz". A text that code
// page cannot hold is never the trigger.
bool IsBuildModeArgument(std::u16string_view argument);

// The standard error box's text: a full stop is added when the last character
// has a code above that of the full stop: a text ending in a letter or a digit
// gets one, one ending in ".", "!", "\"", ")" or a blank does not.
std::u16string ErrorBoxText(std::u16string_view message);

} // namespace zelvona
