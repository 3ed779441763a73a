#include "FolderSafety.h"

#include "ServiceRules.h"
#include "WinError.h"

#include <aclapi.h>
#include <sddl.h>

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

DWORD CreateAdministratorsFolder(const std::wstring& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            AdministratorsFolderSddl().c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return ::GetLastError();
    UniqueLocalMemory ownedDescriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
    return ::CreateDirectoryW(folder.c_str(), &attributes) ? ERROR_SUCCESS : ::GetLastError();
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
