// Fixed texts and file names of an install run; the product's own names and
// registry places are in ProductInfo.h and ProductFiles.h.
//
// Every fixed text the install run produces is here: its status lines, its
// headline, its boxes and questions, what its plan and its undo write to the
// log, and the reasons its port's adapter gives. They are the product's own
// Hungarian texts, kept here so that the sequence, both front ends and the
// tests use one copy. UTF-8 throughout; the Windows layer converts at its
// edge. (Each front end's own texts are in its folder's text header.)
#pragma once

#include "ProductFiles.h"
#include "ProductInfo.h"

#include <string_view>

namespace zelvona::install {

// Files
inline constexpr std::string_view kDatabaseInstallerName = "Firebird.exe";
inline constexpr std::string_view kDatabaseNameMark = ".fdb";

// Status line
inline constexpr std::string_view kStatusDatabaseServer = "Adatbáziskezelő telepítése folyamatban.";
inline constexpr std::string_view kStatusFolders = "Mappák létrehozása folyamatban";
inline constexpr std::string_view kStatusFiles = "Fájlok másolása folyamatban";
inline constexpr std::string_view kStatusShortcuts = "Parancsikon létrehozása folyamatban";

// Headline once everything ran
inline constexpr std::string_view kHeadlineDone = "A telepítés elkészült.";

// Message boxes
inline constexpr std::string_view kPackageMissingText = "Nem található a telepítő csomag: ";
inline constexpr std::string_view kInstallFailedText = "A telepítés nem sikerült.";
inline constexpr std::string_view kInstallSucceededText = "A telepítés sikeresen befejeződött.";
inline constexpr std::string_view kRestartNeededText =
    "A program helyes működéséhez újra kell indítani a számítógépet.";
inline constexpr std::string_view kRestartQuestionText = "Újraindítja most a számítógépet?";
inline constexpr std::string_view kRestartFailedText = "A számítógép újraindítása nem sikerült: ";
inline constexpr std::string_view kDatabaseInstallerMissingText =
    "Firebird adatbáziskezelő telepítő fájl nem található (";
inline constexpr std::string_view kDatabaseInstallerNotStartedText =
    "A Firebird adatbáziskezelő telepítője nem indítható el (";
// "...(<the installer beside the setup>): <path>: <the system's reason>"
inline constexpr std::string_view kDatabaseInstallerNotCopiedText =
    "A Firebird adatbáziskezelő telepítője nem másolható át egy csak a rendszergazdák által "
    "módosítható mappába (";
inline constexpr std::string_view kDatabaseInstallerFailedText =
    "A Firebird adatbáziskezelő telepítése nem sikerült (";
inline constexpr std::string_view kDatabaseInstallerExitCodeText = "A telepítő kilépési kódja: ";
inline constexpr std::string_view kFoldersExistText =
    "Figyelem, a telepítés célmappája már létezik! Valószínűleg már telepítve van az alkalmazás "
    "vagy a legutolsó telepítés eltávolítása nem sikerült.\r"
    "Folytatja a telepítést?";
inline constexpr std::string_view kFolderNotCreatedText = " mappa létrehozása nem sikerült";
// "<folder> mappa nem használható: <reason>": a folder someone else may have
// made ready, which the install will not open to all users nor write into.
inline constexpr std::string_view kFolderRefusedText = " mappa nem használható: ";
inline constexpr std::string_view kFolderIsReparsePointText =
    "csatolási pont vagy szimbolikus hivatkozás, így bárhová mutathat";
// Opened so as to keep it from being renamed or removed until the install
// ends, it could not be: another process holds it for deletion, say.
inline constexpr std::string_view kFolderNotHeldText = "a telepítés végéig nem tartható nyitva: ";
inline constexpr std::string_view kFolderOwnerText =
    "nem a Rendszergazdák, a SYSTEM vagy a TrustedInstaller tulajdona, hanem ezé: ";
inline constexpr std::string_view kFolderUnreadableText = "nem vizsgálható meg: ";
// Why a shortcut was not saved when the shell cannot give its folder.
inline constexpr std::string_view kLinkFolderUnknownText = "a mappája nem állapítható meg";
inline constexpr std::string_view kFilesNotCopiedText = "A program fájlok másolása nem sikerült.";
// "A(z) <path> nem az a fájl, ...": a package or server installer beside a
// stamped setup whose SHA-256 is not the one the setup was released with.
inline constexpr std::string_view kNotReleasedFileBefore = "A(z) ";
inline constexpr std::string_view kNotReleasedFileAfter =
    " nem az a fájl, amellyel ez a telepítő kiadásra került. A számítógépen semmi sem "
    "változott; töltse le újra a telepítőt a mellette lévő fájlokkal együtt.";
// Why a sound package is still refused, for the log: the product files it
// lacks, by their stored names.
inline constexpr std::string_view kPackageLacksFilesText = "a termék fájljai közül hiányzik: ";
// Why a database's place cannot take the template, after its path.
inline constexpr std::string_view kFolderInFilePlaceText = "ezen a néven mappa van";
inline constexpr std::string_view kProgramFilesUnknownText =
    "A Program Files mappa helye nem állapítható meg.";
inline constexpr std::string_view kCommonAppDataUnknownText =
    "A közös alkalmazásadat-mappa helye nem állapítható meg.";

// How the installed program was started, for the log.
inline constexpr std::string_view kStartedAsUserText =
    "a bejelentkezett felhasználóként, az asztal héján keresztül";
inline constexpr std::string_view kStartedDirectlyText = "közvetlenül, a telepítő fiókjával";
// "<this><the program>: <why>", for the log: it was not started.
inline constexpr std::string_view kProgramNotStartedText = "A program nem indult el: ";
// Why it was not started, its files being there: with the setup's own token
// it would have had more than the signed-in user has.
inline constexpr std::string_view kWithheldElevatedText =
    "a telepítő rendszergazdai jogaival nem indul el, az asztal héja pedig nem indította el a "
    "bejelentkezett felhasználóként";
inline constexpr std::string_view kWithheldAnotherUserText =
    "a telepítő fiókjával, amely nem a bejelentkezett felhasználóé, nem indul el, az asztal héja "
    "pedig nem indította el a bejelentkezett felhasználóként";
inline constexpr std::string_view kWithheldNoShellText =
    "a telepítő rendszergazdai jogaival nem indul el, és nincs bejelentkezett felhasználó "
    "asztala, amely elindíthatná";

// Folder access for all users: the group as the log names it (its SID is
// what is granted, whatever the group is called in the language of Windows).
inline constexpr std::string_view kEveryoneGroupText = "Mindenki (S-1-1-0)";
// "<this><group>: <path>[: <why>]", for the log: a grant not given.
inline constexpr std::string_view kGrantRefusedText = "Hozzáférés nem adható meg: ";
// "<folder> mappa nem használható: <this><account>, ...": an existing program
// folder others may change, whose list could not be made the administrators'.
inline constexpr std::string_view kFolderOthersMayChangeText = "mások is módosíthatják: ";
// Why a file was not granted: what is at its name is not a file of its own.
inline constexpr std::string_view kFileNotOwnText =
    "csatolási pont, mappa vagy más néven is elérhető fájl, így nem a telepítés fájlja";
inline constexpr std::string_view kFolderNotProtectedText =
    ", és a rendszergazdák védett hozzáférési listája nem adható meg neki: ";

// The only command-line argument the install run looks at, compared exactly.
inline constexpr std::string_view kWin7Argument = "Win7";

// The plan as the log states it before anything is done: "Terv: <line>".
inline constexpr std::string_view kPlanLineText = "Terv: ";
inline constexpr std::string_view kPlanServerText = "adatbáziskezelő: ";
// "...<the package's digest>, adatbáziskezelő telepítője <the installer's>"
inline constexpr std::string_view kPlanPinnedText = "a kiadáskor rögzített SHA-256: csomag ";
inline constexpr std::string_view kPlanPinnedServerText = ", adatbáziskezelő telepítője ";
inline constexpr std::string_view kPlanNotPinnedText =
    "nincs rögzített ellenőrzőösszeg: a telepítő nem kiadott változat, a csomagot és az "
    "adatbáziskezelő telepítőjét nem veti össze a kiadáskoriakkal";
inline constexpr std::string_view kPlanProgramDirText = "programmappa: ";
inline constexpr std::string_view kPlanDataDirText = "adatmappa: ";
inline constexpr std::string_view kPlanFoldersExistText = "a célmappák már léteznek";
inline constexpr std::string_view kPlanFolderText = "mappa: ";
inline constexpr std::string_view kPlanOwnListText = " (saját, védett hozzáférési listával)";
inline constexpr std::string_view kPlanGrantText = "hozzáférés mindenkinek: ";
inline constexpr std::string_view kPlanFileText = "fájl: ";
inline constexpr std::string_view kPlanKeptText = " (a meglévő megmarad)";
inline constexpr std::string_view kPlanShortcutText = "parancsikon: ";
inline constexpr std::string_view kPlanOnDesktopText = " (asztalon is)";
// "...<n> érték"
inline constexpr std::string_view kPlanUninstallText = "eltávolítási bejegyzés: ";
inline constexpr std::string_view kPlanValuesText = " érték";
inline constexpr std::string_view kPlanSettingText = "beállítás: ";

// What a failed run put back, and what it left, for the log.
inline constexpr std::string_view kUndoStartText =
    "Visszaállítás: a sikertelen telepítés változásai visszavonva, fordított sorrendben:";
inline constexpr std::string_view kUndoneText = "Visszavonva: ";
inline constexpr std::string_view kNotUndoneText = "Nem vonható vissza: ";
inline constexpr std::string_view kUndoFileRemoved = "fájl törölve: ";
inline constexpr std::string_view kUndoFileRestored = "a korábbi fájl visszaállítva: ";
inline constexpr std::string_view kUndoFolderRemoved = "mappa törölve: ";
inline constexpr std::string_view kUndoFolderKept = "a mappa megmarad, mert nem üres: ";
inline constexpr std::string_view kUndoValueRemoved = "registry érték törölve: ";
inline constexpr std::string_view kUndoValueRestored = "registry érték visszaállítva: ";
inline constexpr std::string_view kUndoKeyRemoved = "registry kulcs törölve: ";
inline constexpr std::string_view kUndoEarlierUnknown = "a korábbi állapota nem olvasható: ";
// A change the run does not make, since it could not be put back.
inline constexpr std::string_view kChangeRefusedText =
    "A változtatás elmarad, mert sikertelen telepítéskor nem lehetne visszavonni: ";
inline constexpr std::string_view kNotUndoneServerText =
    "Nem vonódik vissza: az adatbázis-kiszolgáló telepítőjének munkája és az ezt rögzítő "
    "FirebirdInstalled érték";
inline constexpr std::string_view kNotUndoneProtectionText =
    "Nem vonódik vissza: a programmappa a rendszergazdák védett hozzáférési listáját kapta (a "
    "korábbi listája mások számára is megengedte a módosítást): ";
inline constexpr std::string_view kNotUndoneGrantText =
    "Nem vonódik vissza: a hozzáférési jog megadása (a telepítés által létrehozott mappa "
    "egészében törlődik): ";
// A name a cut run left behind, removed (or, for a backup whose file is
// missing, put back) by the next run.
inline constexpr std::string_view kLeftoverRemovedText =
    "Egy megszakadt telepítés maradéka törölve: ";
inline constexpr std::string_view kLeftoverRestoredText =
    "Egy megszakadt telepítés biztonsági másolata visszaállítva: ";
inline constexpr std::string_view kLeftoverNotRemovedText =
    "Egy megszakadt telepítés maradéka nem törölhető: ";
// After a successful run: a replaced file's backup that could not go yet.
inline constexpr std::string_view kBackupNotRemovedText =
    "A lecserélt fájl biztonsági másolata nem törölhető (a következő telepítés törli): ";

} // namespace zelvona::install
