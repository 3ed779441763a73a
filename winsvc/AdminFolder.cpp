#include "AdminFolder.h"

#include "FolderSafety.h"
#include "ServiceRules.h"
#include "WinHandles.h"

#include <ntsecapi.h> // RtlGenRandom

#include <utility>

namespace zelvona {

namespace {

// The system's own temporary folder. The user's (%TEMP%, under the profile)
// is theirs: they could rename our folder away and put one of theirs in its
// place. In this one users may add entries but neither list, rename nor
// remove those of others.
std::wstring SystemTempFolder() {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return WithTrailingBackslash(std::wstring_view(windows, length)) + L"Temp";
}

// 128 bits from the system's generator: a name nobody can make in advance.
bool RandomName(std::wstring& name) {
    unsigned char bytes[16] = {};
    if (!RtlGenRandom(bytes, sizeof bytes))
        return false;
    static const wchar_t kHex[] = L"0123456789abcdef";
    name = L"Zelvona-";
    for (const unsigned char byte : bytes) {
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    return true;
}

template <typename F> void ForEachEntry(const std::wstring& folder, F&& visit) {
    WIN32_FIND_DATAW entry{};
    // FindExInfoStandard and no large fetch: both known to Windows XP.
    UniqueFind find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoStandard, &entry,
                                       FindExSearchNameMatch, nullptr, 0));
    if (!find)
        return;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            visit(folder + L"\\" + name, entry);
    } while (::FindNextFileW(find.Get(), &entry));
}

// Only Administrators and SYSTEM can have put anything in our folder, so all
// of it goes; a link is removed itself, never followed.
DWORD RemoveTree(const std::wstring& folder) {
    ForEachEntry(folder, [](const std::wstring& path, const WIN32_FIND_DATAW& entry) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            ::RemoveDirectoryW(path.c_str());
        } else {
            RemoveTree(path);
        }
    });
    return ::RemoveDirectoryW(folder.c_str()) ? ERROR_SUCCESS : ::GetLastError();
}

} // namespace

AdminOnlyFolder::AdminOnlyFolder(AdminOnlyFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

AdminOnlyFolder& AdminOnlyFolder::operator=(AdminOnlyFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

AdminOnlyFolder::Made AdminOnlyFolder::Create() {
    Made made;
    const std::wstring parent = SystemTempFolder();
    std::wstring name;
    if (parent.empty() || !RandomName(name)) {
        made.Error = ::GetLastError() ? ::GetLastError() : ERROR_PATH_NOT_FOUND;
        made.Path = parent;
        return made;
    }
    made.Path = parent + L"\\" + name;
    // A folder someone else made is never taken for ours.
    made.Error = CreateAdministratorsFolder(made.Path, FolderUsers::None);
    if (made.Error != ERROR_SUCCESS)
        return made;
    made.Folder.path_ = made.Path;
    return made;
}

DWORD AdminOnlyFolder::CopyIn(const std::wstring& source, std::wstring& copy,
                              std::wstring& failedPath, Sha256* digest) {
    // Read sharing only: nobody writes, renames or deletes the source while
    // it is copied, so what is copied is one file's bytes, whole.
    UniqueHandle in(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    if (!in || !::GetFileSizeEx(in.Get(), &size)) {
        failedPath = source;
        return ::GetLastError();
    }
    const size_t slash = source.find_last_of(L"\\/");
    const std::wstring target =
        path_ + L"\\" + (slash == std::wstring::npos ? source : source.substr(slash + 1));
    UniqueHandle out(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
        failedPath = target;
        return ::GetLastError();
    }
    static constexpr DWORD kPiece = 1 << 16;
    std::string buffer(kPiece, '\0');
    LONGLONG copied = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in.Get(), buffer.data(), kPiece, &got, nullptr)) {
            failedPath = source;
            return ::GetLastError();
        }
        if (got == 0)
            break;
        DWORD put = 0;
        if (!::WriteFile(out.Get(), buffer.data(), got, &put, nullptr) || put != got) {
            failedPath = target;
            return put != got && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL
                                                                   : ::GetLastError();
        }
        if (digest)
            digest->Update(buffer.data(), got);
        copied += got;
    }
    // Nobody could write to the source meanwhile: a size that differs is a
    // device that read short, and such a copy is not run.
    if (copied != size.QuadPart) {
        failedPath = source;
        return ERROR_READ_FAULT;
    }
    copy = target;
    return ERROR_SUCCESS;
}

DWORD AdminOnlyFolder::Remove() noexcept {
    if (path_.empty())
        return ERROR_SUCCESS;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 30; ++attempt) {
        error = RemoveTree(path_);
        if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND ||
            error == ERROR_PATH_NOT_FOUND) {
            path_.clear();
            return ERROR_SUCCESS;
        }
        ::Sleep(100);
    }
    // Still in use: gone at the next restart, what it holds first.
    ForEachEntry(path_, [](const std::wstring& entry, const WIN32_FIND_DATAW&) {
        ::MoveFileExW(entry.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    });
    ::MoveFileExW(path_.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    path_.clear();
    return error;
}

} // namespace zelvona
