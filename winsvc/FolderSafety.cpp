#include "FolderSafety.h"

#include "ServiceRules.h"
#include "WinError.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <vector>

namespace zelvona {

namespace {

std::string SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!sid || !::ConvertSidToStringSidW(sid, &text))
        return {};
    UniqueLocalMemory owned(text);
    return WideToUtf8(text);
}

// A SID of this process's token (TokenUser or TokenOwner) as text; empty
// when it cannot be read.
std::string TokenSid(TOKEN_INFORMATION_CLASS kind) {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Put()))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.Get(), kind, buffer.data(), size, &size))
        return {};
    return SidText(kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                     : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner);
}

std::wstring AccountName(PSID sid) {
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return domainSize > 0 && domain[0] ? std::wstring(domain) + L"\\" + name : name;
    const std::string text = SidText(sid);
    return text.empty() ? L"?" : Utf8ToWide(text);
}

} // namespace

HeldFolderHandle HoldFolder(const std::wstring& folder, bool made) {
    HeldFolderHandle held;
    held.Handle.Reset(
        ::CreateFileW(folder.c_str(), made ? kMadeFolderHoldAccess : kFolderHoldAccess,
                      kFolderHoldSharing, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held.Handle) {
        held.Error = ::GetLastError();
        return held;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(held.Handle.Get(), &information)) {
        held.Error = ::GetLastError();
        return held;
    }
    held.Attributes = information.dwFileAttributes;
    return held;
}

FolderOwner OwnerOf(HANDLE folder) {
    FolderOwner result;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = ::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                           &owner, nullptr, nullptr, nullptr, &descriptor);
    UniqueLocalMemory ownedDescriptor(descriptor);
    if (status != ERROR_SUCCESS || !owner) {
        result.Error = status != ERROR_SUCCESS ? status : ERROR_INVALID_SECURITY_DESCR;
        return result;
    }
    const std::string user = TokenSid(TokenUser), defaultOwner = TokenSid(TokenOwner);
    result.Trusted = IsTrustedFolderOwner(SidText(owner), {user, defaultOwner});
    if (!result.Trusted)
        result.Name = AccountName(owner);
    return result;
}

bool IsTrustedSid(std::string_view sid) {
    const std::string user = TokenSid(TokenUser), defaultOwner = TokenSid(TokenOwner);
    return IsTrustedFolderOwner(sid, {user, defaultOwner});
}

std::wstring AccountNameOfSid(const std::string& sid) {
    PSID binary = nullptr;
    if (!::ConvertStringSidToSidW(Utf8ToWide(sid).c_str(), &binary))
        return Utf8ToWide(sid);
    UniqueLocalMemory owned(binary);
    return AccountName(binary);
}

DWORD CreateAdministratorsFolder(const std::wstring& folder, FolderUsers users) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            AdministratorsFolderSddl(users).c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return ::GetLastError();
    UniqueLocalMemory ownedDescriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
    // Fails on anything at the name, a link included.
    return ::CreateDirectoryW(folder.c_str(), &attributes) ? ERROR_SUCCESS : ::GetLastError();
}

namespace {

struct OwnDacl {
    DWORD Error = ERROR_SUCCESS;
    UniqueLocalMemory Descriptor;
    PACL Dacl = nullptr; // inside Descriptor; null: no list at all
    SECURITY_DESCRIPTOR_CONTROL Control = 0;
};

OwnDacl ReadDacl(HANDLE object) {
    OwnDacl own;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    own.Error = ::GetSecurityInfo(object, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &own.Dacl, nullptr, &descriptor);
    own.Descriptor.Reset(descriptor);
    DWORD revision = 0;
    if (own.Error == ERROR_SUCCESS &&
        !::GetSecurityDescriptorControl(descriptor, &own.Control, &revision))
        own.Error = ::GetLastError();
    return own;
}

std::vector<AclEntryRead> EntriesOf(const ACL* acl) {
    std::vector<AclEntryRead> entries;
    if (!acl) {
        // No list: everyone may do everything.
        entries.push_back({ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                           GENERIC_ALL, "S-1-1-0"});
        return entries;
    }
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* raw = nullptr;
        if (!::GetAce(const_cast<ACL*>(acl), i, &raw))
            break;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        const auto* basic = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        AclEntryRead entry{header->AceType, header->AceFlags, basic->Mask, {}};
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
            entry.Sid = SidText(const_cast<DWORD*>(&basic->SidStart));
            break;
        default:
            break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The one object's own descriptor, nothing propagated below it.
DWORD SetOwnDacl(HANDLE object, PACL dacl, SECURITY_DESCRIPTOR_CONTROL control) {
    SECURITY_DESCRIPTOR descriptor;
    constexpr SECURITY_DESCRIPTOR_CONTROL kept = SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED;
    if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor, kept, control & kept))
        return ::GetLastError();
    return ::SetKernelObjectSecurity(object, DACL_SECURITY_INFORMATION, &descriptor)
               ? ERROR_SUCCESS
               : ::GetLastError();
}

} // namespace

AclRead ReadOwnAcl(HANDLE object) {
    AclRead read;
    const OwnDacl own = ReadDacl(object);
    read.Error = own.Error;
    if (own.Error == ERROR_SUCCESS)
        read.Entries = EntriesOf(own.Dacl);
    return read;
}

