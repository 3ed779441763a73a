// Fixed texts of the run without the wizard: its report of a faulty command
// line, the log's name and its fault, and the lines of its log. Hungarian, as
// the rest of the program; UTF-8 throughout.
//
// The lines that the run (UnattendedRun) and its front end (UnattendedUi)
// write to the log are made of the texts here, with the run's own values and
// punctuation between them; what an exit code means is in its row of
// ExitCodes.h. The texts of the install run itself (its
// boxes, status lines and notes, which the log repeats) are the engine's, in
// install/InstallText.h.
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

// The log's opening lines after the first: the command line as received and
// the switches as understood ("(nincs)" for none: no switch, no component).
inline constexpr std::string_view kCommandLineLogText = "Parancssor: ";
inline constexpr std::string_view kSwitchesLogText = "Kapcsolók: ";
inline constexpr std::string_view kNoneText = "(nincs)";

// The log's closing line, before the exit code and what it means (ExitCodes.h).
inline constexpr std::string_view kClosingLineText = "Eredmény: kilépési kód ";

// The log could not be written; said once, the install goes on.
inline constexpr std::string_view kLogNotWritableText = "A naplófájl nem írható: ";

// "Hiba: <what was raised>"; "Ismeretlen hiba" when it says nothing.
inline constexpr std::string_view kErrorLogText = "Hiba: ";
inline constexpr std::string_view kUnknownErrorText = "Ismeretlen hiba";

// What the run starts from: "Windows: <label> (fő verziószám <n>)", the
// drive, the components and where they came from, the folder layout.
inline constexpr std::string_view kWindowsLogText = "Windows: ";
inline constexpr std::string_view kMajorVersionText = " (fő verziószám ";
inline constexpr std::string_view kTargetDriveLogText = "Célmeghajtó: ";
inline constexpr std::string_view kComponentsLogText = "Összetevők: ";
inline constexpr std::string_view kComponentsBySwitchText = " (/COMPONENTS)";
inline constexpr std::string_view kComponentsByFirstPageText = " (a varázsló első oldala szerint)";
inline constexpr std::string_view kLayoutLogText = "Mappaelrendezés: ";
inline constexpr std::string_view kLayoutProgramFilesText =
    "a – Program Files és a közös alkalmazásadat-mappa";
inline constexpr std::string_view kLayoutByArgumentText =
    "b – Program Files és a közös alkalmazásadat-mappa (Win7 argumentum)";
// "...: <the product's name>"
inline constexpr std::string_view kLayoutDriveRootText = "c – a célmeghajtó gyökerében: ";

// The package build: the package, then "... (<n> bájt)" once written.
inline constexpr std::string_view kPackageLogText = "Csomag: ";
inline constexpr std::string_view kPackageBuiltLogText = "Csomag elkészült: ";
inline constexpr std::string_view kBytesText = " bájt";

// The run's events (UnattendedUi), in the order it produces them.
inline constexpr std::string_view kHeadlineLogText = "Címsor: ";
inline constexpr std::string_view kStatusLogText = "Állapotsor: ";
inline constexpr std::string_view kStatusClearedLogText = "Állapotsor törölve";
// "...<position>/<maximum>", "...<position>", "...<maximum>"
inline constexpr std::string_view kBarSteppedLogText = "Folyamatjelző lép: ";
inline constexpr std::string_view kBarSetLogText = "Folyamatjelző beállítva: ";
inline constexpr std::string_view kBarRangeLogText = "Folyamatjelző tartománya: 0..";
// "Üzenetablak (<the box's caption>): <text>", then the answer; with boxes
// suppressed "Üzenet (<caption>, üzenetablak nélkül): <text>".
inline constexpr std::string_view kMessageBoxLogText = "Üzenetablak (";
inline constexpr std::string_view kMessageLogText = "Üzenet (";
inline constexpr std::string_view kWithoutBoxText = ", üzenetablak nélkül";
inline constexpr std::string_view kAnswerOkLogText = "Válasz: OK";
// "Kérdés (Megerősítés): <question>", then "Válasz: Igen|Nem (<who answered>)".
inline constexpr std::string_view kQuestionLogText = "Kérdés (Megerősítés): ";
inline constexpr std::string_view kAnswerLogText = "Válasz: ";
inline constexpr std::string_view kYesText = "Igen";
inline constexpr std::string_view kNoText = "Nem";
inline constexpr std::string_view kAnsweredInBoxText = "üzenetablakban";
inline constexpr std::string_view kAnsweredBeforeText = "a telepítés előtt megválaszolva";
// "Lépés kezdete: <step>", "Lépés vége: <step> – sikerült|nem sikerült"
inline constexpr std::string_view kStepStartedLogText = "Lépés kezdete: ";
inline constexpr std::string_view kStepEndedLogText = "Lépés vége: ";
inline constexpr std::string_view kStepSucceededText = " – sikerült";
inline constexpr std::string_view kStepFailedText = " – nem sikerült";
inline constexpr std::string_view kStepDatabaseServerText = "adatbáziskezelő telepítése";
inline constexpr std::string_view kStepProgramFilesText = "program mappák és fájlok";
inline constexpr std::string_view kStepShortcutsText = "parancsikonok és eltávolítási bejegyzés";
inline constexpr std::string_view kPackageSoundLogText = "A telepítő csomag ép";
inline constexpr std::string_view kPackageDamagedLogText = "A telepítő csomag hibás: ";
// "...<path> (<n> bájt)", "...<path>", "...<path>", "...<path>: <reason>"
inline constexpr std::string_view kFileExtractedLogText = "Fájl kibontva: ";
inline constexpr std::string_view kDatabaseKeptLogText = "Meglévő adatbázis megtartva: ";
inline constexpr std::string_view kFileNotInPackageLogText = "A fájl nincs a csomagban: ";
inline constexpr std::string_view kFileNotExtractedLogText = "Fájl kibontása nem sikerült: ";

} // namespace zelvona::unattended
