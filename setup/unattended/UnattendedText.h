// Fixed texts of the run without the wizard: its report of a faulty command
// line, the log's name and its fault, and the lines of its log. Hungarian, as
// the rest of the program; UTF-8 throughout.
//
// Every line this folder writes to the log (the run, its front end
// UnattendedUi, the logging machine LoggingInstallSystem) is made of the
// texts here, with the run's own values and punctuation between them; what
// an exit code means is in its row of ExitCodes.h. The texts of the install run itself (its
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

// What the run changes on the machine (LoggingInstallSystem): a line when a
// change is asked for, when it is done or refused, and when one raises
// ("<the change> – hiba: <what was raised>").
inline constexpr std::string_view kRaisedText = " – hiba: ";
inline constexpr std::string_view kRaisedUnknownText = " – ismeretlen hiba";
// The program's keys as the log names them: they lie in the 32-bit view, in
// every build.
inline constexpr std::string_view kMachineRootText = "HKLM (32 bites nézet)\\";
inline constexpr std::string_view kFolderLogText = "Mappa: ";
inline constexpr std::string_view kFolderNotMadeText = "Mappa létrehozása nem sikerült: ";
inline constexpr std::string_view kFolderExistedText = "Mappa már létezett: ";
// "Mappa létrehozva[ (csak a rendszergazdák módosíthatják)]: <path>"
inline constexpr std::string_view kFolderMadeText = "Mappa létrehozva";
inline constexpr std::string_view kAdministratorsOnlyText =
    " (csak a rendszergazdák módosíthatják)";
inline constexpr std::string_view kNoAccessListsText =
    "Figyelem: a meghajtó nem tárol hozzáférési listát (FAT, exFAT), így a mappát és a benne "
    "lévő programot bármely felhasználó módosíthatja: ";
// The server installer's copy in a folder of the administrators' own.
inline constexpr std::string_view kCopyLogText = "Program másolása: ";
inline constexpr std::string_view kNotCopiedText = "A program nem másolható át: ";
inline constexpr std::string_view kCopiedText =
    "Program átmásolva egy csak a rendszergazdák által módosítható mappába: ";
inline constexpr std::string_view kCopyFolderRemovedText = "Ideiglenes mappa törölve: ";
inline constexpr std::string_view kCopyFolderKeptText =
    "Ideiglenes mappa nem törölhető (újraindításkor törlődik): ";
// "Program indítása (látható|rejtett[, megvárva]): <command line>[ (munkamappa: <folder>)]";
// the installed program: "Program indítása (nem várja meg): ...".
inline constexpr std::string_view kProgramRunLogText = "Program indítása (";
inline constexpr std::string_view kVisibleText = "látható";
inline constexpr std::string_view kHiddenText = "rejtett";
inline constexpr std::string_view kWaitedText = ", megvárva";
inline constexpr std::string_view kWorkingFolderText = " (munkamappa: ";
inline constexpr std::string_view kProgramStartLogText = "Program indítása (nem várja meg): ";
inline constexpr std::string_view kProgramLogText = "Program: ";
// "...<code> (<command line>)"
inline constexpr std::string_view kProgramEndedText = "A program véget ért, kilépési kódja: ";
// "...<how>): <command line>"
inline constexpr std::string_view kProgramStartedText = "A program elindult (";
// The grants and the access lists of held folders.
inline constexpr std::string_view kAccessLogText = "Hozzáférés: ";
// "...<group>, teljes hozzáférés, a benne később létrehozottak is öröklik: <path>"
inline constexpr std::string_view kGrantedText = "Hozzáférés megadva a tartott mappán keresztül: ";
inline constexpr std::string_view kGrantedWhatText =
    ", teljes hozzáférés, a benne később létrehozottak is öröklik: ";
inline constexpr std::string_view kAccessListLogText = "Hozzáférési lista: ";
inline constexpr std::string_view kAccessListUnreadableText = "A hozzáférési lista nem olvasható: ";
// "...<who>): <path>"
inline constexpr std::string_view kOthersMayChangeText =
    "A mappa hozzáférési listája mások számára is megengedi a módosítást (";
inline constexpr std::string_view kProtectedListLogText = "Védett hozzáférési lista: ";
inline constexpr std::string_view kProtectedText =
    "A mappa a rendszergazdák védett hozzáférési listáját kapta (csak a rendszergazdák "
    "módosíthatják): ";
inline constexpr std::string_view kNotProtectedText =
    "A mappa nem kaphatja meg a rendszergazdák védett hozzáférési listáját: ";
// The registry.
inline constexpr std::string_view kKeyLogText = "Registry kulcs: ";
inline constexpr std::string_view kKeyMadeText = "Registry kulcs létrehozva: ";
inline constexpr std::string_view kKeyNotMadeText = "Registry kulcs nem hozható létre: ";
inline constexpr std::string_view kValueLogText = "Registry érték: ";
inline constexpr std::string_view kValueWrittenText = "Registry érték írva: ";
inline constexpr std::string_view kValueNotWrittenText = "Registry érték nem írható: ";
inline constexpr std::string_view kUninstallEntryLogText = "Eltávolítási bejegyzés: ";
inline constexpr std::string_view kUninstallKeyNotMadeText =
    "Eltávolítási bejegyzés kulcsa nem nyitható meg és nem hozható létre: ";
// A value of a type the run does not write itself, when it is put back:
// "(REG_BINARY, 3 bájt)", "(típus 99, 0 bájt)".
inline constexpr std::string_view kRegistryTypeNumberText = "típus ";
inline constexpr std::string_view kRegistryBytesText = " bájt)";
// The shortcuts, by where they lie: "Asztal\<name>.lnk", "Start menü\Zelvona\<name>.lnk".
inline constexpr std::string_view kShortcutLogText = "Parancsikon: ";
inline constexpr std::string_view kShortcutNotSavedText = "Parancsikon nem menthető: ";
inline constexpr std::string_view kDesktopText = "Asztal\\";
inline constexpr std::string_view kStartMenuText = "Start menü\\";
// The restart the run asks Windows for.
inline constexpr std::string_view kRestartRequestText = "A Windows újraindításának kérése";
inline constexpr std::string_view kRestartLogText = "Újraindítás";
inline constexpr std::string_view kRestartAcceptedText = "A Windows elfogadta az újraindítást";
inline constexpr std::string_view kRestartRefusedText = "A Windows nem indul újra: ";

} // namespace zelvona::unattended
