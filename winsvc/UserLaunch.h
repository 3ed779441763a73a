// Starting the installed program, and opening the help page, for the person
// signed in to Windows. The setup runs as an administrator; a program it
// starts the usual way inherits those rights (so does a browser, or any
// handler of http that the user registered for themselves), and its current
// folder (often Downloads, where DLLs others put there would be loaded).
#pragma once

#include "ServiceRules.h" // RightsBesideShell

#include <string>

namespace zelvona {

enum class UserLaunchWay {
    ThroughDesktopShell, // asked of the signed-in user's desktop shell
    Directly,            // started by this process, with its token
    NotStarted,          // a check or the start failed: see Error
    // Not started because this process has more rights than the signed-in
    // user, or is another user (see Rights), and the shell could not be
    // asked or failed.
    Withheld,
};

struct UserLaunchResult {
    UserLaunchWay Way = UserLaunchWay::NotStarted;
    // With NotStarted: the file or folder at fault and the system's reason
    // ("C:\...\Zelvona.exe: <reason>"). With Withheld: the shell's reason,
    // or empty when there was no shell to ask. Empty otherwise.
    std::wstring Error;
    // Where this process stood beside the desktop shell; Same until the
    // files have passed their checks.
    RightsBesideShell Rights = RightsBesideShell::Same;
};

// The desktop shell's ShellExecute with the verb "open": returns an HRESULT.
// Tests put one that fails in its place.
using DesktopShellOpen = long (*)(const std::wstring& file, const std::wstring& parameters,
                                  const std::wstring& workingFolder, int showCommand);

// Asks the signed-in user's desktop shell (the desktop's shell view, its
// Shell.Application object made out of process, so the running shell's) to
// open `file`; it runs in the shell's process, with the shell's token.
long OpenThroughDesktopShell(const std::wstring& file, const std::wstring& parameters,
                             const std::wstring& workingFolder, int showCommand);

// Starts `program` with `parameters` in a normal window, with
// `workingFolder` as its current folder, and returns without waiting. Both
// must be full paths (a drive or a UNC share): anything else would be looked
// for relative to the setup's current folder, and is refused.
//
// Where a direct start would give the program no more than the signed-in
// user has (RightsBeside: the same user as the shell's, not elevated above
// it), it is started directly, with the full path as the file to run.
// Otherwise (the elevated half of a split token, another user than the
// shell's, administrator rights without a shell) only the desktop shell
// starts it, with its own token; where that cannot be done, it is not
// started at all (Withheld).
//
// The shell starts programs on its own and says nothing of the outcome, so
// the program and folder are checked before either way is taken.
//
// COM must be initialised on the calling thread (single-threaded apartment).
UserLaunchResult StartAsSignedInUser(const std::wstring& program, const std::wstring& parameters,
                                     const std::wstring& workingFolder,
                                     DesktopShellOpen shell = OpenThroughDesktopShell);

// Opens a document or an address (the help page) with its handler, shown
// with SW_SHOW, by the same rule: directly (ShellExecuteW) only with the
// signed-in user's own rights, else through the desktop shell or not at all.
UserLaunchResult OpenAsSignedInUser(const std::wstring& document,
                                    DesktopShellOpen shell = OpenThroughDesktopShell);

} // namespace zelvona
