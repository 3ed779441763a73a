// The install run's pure rules: what it will do, worked out as plain data
// before anything on the machine is touched. No Windows calls here.
//
// Paths are UTF-8 text with '\' as the separator, exactly as Windows shows
// them; folders carry no trailing backslash unless a rule says otherwise.
#pragma once

#include "ProductFiles.h"
#include "ProductInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvona::install {

// Only an exact "Win7" as the first argument counts ("win7" does not).
bool IsWin7Argument(const std::optional<std::string>& firstArgument);

// "d:\" for drive D: the chosen drive's root, lower-cased.
std::string TargetDriveRoot(char driveLetter);

// The kind of a drive, as far as an install cares.
enum class DriveKind {
    Missing, // no such drive
    Fixed,   // a local disk (an external hard disk too)
    Network,
    Other, // removable media, CD or DVD, RAM disk
};
// The drives an install may go onto, whichever front end offers them: a local
// disk or a network drive. Not a CD, which cannot be written, nor removable
// media or a RAM disk, where the program and its database would leave with
// the stick or at the next restart, and the shortcuts and settings would
// point nowhere.
bool IsUsableDrive(DriveKind kind);

// Where the program and its data go; the first layout whose condition holds.
enum class Layout {
    ProgramFilesAndCommonData, // Vista or later, chosen drive = Program Files drive
    ProgramFilesByArgument,    // "Win7" argument: the same, whatever the drive
    DriveRoot,                 // otherwise: both in <drive root>Zelvona
};
Layout ChooseLayout(unsigned osMajorVersion, std::string_view programDir,
                    std::string_view targetDriveRoot, bool win7Argument);

// How quietly the database server's installer runs. The wizard runs it as
// designed (its progress shown); a setup run without a window passes its own
// quietness on, so that no window or box of the installer waits for a person.
struct ServerInstallerQuiet {
    bool NoWindow = false;             // "/VERYSILENT" in place of "/SILENT"
    bool SuppressMessageBoxes = false; // "/SUPPRESSMSGBOXES" added
};

// Switches for an unattended database server install; "/NOCPL" from Vista on.
std::string DatabaseInstallerParameters(unsigned osMajorVersion, ServerInstallerQuiet quiet = {});

// The installer is asked to end with this code when the machine must restart.
inline constexpr uint32_t kRestartExitCode = 8;
enum class DatabaseInstallerOutcome { Succeeded, Failed }; // a restart request succeeded
DatabaseInstallerOutcome JudgeDatabaseInstallerExit(uint32_t exitCode);

// The access step runs from Vista on, or on older systems with "Win7".
bool WantsAccessStep(unsigned osMajorVersion, bool win7Argument);

// ---- Access lists, as the run reads and changes them through held handles ----

// One entry of a folder's or a file's own access list, as far as the run
// judges or places one: whom it is for (a SID as text), its kind, its rights
// (Windows' access mask bits) and its flags (Windows' ACE flags).
struct AccessEntry {
    enum class Kind {
        Allow,
        Deny,
        Other, // a kind the run does not read (object or conditional entries)
    };
    Kind What = Kind::Allow;
    std::string Sid;
    uint32_t Mask = 0;
    uint8_t Flags = 0;
    bool operator==(const AccessEntry&) const = default;
};
inline constexpr uint8_t kObjectInherit = 0x01;    // inherited by files made inside
inline constexpr uint8_t kContainerInherit = 0x02; // inherited by folders made inside
inline constexpr uint8_t kNoPropagateInherit = 0x04;
inline constexpr uint8_t kInheritOnly = 0x08; // for what is made inside, not the object itself
inline constexpr uint8_t kInheritedEntry = 0x10;
inline constexpr uint32_t kFileAllAccess = 0x001F01FF;
inline constexpr std::string_view kEveryoneSid = "S-1-1-0";

