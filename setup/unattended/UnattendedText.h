// Fixed texts of the run without the wizard: its report of a faulty command
// line, the log's name and its fault. Hungarian, as the rest of the program;
// UTF-8 throughout.
#pragma once

#include <string_view>

namespace zelvona::unattended {

// What the log's first line says the run is, after the program's title.
inline constexpr std::string_view kUnattendedInstallTitle = "telepítés varázsló nélkül";
inline constexpr std::string_view kUnattendedBuildTitle = "telepítő csomag készítése";

// Another setup holds the turn: every road says so in a box too.
inline constexpr std::string_view kSetupAlreadyRunningText =
    "A Zelvona telepítő már fut. Várja meg, amíg befejeződik, és csak azután indítsa el újra.";

// Name of the log in the temporary folder when /LOG names no file.
inline constexpr std::string_view kDefaultLogName = "Zelvona telepítő.log";

// A faulty command line, and the drive it names when that is no usable drive.
inline constexpr std::string_view kCommandLineFaultHeader =
    "Hibás parancssor, a telepítés nem indult el.";
inline constexpr std::string_view kHelpHint = "A kapcsolók leírását a /? kapcsoló mutatja meg.";
inline constexpr std::string_view kDriveUnusableText =
    "A célmeghajtó nem létezik, vagy nem helyi lemez és nem hálózati meghajtó: ";

// The log's closing line, before the exit code and what it means (ExitCodes.h).
inline constexpr std::string_view kClosingLineText = "Eredmény: kilépési kód ";

// The log could not be written; said once, the install goes on.
inline constexpr std::string_view kLogNotWritableText = "A naplófájl nem írható: ";

} // namespace zelvona::unattended
