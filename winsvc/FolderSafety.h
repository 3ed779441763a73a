// What the install must know of a folder before it opens it to all users or
// writes into it, and the handle that keeps it the folder that was checked.
// Ordinary users may make folders in ProgramData and in a drive's root, so a
// folder found there may have been made ready by someone other than an
// administrator, and after a first install anyone may write into the data
// folder.
#pragma once

#include "WinHandles.h"

#include <windows.h>

#include <string>

namespace zelvona {

// The access a hold asks for: the attributes, the owner, and the right to
// list the folder, because an open without any data access takes no part in
// the sharing check (Windows, and Wine alike), and would hold nothing off.
// Shared for reading and writing, not for deleting: while the handle is open
// nobody can open the folder for deletion, so nobody can rename or remove it.
inline constexpr DWORD kFolderHoldAccess =
    FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL;
// A folder the run made is held with delete access too, so that the undo
// removes it through its hold, never by its name. Only those: whoever opens
// a folder held so must share deleting with it (Wine's folder listing does
// not, Windows' does).
inline constexpr DWORD kMadeFolderHoldAccess = kFolderHoldAccess | DELETE;
inline constexpr DWORD kFolderHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct HeldFolderHandle {
    UniqueHandle Handle;
    DWORD Error = ERROR_SUCCESS; // why it could not be opened or read
    DWORD Attributes = 0;        // read through the handle
};
// Opens what is at `folder` itself (backup semantics; a link or junction
// there is opened, never followed) and reads its attributes through that
// handle. ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND: nothing is there;
// ERROR_SHARING_VIOLATION: another handle holds it for deletion.
// `made`: a folder this run made, held with kMadeFolderHoldAccess.
HeldFolderHandle HoldFolder(const std::wstring& folder, bool made = false);

struct FolderOwner {
    bool Trusted = false;
    std::wstring Name;           // "DOMAIN\name", or the SID's text when it has no name
    DWORD Error = ERROR_SUCCESS; // the owner could not be read
};
// The owner of the folder held by `folder` (opened with READ_CONTROL).
// Trusted: Administrators, SYSTEM, TrustedInstaller, or the default owner of
// this process's token, which is what the folders it makes belong to
// (IsTrustedFolderOwner).
FolderOwner OwnerOf(HANDLE folder);

// Makes the folder `folder` (the folder above it must exist) with the
// protected access list of AdministratorsFolderSddl, given as it is made, so
// that it never stands with another list. ERROR_ALREADY_EXISTS when something
// is at that name.
DWORD CreateAdministratorsFolder(const std::wstring& folder);

// Whether the volume that holds `path` keeps access lists (NTFS does; FAT and
// exFAT do not). False when it cannot be told.
bool KeepsAccessLists(const std::wstring& path);

} // namespace zelvona
