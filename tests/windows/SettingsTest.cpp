// Product settings and registry keys, read back from the real registry in the
// 32-bit view, where the shipped program's keys lie on 64-bit Windows.
#include "Registry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvona {
namespace {

const std::wstring kKey = L"SOFTWARE\\Zelvona";
const std::wstring kUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZelvonaTeszt";

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    bool found = false;
};

// Reads a value through an explicit view: KEY_WOW64_32KEY or KEY_WOW64_64KEY.
StoredValue ReadValue(const std::wstring& subKey, const std::wstring& name, REGSAM view) {
    StoredValue value;
    UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | view, key.Put()) !=
        ERROR_SUCCESS) {
        key.Release();
        return value;
    }
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type, nullptr, &size) !=
        ERROR_SUCCESS)
        return value;
    value.bytes.resize(size);
    value.found = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type,
                                   value.bytes.data(), &size) == ERROR_SUCCESS;
    value.bytes.resize(size);
    return value;
}

std::wstring AsText(const StoredValue& value) {
    const size_t chars = value.bytes.size() / sizeof(wchar_t);
    std::wstring text(reinterpret_cast<const wchar_t*>(value.bytes.data()), chars);
    if (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// The value as the ANSI interface gives it: what the program's readers see.
std::pair<std::string, DWORD> ReadAnsi(const std::wstring& subKey, const std::wstring& name) {
    UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY,
                      key.Put()) != ERROR_SUCCESS) {
        key.Release();
        return {};
    }
    char buffer[1024];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const std::string narrowName = WideToUtf8(name); // value names here are ASCII
    if (RegQueryValueExA(key.Get(), narrowName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return {};
    return {std::string(buffer, size), size};
}

DWORD ValueCount(const std::wstring& subKey) {
    UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY,
                      key.Put()) != ERROR_SUCCESS) {
        key.Release();
        return 0;
    }
    DWORD count = 0;
    RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                     nullptr, nullptr, nullptr, nullptr);
    return count;
}

bool KeyExists(const std::wstring& subKey, REGSAM view) {
    UniqueHKey key;
    const bool found = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | view,
                                     key.Put()) == ERROR_SUCCESS;
    if (!found)
        key.Release();
    return found;
}

class RegistryTest : public testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kKey);
        test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
};

TEST_F(RegistryTest, CreateRegKeyCreatesInThe32BitViewAndReopens) {
    ASSERT_FALSE(KeyExists(kKey, KEY_WOW64_32KEY));
    EXPECT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, kKey));
    EXPECT_TRUE(KeyExists(kKey, KEY_WOW64_32KEY));
    EXPECT_EQ(ValueCount(kKey), 0u);
    EXPECT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, kKey)); // an existing key is simply opened

    // Where a 32-bit program's HKLM\SOFTWARE writes land, seen from the 64-bit view.
    EXPECT_FALSE(KeyExists(kKey, KEY_WOW64_64KEY));
    EXPECT_TRUE(KeyExists(L"SOFTWARE\\Wow6432Node\\Zelvona", KEY_WOW64_64KEY));
}

TEST_F(RegistryTest, WriteRegStringStoresRegSzWithItsTerminatingNul) {
    ASSERT_EQ(GetACP(), 1250u) << "not a Hungarian system: run under Wine with LANG=hu_HU.UTF-8";
    const std::wstring values[] = {
        L"1",
        L"",
        L"C:\\Program Files (x86)\\Zelvona",
        L"C:\\ProgramData\\Zelvona Adatok\\Ügyfelek őrzője ÁÉÍÓÖŐÚÜŰ áéíóöőúüű",
    };
    int n = 0;
    for (const std::wstring& text : values) {
        const std::wstring name = L"Ertek" + std::to_wstring(++n);
        ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kKey, name, text));
        const StoredValue stored = ReadValue(kKey, name, KEY_WOW64_32KEY);
        ASSERT_TRUE(stored.found);
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(stored.bytes.size(), (text.size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(AsText(stored), text);

        // Through the ANSI interface on a Hungarian system: Windows-1250 bytes,
        // the byte count being the length plus one for the NUL, as the ANSI
        // writer would have stored them.
        const auto [ansi, size] = ReadAnsi(kKey, name);
        EXPECT_EQ(size, text.size() + 1);
        std::string expected(text.size(), '\0');
        WideCharToMultiByte(1250, 0, text.data(), static_cast<int>(text.size()), expected.data(),
                            static_cast<int>(expected.size()), nullptr, nullptr);
        expected += '\0';
        EXPECT_EQ(ansi, expected);
    }
    EXPECT_EQ(ValueCount(kKey), std::size(values));
}

