#include "InstallSystem_win.h"

#include "AdminFolder.h"
#include "FileAccess.h"
#include "FolderSafety.h"
#include "HiddenCommand.h"
#include "ProcessLauncher.h"
#include "Registry.h"
#include "ServiceRules.h"
#include "ShellFolders.h"
#include "UserLaunch.h"
#include "WinError.h"
#include "WinHandles.h"
#include "install/InstallText.h"

#include <shlobj.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace zelvona::install {

namespace {

std::wstring Wide(std::string_view text) {
    return Utf8ToWide(text);
}

DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(Wide(path).c_str());
}

std::string LastErrorText() {
    return SystemErrorText(::GetLastError());
}

} // namespace

InstallSystem::PathState WindowsInstallSystem::QueryPath(const std::string& path) {
    // The attributes are those of a link or junction itself, not of where it leads.
    PathState state;
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            state.Kind = PathKind::Unknown;
            state.Error = SystemErrorText(error);
        }
        return state;
    }
    state.Kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
    state.ReparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return state;
}

namespace {

// The handle that keeps a held folder from being renamed or removed, and
// through which everything inside it is reached.
class HeldFolderToken final : public InstallSystem::FolderHold {
public:
    HeldFolderToken(const std::string& path, UniqueHandle handle)
        : FolderHold(path), folder_(FolderHandle::Adopt(handle.Release(), PathFromUtf8(path))) {}
    HeldFolderToken(const std::string& path, FolderHandle folder)
        : FolderHold(path), folder_(std::move(folder)) {}

    FolderHandle& Handle() override { return folder_; }

private:
    FolderHandle folder_;
};

HANDLE HandleOf(InstallSystem::FolderHold& folder) {
    return static_cast<HANDLE>(folder.Handle().NativeHandle());
}

std::vector<AccessEntry> AccessEntries(const std::vector<AclEntryRead>& read) {
    std::vector<AccessEntry> entries;
    for (const AclEntryRead& e : read) {
        const AccessEntry::Kind kind =
            e.Type == ACCESS_ALLOWED_ACE_TYPE ? AccessEntry::Kind::Allow
            : e.Type == ACCESS_DENIED_ACE_TYPE || e.Type == ACCESS_DENIED_CALLBACK_ACE_TYPE
                ? AccessEntry::Kind::Deny
                : AccessEntry::Kind::Other;
        entries.push_back({kind, e.Sid, e.Mask, e.Flags});
    }
    return entries;
}

} // namespace

InstallSystem::HeldFolder WindowsInstallSystem::HoldFolder(const std::string& path, bool owner) {
    return HoldByPath(path, owner, false);
}

InstallSystem::HeldFolder WindowsInstallSystem::HoldMadeFolder(const std::string& path,
                                                               bool owner) {
    return HoldByPath(path, owner, true);
}

InstallSystem::HeldFolder WindowsInstallSystem::HoldByPath(const std::string& path, bool owner,
                                                           bool made) {
    HeldFolder facts;
    HeldFolderHandle held = zelvona::HoldFolder(Wide(path), made);
    if (held.Error != ERROR_SUCCESS) {
        if (held.Handle ||
            (held.Error != ERROR_FILE_NOT_FOUND && held.Error != ERROR_PATH_NOT_FOUND)) {
            facts.Self.Kind = PathKind::Unknown;
            facts.Self.Error = SystemErrorText(held.Error);
        }
        return facts;
    }
    // Wine opens where a link made on its Unix side leads even when asked for
    // the link itself; the name's own attributes tell it. The name cannot
    // move away from what is held meanwhile.
    const DWORD byName = Attributes(path);
    const DWORD reparse =
        byName == INVALID_FILE_ATTRIBUTES ? 0 : byName & FILE_ATTRIBUTE_REPARSE_POINT;
    const DWORD attributes = held.Attributes | reparse;
    facts.Self.Kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
    facts.Self.ReparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (owner && facts.Self.Kind == PathKind::Folder && !facts.Self.ReparsePoint) {
        const FolderOwner folderOwner = OwnerOf(held.Handle.Get());
        if (folderOwner.Error != ERROR_SUCCESS) {
            facts.Error = SystemErrorText(folderOwner.Error);
        } else if (!folderOwner.Trusted) {
            facts.OwnerTrusted = false;
            facts.Owner = WideToUtf8(folderOwner.Name);
        }
    }
    facts.Hold = std::make_unique<HeldFolderToken>(path, std::move(held.Handle));
    return facts;
}

