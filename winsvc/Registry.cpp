#include "Registry.h"

#include "WinTwin.h"

#include <string>

namespace zelvona {

namespace {

bool Done(LONG status, LONG* error) {
    if (error)
        *error = status;
    return status == ERROR_SUCCESS;
}

bool SetValue(HKEY key, std::wstring_view name, DWORD type, const void* data, DWORD size,
              LONG* error) {
    const std::wstring valueName(name);
    return Done(
        ::RegSetValueExW(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size),
        error);
}

} // namespace

std::optional<RegistryKey> RegistryKey::CreateOrOpen(HKEY root, std::wstring_view subKey,
                                                     REGSAM access, LONG* error) {
    const std::wstring path(subKey);
    UniqueHKey key;
    if (!Done(::RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                access | kRegistryView, nullptr, key.Put(), nullptr),
              error)) {
        key.Release(); // nothing was obtained
        return std::nullopt;
    }
    return RegistryKey(std::move(key));
}

std::optional<RegistryKey> RegistryKey::Open(HKEY root, std::wstring_view subKey, REGSAM access,
                                             LONG* error) {
    const std::wstring path(subKey);
    UniqueHKey key;
    if (!Done(::RegOpenKeyExW(root, path.c_str(), 0, access | kRegistryView, key.Put()), error)) {
        key.Release();
        return std::nullopt;
    }
    return RegistryKey(std::move(key));
}

bool RegistryKey::WriteString(std::wstring_view name, std::wstring_view value, LONG* error) {
    const std::wstring data(value);
    return SetValue(key_.Get(), name, REG_SZ, data.c_str(),
                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)), error);
}

bool RegistryKey::WriteDword(std::wstring_view name, std::uint32_t value, LONG* error) {
    const DWORD data = value;
    return SetValue(key_.Get(), name, REG_DWORD, &data, sizeof data, error);
}

bool RegistryKey::WriteData(std::wstring_view name, DWORD type, const std::string& bytes,
                            LONG* error) {
    return SetValue(key_.Get(), name, type, bytes.data(), static_cast<DWORD>(bytes.size()), error);
}

bool RegistryKey::ReadData(std::wstring_view name, DWORD& type, std::string& bytes,
                           LONG* error) const {
    const std::wstring valueName(name);
    DWORD size = 0;
    LONG status = ::RegQueryValueExW(key_.Get(), valueName.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        // A value that grows between the two calls fails with ERROR_MORE_DATA:
        // it is not known well enough to be put back.
        bytes.assign(size, '\0');
        status = ::RegQueryValueExW(key_.Get(), valueName.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(bytes.data()), &size);
        bytes.resize(size);
    }
    return Done(status, error);
}

bool RegistryKey::DeleteValue(std::wstring_view name, LONG* error) {
    const std::wstring valueName(name);
    return Done(::RegDeleteValueW(key_.Get(), valueName.c_str()), error);
}

bool CreateRegKey(HKEY root, std::wstring_view subKey, LONG* error) {
    return RegistryKey::CreateOrOpen(root, subKey, KEY_READ | KEY_WRITE, error).has_value();
}

bool WriteRegString(HKEY root, std::wstring_view subKey, std::wstring_view valueName,
                    std::wstring_view value, LONG* error) {
    auto key = RegistryKey::CreateOrOpen(root, subKey, KEY_READ | KEY_WRITE, error);
    return key && key->WriteString(valueName, value, error);
}

bool DeleteRegKey(HKEY root, std::wstring_view subKey, LONG* error) {
    const std::wstring path(subKey);
    // RegDeleteKeyExW, the call that names a view, is missing on 32-bit XP;
    // the 32-bit program is in its own view anyway.
#ifdef _WIN64
    return Done(::RegDeleteKeyExW(root, path.c_str(), kRegistryView, 0), error);
#else
    return Done(::RegDeleteKeyW(root, path.c_str()), error);
#endif
}

} // namespace zelvona
