// The pure rules of the Windows service routines: command lines and path
// pieces. No <windows.h> here, so they build and test natively; the Windows
// halves (HiddenCommand, ProcessLauncher, ShellFolders) only carry out what
// these decide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvona {

// RunProcess's command line: the quoted program, one blank, the parameters as
// given. The blank is there also when the parameters are empty.
std::wstring ProcessCommandLine(std::wstring_view program, std::wstring_view parameters);

// RunHiddenCommand's command line: `commandProcessor` (the system's cmd.exe,
// quoted when needed), " /D /C ", then the command text unchanged. /D: the
// AutoRun commands that the registry gives the command processor (the
// user's own among them, under HKCU) would otherwise run first, with the
// setup's rights.
std::wstring HiddenCommandLine(std::wstring_view commandProcessor, std::wstring_view command);

// A folder text with one backslash at its end (GetTempDir). Empty stays empty:
// an unknown folder must not turn into the root of the current drive.
std::wstring WithTrailingBackslash(std::wstring_view folder);

// The folder part of a module's full path, cut after its last backslash, which
// stays ("C:\Setup\x.exe" -> "C:\Setup\", "D:\x.exe" -> "D:\"). Empty when the
// path holds no backslash.
std::wstring FolderOfModulePath(std::wstring_view modulePath);

// A path as the shell reports it for a special folder, without a trailing
// backslash ("C:\" stays as the shell gives a drive root).
std::wstring WithoutTrailingBackslash(std::wstring_view folder);

// ---- Folders the setup makes or trusts -----------------------------------

// Who besides Administrators and SYSTEM may use a folder that only they may
// change: nobody (the folder a program is run from elevated, AdminOnlyFolder,
// in a temporary folder where users may add entries), or users reading and
// running what is in it (the drive-root layout's program folder).
enum class FolderUsers { None, ReadAndRun };
// The access list of a folder that only administrators may change, as SDDL:
// protected ("P": nothing inherited from the folder above), Administrators
// and SYSTEM full control, Users read and run with ReadAndRun, each entry
// inherited by the files and folders made in it later, and no entry for
// anyone else, so nobody else may add, change, rename or remove a file there.
std::wstring AdministratorsFolderSddl(FolderUsers users);

// The token of the process that looks at a folder's owner, as SID texts.
struct OwnerJudge {
    std::string_view User;         // TokenUser
    std::string_view DefaultOwner; // TokenOwner: what the objects it makes belong to
};
// Whether a folder owned by `ownerSid` can only have been made or taken by an
// administrator: Administrators, SYSTEM, TrustedInstaller, or the token's
// default owner, which is what the objects the setup makes belong to. Not
// the token's user as such: under UAC the elevated token's user is the same
// account as the unelevated one, whose programs may have made the folder in
// advance. Only where the default owner is a group other than
// Administrators (never so on Windows; Wine's token, whose files all read as
// owned by its user) is the user what the token's objects belong to.
bool IsTrustedFolderOwner(std::string_view ownerSid, const OwnerJudge& token);

// ---- Shortcut files ---------------------------------------------------------

inline constexpr std::wstring_view kStartMenuFolderName = L"Zelvona";

// What CreateShortcut writes, worked out before anything touches the disk.
struct ShortcutPlan {
    std::wstring target;          // folder\base.exe
    std::wstring workingFolder;   // folder
    std::wstring description;     // the link name
    std::wstring arguments;       // always empty
    std::wstring startMenuFolder; // Programs\Zelvona, created when missing; empty: none
    // The desktop copy first (when asked), then the Start-menu link.
    std::vector<std::wstring> linkFiles;
};

// `desktopFolder` and `programsFolder` are the shell's answers, empty when the
// shell could not give the folder: that file is then left out instead of being
// written under a path built on an empty text (which would land in the root of
// the current drive).
ShortcutPlan PlanShortcut(std::wstring_view folder, std::wstring_view programBaseName,
                          std::wstring_view linkName, bool onDesktop,
                          std::wstring_view desktopFolder, std::wstring_view programsFolder);

// ---- Starting programs as the signed-in user --------------------------------

// What a start learns of this process's token and of the desktop shell's.
struct LaunchTokenFacts {
    // TOKEN_ELEVATION_TYPE; Unknown where the system has no such notion (XP).
    enum class Elevation { Unknown, Default, Full, Limited };
    Elevation Own = Elevation::Unknown;
    // The Administrators group is in force in this process's token (an
    // administrator on XP, with UAC off or elevated, SYSTEM).
    bool OwnIsAdministrator = false;
    // The desktop shell's process and token could be read.
    bool ShellFound = false;
    bool ShellIsSameUser = false;
    // Mandatory integrity levels (their RIDs); 0 where unknown (XP).
    std::uint32_t OwnIntegrity = 0;
    std::uint32_t ShellIntegrity = 0;
};

// Where this process stands beside the signed-in user's desktop shell.
enum class RightsBesideShell {
    Same,        // started directly, a program gets no more than the shell would give it
    Elevated,    // the elevated half of a split token, or above the shell's integrity level
    AnotherUser, // another account than the shell's (Run as..., a deployment tool's)
    NoShell,     // no shell to hand the start to, with administrator rights (SYSTEM in
                 // the services' session, psexec)
};

// A program started directly gets this process's token. That is right only
// where the token gives no more than the signed-in user has; an unelevated
// half of a split token is the user's own, even where no shell is found.
RightsBesideShell RightsBeside(const LaunchTokenFacts& facts);

} // namespace zelvona