InstallSystem::Result WindowsInstallSystem::GrantAccess(FolderHold& folder,
                                                       const std::string& name,
                                                       const AccessEntry& entry,
                                                       const std::string& /*path*/) {
    HANDLE object = HandleOf(folder);
    UniqueHandle file;
    if (!name.empty()) {
        const DWORD opened = OpenFileInHeldFolder(object, Wide(name), READ_CONTROL | WRITE_DAC, file);
        if (opened == ERROR_CANT_ACCESS_FILE)
            return Failed(std::string(kFileNotOwnText));
        if (opened != ERROR_SUCCESS)
            return Failed(SystemErrorText(opened));
        object = file.Get();
    }
    const DWORD error = AddAllowEntry(object, entry.Sid, entry.Mask, entry.Flags,
                                      [&](const std::vector<AclEntryRead>& list) {
                                          const EntryPlacement place =
                                              PlaceGrantedEntry(AccessEntries(list), entry);
                                          return std::pair{place.Merge, place.Index};
                                      });
    return error == ERROR_SUCCESS ? Result{} : Failed(SystemErrorText(error));
}

InstallSystem::FolderAccess WindowsInstallSystem::ReadFolderAccess(FolderHold& folder,
                                                                  const std::string& /*path*/) {
    FolderAccess access;
    const AclRead read = ReadOwnAcl(HandleOf(folder));
    if (read.Error != ERROR_SUCCESS) {
        access.Succeeded = false;
        access.Error = SystemErrorText(read.Error);
        return access;
    }
    // Trusted as a folder's owner is: those who may change it anyway.
    const std::string sid = OtherWhoMayChange(AccessEntries(read.Entries),
                                              [](std::string_view sid) { return IsTrustedSid(sid); });
    if (!sid.empty())
        access.Who = WideToUtf8(AccountNameOfSid(sid));
    return access;
}

InstallSystem::Result WindowsInstallSystem::ProtectFolder(FolderHold& folder,
                                                         const std::string& /*path*/) {
    const DWORD error = ProtectForAdministrators(HandleOf(folder));
    return error == ERROR_SUCCESS ? Result{} : Failed(SystemErrorText(error));
}

InstallSystem::FolderMade WindowsInstallSystem::CreateFolderTree(const std::string& path,
                                                                 NewFolderAccess access) {
    FolderMade made;
    const std::filesystem::path native = PathFromUtf8(path);
    std::error_code error;
    DWORD code = ERROR_SUCCESS;
    if (access == NewFolderAccess::AdministratorsOnly) {
        // Given as the folder is made, so that it never stands with another list.
        std::filesystem::create_directories(native.parent_path(), error);
        code = CreateAdministratorsFolder(native.wstring(), FolderUsers::ReadAndRun);
        made.AccessListKept = KeepsAccessLists(native.wstring());
    } else {
        std::filesystem::create_directories(native, error);
    }
    if (QueryPath(path).Kind == PathKind::Folder)
        return made;
    made.Succeeded = false;
    made.Error =
        code != ERROR_SUCCESS && code != ERROR_ALREADY_EXISTS
            ? SystemErrorText(code)
            : (error ? SystemErrorText(static_cast<DWORD>(error.value())) : LastErrorText());
    return made;
}

namespace {

// The folder a call by path acts in, reached by its path as the system's
// by-name calls reach it, and the name in it. The name itself is then moved
// or removed relative to that folder's handle (FolderHandle): a link there
// is the link, never where it leads; where the system can only open what a
// link leads to (Wine, for one made on its Unix side), the call is refused.
struct NameInFolder {
    FolderHandle Folder; // not open when the folder is missing
    std::filesystem::path Leaf;
    DWORD Error = ERROR_SUCCESS; // why the folder could not be opened
};

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return !parent.empty() && parent.back() == ':' ? parent + "\\" : parent;
}

