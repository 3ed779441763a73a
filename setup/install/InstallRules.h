// The install run's pure rules: what it will do, worked out as plain data
// before anything on the machine is touched. No Windows calls here.
//
// Paths are UTF-8 text with '\' as the separator, exactly as Windows shows
// them; folders carry no trailing backslash unless a rule says otherwise.
#pragma once

#include "ProductFiles.h"

#include <array>
#include <cstdint>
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

// The all-users group's name from the answer of the group query: the first
// CSV field with its quotes, or "Mindenki" when the answer is not such a line.
std::string ParseEveryoneGroupName(std::string_view queryOutput);

// The access step runs from Vista on, or on older systems with "Win7".
bool WantsAccessStep(unsigned osMajorVersion, bool win7Argument);
// "<target>" /E /C /G <group>:F, the target without a trailing backslash: one
// held folder (or one file), never the tree below it (/T), which the tool
// would walk by name, following links that anyone may have put there since.
// Granted on a folder, the entry is inherited by what is made in it later.
std::string AccessToolParameters(std::string_view target, std::string_view groupName);

// The uninstall entry, in the order it is written.
enum class RegistryValueKind { String, Dword };
struct RegistryValue {
    std::string Name;
    RegistryValueKind Kind = RegistryValueKind::String;
    std::string Text;    // String
    uint32_t Number = 0; // Dword
    bool operator==(const RegistryValue&) const = default;
};
std::vector<RegistryValue> UninstallEntryValues(std::string_view programDir);

// The two keys the run writes: the product's settings (kProductKeyPath) and
// its uninstall entry (kUninstallKeyPath).
enum class RegistryPlace { ProductSettings, UninstallEntry };
std::string_view RegistryPath(RegistryPlace place);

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
struct AccessGrants {
    std::vector<std::string> Folders;
    std::vector<std::string> FilesAfterExtraction;
};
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

// The progress bar runs 0..20 and takes one step per status line, folder,
// file and product setting. A full run with both components takes 18 steps
// before it is set to its maximum, so it never runs past its end: a product
// file or folder more is checked against the budget here.
inline constexpr int kProgressMax = 20;
inline constexpr int kProgressDatabaseStep = 2; // status line, FirebirdInstalled
// Two status lines, then a step per folder and per product file.
inline constexpr int kProgressFilesStep =
    2 + static_cast<int>(kFolders.size() + kInstalledFiles.size());
inline constexpr int kProgressShortcutsStep = 1;  // status line
inline constexpr int kProgressFolderSettings = 2; // InstallPath, DataPath
inline constexpr int kProgressFinalStatus = 1;    // cleared status line
static_assert(kProgressDatabaseStep + kProgressFilesStep + kProgressShortcutsStep +
                  kProgressFolderSettings + kProgressFinalStatus <=
              kProgressMax);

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
