// Fixed texts of the entry: the command line's faults, and the help's own
// lines around the switches'. Hungarian, as the rest of the program; UTF-8.
//
// A switch's texts (its line of the help, the hint after a malformed value)
// are in its row in CommandLine.cpp, and an exit code's in its row in
// unattended/ExitCodes.h: a new switch or code is one row. Every other fixed
// text of the entry is here.
#pragma once

#include <string_view>

namespace zelvona {

// Command-line faults; each is completed with the switch as given.
inline constexpr std::string_view kUnknownSwitchText = "Ismeretlen kapcsoló: ";
inline constexpr std::string_view kMalformedSwitchText = "Hibás kapcsoló: ";
inline constexpr std::string_view kSwitchTwiceText = "Eltérő értékkel kétszer megadott kapcsoló: ";

// The hint after a value given to a switch that takes none.
inline constexpr std::string_view kFlagHasNoValue = "ennek a kapcsolónak nincs értéke";

// The help of /? and /HELP: its heading and the program's usage above the
// switches' lines, and the heading of the exit codes' lines below them.
inline constexpr std::string_view kHelpHeading = "Zelvona telepítő – parancssori kapcsolók";
inline constexpr std::string_view kHelpUsage = "ZelvonaTelepito.exe [Win7] [kapcsolók]";
inline constexpr std::string_view kHelpExitCodesHeading =
    "Kilépési kódok /SILENT és /VERYSILENT esetén:";

} // namespace zelvona