NameInFolder OpenNameInFolder(const std::string& path) {
    NameInFolder name;
    name.Leaf = PathFromUtf8(path.substr(path.rfind('\\') + 1));
    const std::string parent = ParentOf(path);
    const HANDLE folder = ::CreateFileW(
        Wide(parent).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        name.Error = ::GetLastError();
    else
        name.Folder = FolderHandle::Adopt(folder, PathFromUtf8(parent));
    return name;
}

bool Missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A name moved or removed relative to the folder's handle, whether that
// folder is held or was opened for this one call.
InstallSystem::Moved MoveThrough(FolderHandle& folder, const std::filesystem::path& from,
                                 const std::filesystem::path& to, bool replace) {
    InstallSystem::Moved moved;
    try {
        if (!folder.Rename(from, to, replace)) {
            moved.Succeeded = false;
            moved.TargetTaken = true;
            moved.Error = SystemErrorText(ERROR_ALREADY_EXISTS);
        }
    } catch (const FileError& e) {
        moved.Succeeded = false;
        moved.Error = e.Reason();
    }
    return moved;
}

InstallSystem::Result RemoveThrough(FolderHandle& folder, const std::filesystem::path& leaf) {
    try {
        folder.Remove(leaf);
    } catch (const FileError& e) {
        return InstallSystem::Failed(e.Reason());
    }
    return {};
}

} // namespace

InstallSystem::Moved WindowsInstallSystem::RenameFile(const std::string& from,
                                                      const std::string& to, bool replace) {
    // The name itself moves, relative to its folder: a link there is moved,
    // never followed.
    if (ParentOf(from) != ParentOf(to))
        throw std::logic_error("a move between folders: " + from + " -> " + to);
    NameInFolder name = OpenNameInFolder(from);
    if (!name.Folder.IsOpen()) {
        Moved moved;
        moved.Succeeded = false;
        moved.Error = SystemErrorText(name.Error);
        return moved;
    }
    return MoveThrough(name.Folder, name.Leaf, PathFromUtf8(to.substr(to.rfind('\\') + 1)),
                       replace);
}

InstallSystem::Result WindowsInstallSystem::RemoveFile(const std::string& path) {
    // A link to a file or to a folder is removed itself; a folder is refused.
    NameInFolder name = OpenNameInFolder(path);
    if (!name.Folder.IsOpen())
        return Missing(name.Error) ? Result{} : Failed(SystemErrorText(name.Error));
    return RemoveThrough(name.Folder, name.Leaf);
}

InstallSystem::Result WindowsInstallSystem::RemoveFolder(const std::string& path) {
    NameInFolder name = OpenNameInFolder(path);
    if (!name.Folder.IsOpen())
        return Missing(name.Error) ? Result{} : Failed(SystemErrorText(name.Error));
    try {
        const FolderHandle::Entry entry = name.Folder.Query(name.Leaf);
        if (entry.Kind == FolderHandle::EntryKind::Missing)
            return {};
        if (entry.Link) {
            name.Folder.Remove(name.Leaf); // the link itself
        } else if (entry.Kind != FolderHandle::EntryKind::Folder) {
            return Failed(SystemErrorText(ERROR_DIRECTORY));
        } else {
            // Through a handle of its own, by its disposition: refused unless empty.
            FolderHandle folder = name.Folder.OpenFolder(name.Leaf, true);
            if (folder.IsOpen())
                folder.RemoveSelf();
        }
    } catch (const FileError& e) {
        return Failed(e.Reason());
    }
    return {};
}

// Inside a held folder: through its handle only (the archive's FolderHandle:
// NtCreateFile relative to it, a rename relative to it, deletion by
// disposition).
InstallSystem::PathState WindowsInstallSystem::QueryIn(FolderHold& folder,
                                                       const std::string& leaf) {
    return QueryThrough(folder.Handle(), PathFromUtf8(leaf));
}

InstallSystem::Moved WindowsInstallSystem::RenameIn(FolderHold& folder, const std::string& from,
                                                    const std::string& to, bool replace) {
    return MoveThrough(folder.Handle(), PathFromUtf8(from), PathFromUtf8(to), replace);
}

