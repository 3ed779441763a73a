// Shell folders and shortcut files. COM must be initialised on the calling
// thread (ComInit in WinHandles.h) before CreateShortcut.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace zelvona {

// The path of a shell special folder by its CSIDL number, without a trailing
// backslash (a drive root keeps its own). A folder that does not exist is not
// created. In the 64-bit twin, CSIDL_PROGRAM_FILES gives the 32-bit Program
// Files folder, as in the shipped program (WinTwin.h).
//
// EMPTY when the shell cannot give the folder: callers must treat an empty
// result as a failure and never append a name to it (that would name a file
// in the root of the current drive).
std::wstring GetSpecialFolderPath(int csidl, HWND owner = nullptr);

// The folder of the running program's own executable, always ending in a
// backslash ("D:\" for a program at the root of drive D).
std::wstring GetInstallerDir();

// Writes a shortcut to folder\programBaseName.exe (working folder `folder`,
// description `linkName`, no arguments) as
//   <Programs>\Zelvona\<linkName>.lnk   (both folders created when missing)
// and, when `onDesktop`, the same link as <Desktop>\<programBaseName>.lnk.
// Both folders are the current user's. Existing links of these names are
// overwritten. `folder` has no trailing backslash.
//
// Throws WinError when the shell link object cannot be made (the system's text
// for the code, or "OLE error XXXXXXXX") or lacks one of its interfaces
// ("Interface not supported"). Every other failure leaves that file out and is
// told in the result, one entry per link asked for: a folder the shell cannot
// give (File empty), a save that fails (its HRESULT; a folder that cannot be
// created shows as a failed save).
struct LinkFileResult {
    bool OnDesktop = false;
    std::wstring File;
    HRESULT Saved = S_OK;
};
std::vector<LinkFileResult> CreateShortcut(std::wstring_view folder,
                                           std::wstring_view programBaseName,
                                           std::wstring_view linkName, bool onDesktop);

// The link files CreateShortcut would save, asked before it runs and making
// no folder: the desktop copy first (when asked), then the Start-menu link;
// a folder the shell cannot give leaves its file out.
std::vector<std::wstring> ShortcutFiles(std::wstring_view programBaseName,
                                        std::wstring_view linkName, bool onDesktop);

} // namespace zelvona