// What the access step grants on each folder and file: the all-users group,
// named by its well-known SID (its name follows the language of Windows),
// full control, inherited by the files and folders made inside later, as
// `cacls <folder> /E /G <group>:F` set it.
AccessEntry AllUsersFullControl();

// Where a granted entry goes in a list, as cacls /E /G puts it: an explicit
// allow entry for the same account with the same flags takes the rights too
// (Merge); otherwise the entry is put in before the first inherited entry,
// after the explicit ones, which keeps the order Windows checks a list in
// (explicit entries first). Every other entry stays as it is.
struct EntryPlacement {
    bool Merge = false;
    size_t Index = 0; // the entry merged into, or where the new one goes
};
EntryPlacement PlaceGrantedEntry(const std::vector<AccessEntry>& list, const AccessEntry& entry);
// The list with the entry granted by that placement.
std::vector<AccessEntry> WithGrantedEntry(std::vector<AccessEntry> list, const AccessEntry& entry);

// The rights that let an account change a folder or what is made in it:
// write or add a file or folder, delete it or something in it, change its
// attributes (which also turns an empty folder into a junction), its access
// list or its owner; GENERIC_WRITE and GENERIC_ALL stand for these.
inline constexpr uint32_t kChangingRights = 0x00000002   // FILE_WRITE_DATA, FILE_ADD_FILE
                                            | 0x00000004 // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
                                            | 0x00000040 // FILE_DELETE_CHILD
                                            | 0x00000100 // FILE_WRITE_ATTRIBUTES
                                            | 0x00010000 // DELETE
                                            | 0x00040000 // WRITE_DAC
                                            | 0x00080000 // WRITE_OWNER
                                            | 0x10000000 // GENERIC_ALL
                                            | 0x40000000; // GENERIC_WRITE
// The first account other than a trusted one (`trusted` says which SIDs are)
// that the list lets change the folder, or what is made in it by inheritance,
// as a SID text; empty when none. Deny entries are not weighed (they could
// only take rights away). An entry of a kind not read counts as letting its
// account change it. CREATOR OWNER and CREATOR GROUP stand for whoever makes
// something inside: for the setup that is its own account, and anyone else
// must first be let make it, by an entry that counts here on its own.
std::string OtherWhoMayChange(const std::vector<AccessEntry>& list,
                              const std::function<bool(std::string_view sid)>& trusted);

// A registry value the run writes: a text (REG_SZ) or a number (REG_DWORD),
// as the plan has them; or, read back before the run writes over it, the
// value exactly as the registry held it, whatever its type, so that putting
// it back gives the same type and the same bytes.
enum class RegistryValueKind { String, Dword, Stored };
inline constexpr uint32_t kRegSz = 1;    // REG_SZ
inline constexpr uint32_t kRegDword = 4; // REG_DWORD
struct RegistryValue {
    std::string Name;
    RegistryValueKind Kind = RegistryValueKind::String;
    std::string Text;    // String
    uint32_t Number = 0; // Dword
    // Stored: the registry's type (REG_SZ 1, REG_BINARY 3, REG_DWORD 4...) and its bytes.
    uint32_t Type = 0;
    std::string Bytes = {};
    bool operator==(const RegistryValue&) const = default;
};
// The value as a write of it leaves it in the registry: a String as UTF-16
// with its terminating NUL, a Dword as four bytes, low byte first; a Stored
// value as it is.
RegistryValue StoredForm(const RegistryValue& value);
// A stored value as a String or a Dword, when it is exactly what a write of
// one leaves (StoredForm gives it back byte for byte); otherwise none.
std::optional<RegistryValue> PlainForm(const RegistryValue& value);
// The uninstall entry, in the order it is written.
std::vector<RegistryValue> UninstallEntryValues(std::string_view programDir);