InstallSystem::Result WindowsInstallSystem::RemoveIn(FolderHold& folder, const std::string& leaf) {
    return RemoveThrough(folder.Handle(), PathFromUtf8(leaf));
}

InstallSystem::HeldFolder WindowsInstallSystem::HoldFolderIn(FolderHold& parent,
                                                             const std::string& leaf, bool owner,
                                                             bool made) {
    HeldFolder facts;
    const std::string path = parent.Path() + "\\" + leaf;
    try {
        FolderHandle held = parent.Handle().OpenFolder(PathFromUtf8(leaf), made);
        if (!held.IsOpen())
            return facts; // nothing there
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(held.NativeHandle(), &information)) {
            facts.Self.Kind = PathKind::Unknown;
            facts.Self.Error = LastErrorText();
            return facts;
        }
        // The name's own attributes too, read relative to the parent: Wine
        // opens where a link made on its Unix side leads.
        const bool link = parent.Handle().Query(PathFromUtf8(leaf)).Link;
        const DWORD attributes = information.dwFileAttributes;
        facts.Self.Kind =
            (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
        facts.Self.ReparsePoint = link || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (owner && facts.Self.Kind == PathKind::Folder && !facts.Self.ReparsePoint) {
            const FolderOwner folderOwner = OwnerOf(held.NativeHandle());
            if (folderOwner.Error != ERROR_SUCCESS) {
                facts.Error = SystemErrorText(folderOwner.Error);
            } else if (!folderOwner.Trusted) {
                facts.OwnerTrusted = false;
                facts.Owner = WideToUtf8(folderOwner.Name);
            }
        }
        facts.Hold = std::make_unique<HeldFolderToken>(path, std::move(held));
    } catch (const FileError& e) {
        facts.Self.Kind = PathKind::Unknown;
        facts.Self.Error = e.Reason();
    }
    return facts;
}

InstallSystem::Result WindowsInstallSystem::CreateFolderIn(FolderHold& parent,
                                                           const std::string& leaf) {
    try {
        if (parent.Handle().CreateFolder(PathFromUtf8(leaf)))
            return {};
        // Something was there: a folder of an earlier install counts as made.
        const FolderHandle::Entry there = parent.Handle().Query(PathFromUtf8(leaf));
        if (there.Kind == FolderHandle::EntryKind::Folder && !there.Link)
            return {};
        return Failed(SystemErrorText(ERROR_ALREADY_EXISTS));
    } catch (const FileError& e) {
        return Failed(e.Reason());
    }
}

InstallSystem::Result WindowsInstallSystem::RemoveHeldFolder(FolderHold& folder) {
    try {
        folder.Handle().RemoveSelf();
    } catch (const FileError& e) {
        return Failed(e.Reason());
    }
    return {};
}

BinaryFile WindowsInstallSystem::OpenPackage(const std::string& path) {
    // Read sharing only (the file layer's reading mode): other installs may
    // read it too, nobody may write, replace or delete it while it is held.
    return BinaryFile::Open(PathFromUtf8(path), BinaryFile::Mode::Read);
}

namespace {

class WindowsProgramCopy final : public InstallSystem::ProgramCopy {
public:
    WindowsProgramCopy(AdminOnlyFolder folder, const std::wstring& program)
        : ProgramCopy(WideToUtf8(program), WideToUtf8(folder.Path())), folder_(std::move(folder)) {}
    ~WindowsProgramCopy() override { folder_.Remove(); }

    InstallSystem::Result Remove() override {
        const DWORD error = folder_.Remove();
        return error == ERROR_SUCCESS ? InstallSystem::Result{}
                                      : InstallSystem::Failed(SystemErrorText(error));
    }

private:
    AdminOnlyFolder folder_;
};

} // namespace

InstallSystem::CopyResult WindowsInstallSystem::CopyToAdminFolder(const std::string& program) {
    CopyResult result;
    AdminOnlyFolder::Made made = AdminOnlyFolder::Create();
    if (!made.Folder.IsMade()) {
        result.Error = WideToUtf8(made.Path) + ": " + SystemErrorText(made.Error);
        return result;
    }
    std::wstring copy, failedPath;
    Sha256 digest;
    const DWORD error = made.Folder.CopyIn(Wide(program), copy, failedPath, &digest);
    if (error != ERROR_SUCCESS) {
        result.Error = WideToUtf8(failedPath) + ": " + SystemErrorText(error);
        return result; // the folder goes with `made`
    }
    result.Copy = std::make_unique<WindowsProgramCopy>(std::move(made.Folder), copy);
    result.Digest = digest.Final();
    result.Succeeded = true;
    return result;
}