DWORD WithAllowEntry(const ACL* acl, PSID sid, ACCESS_MASK mask, BYTE flags, bool merge,
                     size_t index, std::vector<BYTE>& out) {
    const DWORD count = acl ? acl->AceCount : 0;
    if (index > count || (merge && index == count))
        return ERROR_INVALID_PARAMETER;
    DWORD size = sizeof(ACL);
    for (DWORD i = 0; i < count; ++i) {
        void* ace = nullptr;
        if (!::GetAce(const_cast<ACL*>(acl), i, &ace))
            return ::GetLastError();
        size += static_cast<const ACE_HEADER*>(ace)->AceSize;
    }
    if (!merge)
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sid);
    size = (size + 3) & ~3u;
    const DWORD revision = acl && acl->AclRevision > ACL_REVISION ? acl->AclRevision : ACL_REVISION;
    out.assign(size, 0);
    auto* made = reinterpret_cast<ACL*>(out.data());
    if (!::InitializeAcl(made, size, revision))
        return ::GetLastError();
    for (DWORD i = 0; i <= count; ++i) {
        if (!merge && i == index &&
            !::AddAccessAllowedAceEx(made, revision, flags, mask, sid))
            return ::GetLastError();
        if (i == count)
            break;
        void* ace = nullptr;
        ::GetAce(const_cast<ACL*>(acl), i, &ace);
        if (!::AddAce(made, revision, MAXDWORD, ace, static_cast<const ACE_HEADER*>(ace)->AceSize))
            return ::GetLastError();
        if (merge && i == index) {
            void* copied = nullptr;
            ::GetAce(made, made->AceCount - 1, &copied);
            static_cast<ACCESS_ALLOWED_ACE*>(copied)->Mask |= mask;
        }
    }
    return ERROR_SUCCESS;
}

DWORD AddAllowEntry(HANDLE object, const std::string& sid, ACCESS_MASK mask, BYTE flags,
                    const AclPlacement& place) {
    PSID binary = nullptr;
    if (!::ConvertStringSidToSidW(Utf8ToWide(sid).c_str(), &binary))
        return ::GetLastError();
    UniqueLocalMemory ownedSid(binary);
    const OwnDacl own = ReadDacl(object);
    if (own.Error != ERROR_SUCCESS)
        return own.Error;
    const auto [merge, index] = place(EntriesOf(own.Dacl));
    std::vector<BYTE> made;
    if (const DWORD error = WithAllowEntry(own.Dacl, binary, mask, flags, merge, index, made);
        error != ERROR_SUCCESS)
        return error;
    return SetOwnDacl(object, reinterpret_cast<ACL*>(made.data()), own.Control);
}

DWORD ProtectForAdministrators(HANDLE object) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            AdministratorsFolderSddl(FolderUsers::ReadAndRun).c_str(), SDDL_REVISION_1, &descriptor,
            nullptr))
        return ::GetLastError();
    UniqueLocalMemory owned(descriptor);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ||
        !::GetSecurityDescriptorControl(descriptor, &control, &revision))
        return ::GetLastError();
    return SetOwnDacl(object, dacl, control);
}

DWORD OpenFileInHeldFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                           UniqueHandle& file) {
    using NtCreateFileCall = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
    using StatusToErrorCall = ULONG(NTAPI*)(LONG);
    constexpr ULONG kFileOpen = 1, kNonDirectory = 0x40, kSynchronous = 0x20,
                    kOpenReparsePoint = 0x00200000, kCaseInsensitive = 0x40;
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos)
        return ERROR_INVALID_NAME;
    // ntdll is loaded in every process, and no import of it is needed.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto create = ntdll ? reinterpret_cast<NtCreateFileCall>(
                                    reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtCreateFile")))
                              : nullptr;
    const auto toError = ntdll ? reinterpret_cast<StatusToErrorCall>(reinterpret_cast<void*>(
                                     ::GetProcAddress(ntdll, "RtlNtStatusToDosError")))
                               : nullptr;
    if (!create || !toError)
        return ERROR_PROC_NOT_FOUND;
    UNICODE_STRING leaf;
    leaf.Buffer = const_cast<wchar_t*>(name.c_str());
    leaf.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    leaf.MaximumLength = leaf.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &leaf, kCaseInsensitive, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE opened = nullptr;
    const LONG result =
        create(&opened, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr,
               0, FILE_SHARE_READ, kFileOpen, kNonDirectory | kSynchronous | kOpenReparsePoint,
               nullptr, 0);
    if (result < 0)
        return toError(result);
    file.Reset(opened);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.Get(), &information)) {
        const DWORD error = ::GetLastError();
        file.Reset();
        return error;
    }
    if ((information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        information.nNumberOfLinks != 1) {
        file.Reset();
        return ERROR_CANT_ACCESS_FILE;
    }
    return ERROR_SUCCESS;
}

bool KeepsAccessLists(const std::wstring& path) {
    std::wstring volume(MAX_PATH + 1, L'\0');
    if (!::GetVolumePathNameW(path.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
        return false;
    volume.resize(::wcslen(volume.c_str()));
    DWORD flags = 0;
    if (!::GetVolumeInformationW(WithTrailingBackslash(volume).c_str(), nullptr, 0, nullptr,
                                 nullptr, &flags, nullptr, 0))
        return false;
    return (flags & FILE_PERSISTENT_ACLS) != 0;
}

} // namespace zelvona