// The keys the run writes, each a key of HKEY_LOCAL_MACHINE (the 32-bit
// view, WinTwin.h): one row per place, in the order of the places, which
// both the log's texts and the Windows adapter read.
enum class RegistryPlace { ProductSettings, UninstallEntry };
struct RegistryPlaceRow {
    RegistryPlace Place;
    std::string_view Path; // below HKEY_LOCAL_MACHINE
};
inline constexpr std::array<RegistryPlaceRow, 2> kRegistryPlaces = {{
    {RegistryPlace::ProductSettings, kProductKeyPath},
    {RegistryPlace::UninstallEntry, kUninstallKeyPath},
}};
// The place's key; a place without its row raises std::logic_error, so that
// a new place can never be taken for another's key.
std::string_view RegistryPath(RegistryPlace place);

// What a value the run cannot write means: Reported, it is missing
// afterwards and the run goes on; Raised, the step stops with an error.
enum class WriteFailure { Reported, Raised };

// The two shortcuts; the desktop copy is named after the target, the
// Start-menu links after their link names.
struct ShortcutSpec {
    std::string_view TargetName; // the program's file name without ".exe"
    std::string_view LinkName;
    bool OnDesktop;
};
inline constexpr std::array<ShortcutSpec, 2> kShortcuts = {{
    {"Zelvona", "Zelvona", true},
    {"ZelvonaEltavolito", "Zelvona eltávolítása", false},
}};

// The folders the files step creates, relative to the program or data folder.
struct FolderSpec {
    TargetFolder Base;
    std::string_view Sub; // empty: the base folder itself
};
inline constexpr std::array<FolderSpec, 4> kFolders = {{
    {TargetFolder::Program, ""},
    {TargetFolder::Data, "data"},
    {TargetFolder::Data, "docs"},
    {TargetFolder::Data, "mentes"},
}};

// What the access step opens to all users: each folder on its own, in
// order, each one held from its check to the end of the run. Where the data
// folder is a folder of its own, it and its three subfolders. Where it is
// the program folder too (the drive-root layout), only the data subfolders
// before the files are extracted and, after them, the data files the product
// itself writes (its ini): the program, its libraries and the uninstaller,
// which the uninstall entry runs as administrator, stay writable by
// administrators only.
// Each is given `Entry`, placed as PlaceGrantedEntry says.
struct AccessGrants {
    std::vector<std::string> Folders;
    std::vector<std::string> FilesAfterExtraction;
    AccessEntry Entry = AllUsersFullControl();
};
// Whom an entry names, for the log: the group's name where the run knows it,
// else its SID.
std::string GrantedGroupName(const AccessEntry& entry);
AccessGrants AccessGrantsFor(std::string_view programDir, std::string_view dataDir);

// The access list a folder gets when the files step makes it.
enum class NewFolderAccess {
    Inherited,          // from the folder above, as any new folder
    AdministratorsOnly, // a protected list of its own: administrators change it, users read and run
};
// The drive-root layout's program folder would inherit the drive root's
// list, which on a data drive usually lets every user change what is in it.
NewFolderAccess NewFolderAccessFor(std::string_view folder, std::string_view programDir,
                                   std::string_view dataDir);

// A database is never overwritten: case-sensitive ".fdb" anywhere in the name.
bool IsDatabaseFile(std::string_view name);

// "<folder>\<name>" (no separator added when the folder already ends in one).
std::string JoinPath(std::string_view folder, std::string_view name);

// The progress bar's range as designed, 0..20: one step per status line,
// folder of the folders table, product file and setting, counted by the plan
// (InstallPlan::ProgressSteps). A plan of more steps widens it, so that the
// bar never stands at its end while the work goes on.
inline constexpr int kProgressDesignedMax = 20;

// The success text of a run whose database server needs a restart.
std::string RestartQuestionText();

// The questions a run asks with Yes and No.
enum class Question {
    ExistingFolders, // the target folders exist already: go on?
    Restart,         // the database server needs a restart: restart now?
};
// The question's text as the box shows it.
std::string QuestionText(Question question);

} // namespace zelvona::install