InstallSystem::ProcessResult WindowsInstallSystem::RunProcess(const std::string& program,
                                                              const std::string& parameters,
                                                              bool visible, bool wait,
                                                              const std::string& workingFolder) {
    // The exit code is kept: the database server installer's outcome decides
    // the install's.
    ProcessResult result;
    // A bare name is never searched for: the setup runs with administrator
    // rights, and Windows would look beside the setup program first, often a
    // downloads folder. The system folder's own file runs, while the command
    // line keeps the bare name.
    std::wstring executable;
    if (program.find_first_of("\\/:") == std::string::npos)
        if (const std::wstring systemDir = GetSystemDir(); !systemDir.empty())
            executable = systemDir + Wide(program);
    const LaunchResult launch = LaunchProcess(Wide(program), Wide(parameters), visible, wait,
                                              Wide(workingFolder), executable);
    result.Succeeded = launch.Started;
    if (!launch.Started) {
        result.Error = SystemErrorText(launch.Error);
        return result;
    }
    if (wait)
        result.ExitCode = launch.ExitCode.value_or(STILL_ACTIVE); // a failed wait is no success
    return result;
}

namespace {

InstallSystem::Result RegistryResult(bool done, LONG error) {
    if (done)
        return {};
    return InstallSystem::Failed(SystemErrorText(static_cast<DWORD>(error)));
}

bool Missing(LONG error) {
    return Missing(static_cast<DWORD>(error));
}

// The place's key below HKEY_LOCAL_MACHINE, from its row.
std::wstring KeyOf(RegistryPlace place) {
    return Wide(RegistryPath(place));
}

} // namespace

InstallSystem::Result WindowsInstallSystem::CreateKey(RegistryPlace place) {
    LONG error = ERROR_SUCCESS;
    const bool created = CreateRegKey(HKEY_LOCAL_MACHINE, KeyOf(place), &error);
    return RegistryResult(created, error);
}

InstallSystem::Result WindowsInstallSystem::WriteValue(RegistryPlace place,
                                                       const RegistryValue& value,
                                                       WriteFailure failure) {
    LONG error = ERROR_SUCCESS;
    bool written = false;
    const std::wstring name = Wide(value.Name);
    if (value.Kind == RegistryValueKind::String) {
        written = WriteRegString(HKEY_LOCAL_MACHINE, KeyOf(place), name, Wide(value.Text), &error);
    } else if (std::optional<RegistryKey> key = RegistryKey::CreateOrOpen(
                   HKEY_LOCAL_MACHINE, KeyOf(place), KEY_READ | KEY_WRITE, &error)) {
        written = value.Kind == RegistryValueKind::Dword
                      ? key->WriteDword(name, value.Number, &error)
                      : key->WriteData(name, value.Type, value.Bytes, &error);
    }
    // Raised, the step stops (the uninstall entry's: its shortcuts are not made).
    if (!written && failure == WriteFailure::Raised)
        throw WinError("Failed to set data for '" + value.Name + "'", error);
    return RegistryResult(written, error);
}

InstallSystem::RegistryState
WindowsInstallSystem::ReadRegistry(RegistryPlace place, const std::vector<std::string>& names) {
    RegistryState state;
    LONG error = ERROR_SUCCESS;
    const std::optional<RegistryKey> key =
        RegistryKey::Open(HKEY_LOCAL_MACHINE, KeyOf(place), KEY_QUERY_VALUE, &error);
    if (!key) {
        state.Read = Missing(error);
        return state;
    }
    state.KeyExists = true;
    for (const std::string& name : names) {
        RegistryValue value{name, RegistryValueKind::Stored, {}, 0};
        DWORD type = REG_NONE;
        if (key->ReadData(Wide(name), type, value.Bytes, &error)) {
            value.Type = type;
            state.Values.push_back(std::move(value));
        } else if (!Missing(error)) {
            // A value that changed meanwhile, say: not known well enough to
            // be put back.
            state.Read = false;
        }
    }
    return state;
}

