// The registry routines the install's adapter reaches its places through:
// keys made, opened and deleted, values written (of any type, byte for
// byte), read back exactly and deleted. Every key is opened in the 32-bit
// view (see WinTwin.h), where the shipped 32-bit program keeps it.
//
// One policy for all of them: a failure is reported, by a false result and
// the system's code in `error` when asked for, and never raised. Whether it
// matters is the caller's to say: the settings' failures are silent by
// design, a value of the uninstall entry that cannot be written is raised by
// the install's adapter, as its plan says.
#pragma once

#include "WinHandles.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvona {

class RegistryKey {
public:
    // Opens root\subKey, creating it (and missing parents) when it does not
    // exist; std::nullopt when it can be neither opened nor created.
    // `access` is combined with the 32-bit view flag.
    static std::optional<RegistryKey> CreateOrOpen(HKEY root, std::wstring_view subKey,
                                                   REGSAM access = KEY_ALL_ACCESS,
                                                   LONG* error = nullptr);
    // Opens an existing key only; std::nullopt when it is missing or refused.
    static std::optional<RegistryKey> Open(HKEY root, std::wstring_view subKey,
                                           REGSAM access = KEY_READ, LONG* error = nullptr);

    // Writes one value, replacing one of the same name. A REG_SZ is stored
    // as UTF-16 with its terminating NUL counted in the size.
    bool WriteString(std::wstring_view name, std::wstring_view value, LONG* error = nullptr);
    bool WriteDword(std::wstring_view name, std::uint32_t value, LONG* error = nullptr);
    // Writes one value of any type, its bytes exactly as given.
    bool WriteData(std::wstring_view name, DWORD type, const std::string& bytes,
                   LONG* error = nullptr);
    // Reads one value exactly: its type and its bytes, as the registry holds
    // them. False for a missing value too (ERROR_FILE_NOT_FOUND).
    bool ReadData(std::wstring_view name, DWORD& type, std::string& bytes,
                  LONG* error = nullptr) const;
    // Deletes one value; a missing one fails with ERROR_FILE_NOT_FOUND.
    bool DeleteValue(std::wstring_view name, LONG* error = nullptr);

    HKEY Get() const noexcept { return key_.Get(); }

private:
    explicit RegistryKey(UniqueHKey key) noexcept : key_(std::move(key)) {}
    UniqueHKey key_;
};

// Creates (or opens) root\subKey with read and write access and closes it
// again.
bool CreateRegKey(HKEY root, std::wstring_view subKey, LONG* error = nullptr);

// Writes one REG_SZ value, creating the key when needed. False also when the
// key could not be created or opened.
bool WriteRegString(HKEY root, std::wstring_view subKey, std::wstring_view valueName,
                    std::wstring_view value, LONG* error = nullptr);

// Deletes root\subKey with its values, never one that has keys below it; a
// missing one fails with ERROR_FILE_NOT_FOUND.
bool DeleteRegKey(HKEY root, std::wstring_view subKey, LONG* error = nullptr);

} // namespace zelvona
