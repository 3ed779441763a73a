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

std::optional<RegistryKey> RegistryKey::Open(HKEY root, std::wstring_view subKey, REGSAM access) {
    const std::wstring path(subKey);
    UniqueHKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, access | kRegistryView, key.Put()) !=
        ERROR_SUCCESS) {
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

bool CreateRegKey(HKEY root, std::wstring_view subKey, LONG* error) {
    return RegistryKey::CreateOrOpen(root, subKey, KEY_READ | KEY_WRITE, error).has_value();
}

bool WriteRegString(HKEY root, std::wstring_view subKey, std::wstring_view valueName,
                    std::wstring_view value, LONG* error) {
    auto key = RegistryKey::CreateOrOpen(root, subKey, KEY_READ | KEY_WRITE, error);
    return key && key->WriteString(valueName, value, error);
}

} // namespace zelvona
