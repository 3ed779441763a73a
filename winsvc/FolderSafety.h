// What the install must know of a folder before it opens it to all users or
// writes into it, and the handle that keeps it the folder that was checked.
// Ordinary users may make folders in ProgramData and in a drive's root, so a
// folder found there may have been made ready by someone other than an
// administrator, and after a first install anyone may write into the data
// folder.
#pragma once

#include "ServiceRules.h" // FolderUsers
#include "WinHandles.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvona {

// The access a hold asks for: the attributes, the access list to read and
// change (the grants and the program folder's list go through the hold),
// and the right to list the folder, because an open without any data access
// takes no part in the sharing check (Windows, and Wine alike), and would
// hold nothing off; READ_CONTROL and WRITE_DAC take no part in it either.
// Shared for reading and writing, not for deleting: while the handle is open
// nobody can open the folder for deletion, so nobody can rename or remove it.
inline constexpr DWORD kFolderHoldAccess =
    FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC;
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

// Whether an account (a SID text) is one the owner rule trusts for this
// process's token, as an entry of an access list: it may change the folder
// anyway.
bool IsTrustedSid(std::string_view sid);
// "DOMAIN\name" of a SID text, or the text itself when it has no name.
std::wstring AccountNameOfSid(const std::string& sid);

// The one way a folder only administrators may change is made: the folder
// `folder` anew (the folder above it must exist), with the protected access
// list of AdministratorsFolderSddl(users) given as it is made, so that it
// never stands with another list. Refused (ERROR_ALREADY_EXISTS) when
// anything is at that name, a link included: a folder someone else made is
// never taken for one made so.
DWORD CreateAdministratorsFolder(const std::wstring& folder, FolderUsers users);

// ---- Access lists, read and changed through a handle ---------------------
// Each change sets the one object's own descriptor (SetKernelObjectSecurity):
// SetSecurityInfo would also rewrite the inherited entries of everything
// already inside a folder, walking it by name (a hard link planted there
// would carry the grant to a file elsewhere).

// An entry of an access list as read: its ACE type and flags, its rights,
// and its SID as text (empty for a type whose layout is not the basic one).
struct AclEntryRead {
    BYTE Type = 0;
    BYTE Flags = 0;
    ACCESS_MASK Mask = 0;
    std::string Sid;
};
struct AclRead {
    DWORD Error = ERROR_SUCCESS;
    std::vector<AclEntryRead> Entries; // no list at all reads as Everyone's full control
};
// The object's own access list, through its handle (READ_CONTROL).
AclRead ReadOwnAcl(HANDLE object);

// `acl` with an allow entry for `sid` (mask, flags): merged into the entry at
// `index` (`merge`: its rights widened), or put in at `index`; the other
// entries byte for byte as they were. The new list into `out`.
DWORD WithAllowEntry(const ACL* acl, PSID sid, ACCESS_MASK mask, BYTE flags, bool merge,
                     size_t index, std::vector<BYTE>& out);
// Adds that entry to the object's own list (READ_CONTROL and WRITE_DAC),
// where `place` says from the list as read: {merge, index}.
using AclPlacement = std::function<std::pair<bool, size_t>(const std::vector<AclEntryRead>&)>;
DWORD AddAllowEntry(HANDLE object, const std::string& sid, ACCESS_MASK mask, BYTE flags,
                    const AclPlacement& place);
// Gives the object, in place of its own list, the protected list of
// AdministratorsFolderSddl(FolderUsers::ReadAndRun) (WRITE_DAC).
DWORD ProtectForAdministrators(HANDLE object);

// Opens the file `name` directly in the folder held by `folder`, relative to
// that handle (the name is looked up in the held folder, whatever its path
// leads to by then), the file itself and never where a link there leads,
// and only when it is a file of one name: neither a link nor a second name
// of a file elsewhere. ERROR_SUCCESS with `file` set, or the system's code.
DWORD OpenFileInHeldFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                           UniqueHandle& file);

// Whether the volume that holds `path` keeps access lists (NTFS does; FAT and
// exFAT do not). False when it cannot be told.
bool KeepsAccessLists(const std::wstring& path);

} // namespace zelvona
