// Fixtures for the Windows tests: temporary folders, files, registry clean-up,
// the helper programs beside the test program.
#pragma once

#include "ShellFolders.h"
#include "WinError.h"
#include "WinHandles.h"
#include "WinTwin.h"

#include <windows.h>
#include <winternl.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zelvona::test {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed at scope end.
class TempFolder {
public:
    explicit TempFolder(std::wstring_view name = L"zelvona-test") {
        static unsigned counter = 0;
        path_ = fs::temp_directory_path() /
                (std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    std::wstring str() const { return path_.wstring(); }
    fs::path operator/(const fs::path& rel) const { return path_ / rel; }

private:
    fs::path path_;
};

inline std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A helper program built beside the test program (tests/windows/helpers).
// The key=value lines of a recording stand-in's block
// (tests/windows/helpers/recorder.cpp).
inline std::map<std::string, std::string> ParseRecord(const std::string& text) {
    std::map<std::string, std::string> record;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            record[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return record;
}

inline fs::path HelperProgram(std::wstring_view name) {
    return fs::path(GetInstallerDir()) / (std::wstring(name) + L".exe");
}

// Sets an environment variable for the test's lifetime (inherited by children).
class ScopedEnv {
public:
    ScopedEnv(std::wstring name, const std::wstring& value) : name_(std::move(name)) {
        SetEnvironmentVariableW(name_.c_str(), value.c_str());
    }
    ~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring name_;
};

// Deletes a registry key tree in the 32-bit view (where the program writes).
inline void DeleteKeyTree(HKEY root, const std::wstring& subKey) {
    UniqueHKey key;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_ALL_ACCESS | kRegistryView, key.Put()) != ERROR_SUCCESS) {
        key.Release();
        return;
    }
    RegDeleteTreeW(key.Get(), nullptr);
    key.Reset();
    RegDeleteKeyExW(root, subKey.c_str(), kRegistryView, 0);
}

// A primary token of the unelevated half of this process's split token: a
// standard user's rights, as the signed-in person's own programs have them.
inline UniqueHandle UnelevatedToken() {
    UniqueHandle own, primary;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.Put()) ||
        !::GetTokenInformation(own.Get(), TokenLinkedToken, &linked, sizeof linked, &size))
        return primary;
    const UniqueHandle linkedToken(linked.LinkedToken);
    ::DuplicateTokenEx(linkedToken.Get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                       TokenPrimary, primary.Put());
    return primary;
}

// How many handles this process holds, from the system's handle table
// (GetProcessHandleCount is a stub under Wine).
inline long OwnHandleCount() {
    struct Entry {
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ULONG access;
    };
    struct Table {
        ULONG count;
        Entry entries[1];
    };
    using Query = NTSTATUS(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    std::vector<char> buffer(1 << 20);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const NTSTATUS status = query(16 /* SystemHandleInformation */, buffer.data(),
                                      static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) {
            const auto* table = reinterpret_cast<const Table*>(buffer.data());
            long own = 0;
            for (ULONG i = 0; i < table->count; ++i)
                own += table->entries[i].ownerPid == GetCurrentProcessId();
            return own;
        }
        buffer.resize(buffer.size() * 2);
    }
    return -1;
}

} // namespace zelvona::test