InstallSystem::Result WindowsInstallSystem::DeleteRegistryValue(RegistryPlace place,
                                                                const std::string& name) {
    LONG error = ERROR_SUCCESS;
    std::optional<RegistryKey> key =
        RegistryKey::Open(HKEY_LOCAL_MACHINE, KeyOf(place), KEY_SET_VALUE, &error);
    const bool deleted = key && key->DeleteValue(Wide(name), &error);
    return deleted || Missing(error) ? Result{} : RegistryResult(false, error);
}

InstallSystem::Result WindowsInstallSystem::DeleteRegistryKey(RegistryPlace place) {
    LONG error = ERROR_SUCCESS;
    const bool deleted = DeleteRegKey(HKEY_LOCAL_MACHINE, KeyOf(place), &error);
    return deleted || Missing(error) ? Result{} : RegistryResult(false, error);
}

std::vector<std::string> WindowsInstallSystem::ShortcutFiles(const std::string& baseName,
                                                             const std::string& linkName,
                                                             bool onDesktop) {
    std::vector<std::string> files;
    for (const std::wstring& file :
         zelvona::ShortcutFiles(Wide(baseName), Wide(linkName), onDesktop))
        files.push_back(WideToUtf8(file));
    return files;
}

std::vector<InstallSystem::SavedLink>
WindowsInstallSystem::CreateShortcut(const std::string& folder, const std::string& baseName,
                                     const std::string& linkName, bool onDesktop) {
    std::vector<SavedLink> links;
    for (const LinkFileResult& file :
         zelvona::CreateShortcut(Wide(folder), Wide(baseName), Wide(linkName), onDesktop)) {
        SavedLink link;
        link.OnDesktop = file.OnDesktop;
        link.File = WideToUtf8(file.File);
        if (FAILED(file.Saved))
            link.Saved =
                Failed(file.File.empty() ? std::string(kLinkFolderUnknownText)
                                         : SystemErrorText(static_cast<DWORD>(file.Saved)));
        links.push_back(std::move(link));
    }
    return links;
}

InstallSystem::StartResult WindowsInstallSystem::StartProgram(const std::string& program,
                                                              const std::string& workingFolder) {
    // As the signed-in user, and in its own folder: the product must neither
    // inherit the setup's administrator rights nor look for its libraries
    // where the setup was started from. Where the shell cannot start it for
    // the user, it is not started; the log says why.
    StartResult result;
    const UserLaunchResult launch = StartAsSignedInUser(Wide(program), {}, Wide(workingFolder));
    switch (launch.Way) {
    case UserLaunchWay::ThroughDesktopShell:
        result.Succeeded = true;
        result.Way = std::string(kStartedAsUserText);
        break;
    case UserLaunchWay::Directly:
        result.Succeeded = true;
        result.Way = std::string(kStartedDirectlyText);
        break;
    case UserLaunchWay::NotStarted:
        result.Error = WideToUtf8(launch.Error);
        break;
    case UserLaunchWay::Withheld:
        result.Error =
            std::string(launch.Rights == RightsBesideShell::AnotherUser ? kWithheldAnotherUserText
                        : launch.Rights == RightsBesideShell::NoShell   ? kWithheldNoShellText
                                                                        : kWithheldElevatedText);
        if (!launch.Error.empty())
            result.Error += " (" + WideToUtf8(launch.Error) + ")";
        break;
    }
    return result;
}

InstallSystem::RestartResult WindowsInstallSystem::RequestRestart() {
    RestartResult result;
    // Without the shutdown privilege enabled in the token the request is refused.
    UniqueHandle token;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                            token.Put()) ||
        !::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) ||
        !::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) ||
        ::GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        result.Error = LastErrorText();
        return result;
    }
    if (!::ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION |
                                         SHTDN_REASON_MINOR_INSTALLATION |
                                         SHTDN_REASON_FLAG_PLANNED)) {
        result.Error = LastErrorText();
        return result;
    }
    result.Succeeded = true;
    return result;
}

} // namespace zelvona::install
