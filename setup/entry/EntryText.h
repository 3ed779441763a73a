// Fixed texts of the entry: the command line's faults and hints, and the
// answer to a second setup. Hungarian, as the rest of the program; UTF-8.
#pragma once

#include <string_view>

namespace zelvona {

// Command-line faults; each is completed with the switch as given.
inline constexpr std::string_view kUnknownSwitchText = "Ismeretlen kapcsoló: ";
inline constexpr std::string_view kMalformedSwitchText = "Hibás kapcsoló: ";
inline constexpr std::string_view kSwitchTwiceText = "Eltérő értékkel kétszer megadott kapcsoló: ";

// Hints that follow a malformed value.
inline constexpr std::string_view kFlagHasNoValue = "ennek a kapcsolónak nincs értéke";
inline constexpr std::string_view kDriveHint = "meghajtóbetű és kettőspont kell, például /DRIVE=D:";
inline constexpr std::string_view kComponentsHint =
    "a program és a dbserver szó kell, vesszővel elválasztva, például /COMPONENTS=program,dbserver";
inline constexpr std::string_view kExistingHint = "keep vagy abort kell, például /EXISTING=keep";
inline constexpr std::string_view kRestartExitCodeHint =
    "egész szám kell 0 és 2147483647 között, az 1, 3 és 4 kivételével, például "
    "/RESTARTEXITCODE=3010";
inline constexpr std::string_view kLogHint =
    "fájlnév kell, például /LOG=\"C:\\Naplók\\zelvona.log\"";

// The help of /? and /HELP: its heading and the program's usage above the
// switches' lines, and the heading of the exit codes' lines below them.
inline constexpr std::string_view kHelpHeading = "Zelvona telepítő – parancssori kapcsolók";
inline constexpr std::string_view kHelpUsage = "ZelvonaTelepito.exe [Win7] [kapcsolók]";
inline constexpr std::string_view kHelpExitCodesHeading =
    "Kilépési kódok /SILENT és /VERYSILENT esetén:";

} // namespace zelvona