TEST_F(RegistryTest, WriteRegStringReplacesAndCreatesMissingKeys) {
    const std::wstring deep = kKey + L"\\Uj\\Melyebb";
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, deep, L"InstallPath", L"C:\\Regi"));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, deep, L"InstallPath", L"C:\\Uj"));
    EXPECT_EQ(AsText(ReadValue(deep, L"InstallPath", KEY_WOW64_32KEY)), L"C:\\Uj");
    EXPECT_EQ(ValueCount(deep), 1u);
}

TEST_F(RegistryTest, KeysThatCannotBeOpenedGiveFalseAndTheSystemsCode) {
    const HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
    LONG error = ERROR_SUCCESS;
    EXPECT_FALSE(CreateRegKey(bogus, kKey, &error));
    EXPECT_NE(error, ERROR_SUCCESS);
    error = ERROR_SUCCESS;
    EXPECT_FALSE(WriteRegString(bogus, kKey, L"InstallPath", L"C:\\x", &error));
    EXPECT_NE(error, ERROR_SUCCESS);
    error = ERROR_SUCCESS;
    EXPECT_FALSE(RegistryKey::CreateOrOpen(bogus, kUninstallKey, KEY_ALL_ACCESS, &error));
    EXPECT_NE(error, ERROR_SUCCESS);
}

TEST_F(RegistryTest, RegistryKeyWritesUninstallValueKinds) {
    {
        auto key = RegistryKey::CreateOrOpen(HKEY_LOCAL_MACHINE, kUninstallKey);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key->WriteString(L"DisplayName", L"Zelvona"));
        EXPECT_TRUE(key->WriteString(L"LangID", L"1038"));
        EXPECT_TRUE(key->WriteDword(L"NoModify", 1));
        EXPECT_TRUE(key->WriteDword(L"NoRepair", 1));
        EXPECT_TRUE(key->WriteString(
            L"UninstallString", L"\"C:\\Program Files (x86)\\Zelvona\\ZelvonaEltavolito.exe\""));
        EXPECT_TRUE(key->WriteString(L"DisplayName", L"Zelvona 2")); // replaced
    }
    const StoredValue langId = ReadValue(kUninstallKey, L"LangID", KEY_WOW64_32KEY);
    EXPECT_EQ(langId.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(AsText(langId), L"1038");
    for (const wchar_t* name : {L"NoModify", L"NoRepair"}) {
        const StoredValue flag = ReadValue(kUninstallKey, name, KEY_WOW64_32KEY);
        EXPECT_EQ(flag.type, static_cast<DWORD>(REG_DWORD));
        ASSERT_EQ(flag.bytes.size(), 4u);
        EXPECT_EQ(*reinterpret_cast<const DWORD*>(flag.bytes.data()), 1u);
    }
    EXPECT_EQ(AsText(ReadValue(kUninstallKey, L"DisplayName", KEY_WOW64_32KEY)), L"Zelvona 2");
    EXPECT_EQ(AsText(ReadValue(kUninstallKey, L"UninstallString", KEY_WOW64_32KEY)),
              L"\"C:\\Program Files (x86)\\Zelvona\\ZelvonaEltavolito.exe\"");
    EXPECT_FALSE(KeyExists(kUninstallKey, KEY_WOW64_64KEY));
}

// Every writer reports, none raises: what a failure means is the caller's.
TEST_F(RegistryTest, ValuesThatCannotBeWrittenAreReportedWithTheSystemsCode) {
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, kUninstallKey));
    auto readOnly = RegistryKey::Open(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ);
    ASSERT_TRUE(readOnly);
    LONG error = ERROR_SUCCESS;
    EXPECT_FALSE(readOnly->WriteString(L"DisplayName", L"Zelvona", &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    error = ERROR_SUCCESS;
    EXPECT_FALSE(readOnly->WriteDword(L"NoModify", 1, &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(ValueCount(kUninstallKey), 0u);
    EXPECT_FALSE(RegistryKey::Open(HKEY_LOCAL_MACHINE, kUninstallKey + L"\\Nincs"));
}

} // namespace
} // namespace zelvona
