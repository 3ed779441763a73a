// The install's registry by place, and the run's way back, against the real
// registry under Wine, in the 32-bit view where the shipped program keeps its
// keys: each place is the key its row names, and a value the run writes over
// is put back by the rollback with its earlier type and bytes, whatever they
// were. The same cases the native fakes are held to (tests/native).
#include "TestSupport.h"
#include "WinTwin.h"
#include "install/InstallActions.h"
#include "install/InstallRollback.h"
#include "install/InstallText.h"
#include "machine/InstallSystem_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvona {
namespace {

using install::InstallSystem;
using install::RegistryPlace;
using install::RegistryValue;
using install::RegistryValueKind;
using install::WriteFailure;

// A value as the registry holds it, read past the adapter.
struct Raw {
    DWORD Type = REG_NONE;
    std::string Bytes;
    bool operator==(const Raw&) const = default;
};

std::wstring KeyOf(RegistryPlace place) {
    return Utf8ToWide(install::RegistryPath(place));
}

std::optional<Raw> ReadRaw(RegistryPlace place, const std::wstring& name) {
    UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(place).c_str(), 0, KEY_READ | kRegistryView,
                      key.Put()) != ERROR_SUCCESS) {
        key.Release();
        return std::nullopt;
    }
    Raw raw;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &raw.Type, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    raw.Bytes.assign(size, '\0');
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &raw.Type,
                         reinterpret_cast<BYTE*>(raw.Bytes.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    raw.Bytes.resize(size);
    return raw;
}

void WriteRaw(RegistryPlace place, const std::wstring& name, const Raw& raw) {
    UniqueHKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyOf(place).c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | kRegistryView, nullptr,
                              key.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.Get(), name.c_str(), 0, raw.Type,
                             reinterpret_cast<const BYTE*>(raw.Bytes.data()),
                             static_cast<DWORD>(raw.Bytes.size())),
              ERROR_SUCCESS);
}

bool KeyExists(RegistryPlace place) {
    UniqueHKey key;
    const bool found = RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(place).c_str(), 0,
                                     KEY_READ | kRegistryView, key.Put()) == ERROR_SUCCESS;
    if (!found)
        key.Release();
    return found;
}

// UTF-16 with its terminating NUL, as a REG_SZ holds a text.
std::string SzBytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()),
                       (text.size() + 1) * sizeof(wchar_t));
}

const RegistryPlace kPlaces[] = {RegistryPlace::ProductSettings, RegistryPlace::UninstallEntry};

class InstallRegistryTest : public testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        for (const RegistryPlace place : kPlaces)
            test::DeleteKeyTree(HKEY_LOCAL_MACHINE, KeyOf(place));
    }

    install::WindowsInstallSystem system;
    std::vector<std::string> said;
    install::Rollback rollback{system, [this](const std::string& line) { said.push_back(line); },
                               [](const std::string&) { return nullptr; }};
};

// Each place is the key of its row, made, written, read and deleted there.
TEST_F(InstallRegistryTest, EachPlaceIsTheKeyItsRowNames) {
    const RegistryValue text{"DisplayName", RegistryValueKind::String, "Zelvona ő", 0};
    const RegistryValue number{"NoModify", RegistryValueKind::Dword, {}, 1};
    for (const RegistryPlace place : kPlaces) {
        SCOPED_TRACE(std::string(install::RegistryPath(place)));
        EXPECT_EQ(system.ReadRegistry(place, {"DisplayName"}).KeyExists, false);
        ASSERT_TRUE(system.CreateKey(place));
        EXPECT_TRUE(KeyExists(place));
        EXPECT_TRUE(system.CreateKey(place)) << "one there counts as made";
        ASSERT_TRUE(system.WriteValue(place, text, WriteFailure::Raised));
        ASSERT_TRUE(system.WriteValue(place, number, WriteFailure::Raised));
        EXPECT_EQ(ReadRaw(place, L"DisplayName"), (Raw{REG_SZ, SzBytes(L"Zelvona ő")}));
        EXPECT_EQ(ReadRaw(place, L"NoModify"), (Raw{REG_DWORD, std::string("\x01\0\0\0", 4)}));
        const InstallSystem::RegistryState state =
            system.ReadRegistry(place, {"DisplayName", "NoModify", "Missing"});
        EXPECT_TRUE(state.Read);
        EXPECT_TRUE(state.KeyExists);
        EXPECT_EQ(state.Values, (std::vector<RegistryValue>{install::StoredForm(text),
                                                            install::StoredForm(number)}));
        EXPECT_TRUE(system.DeleteRegistryValue(place, "NoModify"));
        EXPECT_FALSE(ReadRaw(place, L"NoModify"));
        EXPECT_TRUE(system.DeleteRegistryValue(place, "NoModify")) << "missing counts as deleted";
        EXPECT_TRUE(system.DeleteRegistryKey(place));
        EXPECT_FALSE(KeyExists(place));
        EXPECT_TRUE(system.DeleteRegistryKey(place)) << "missing counts as deleted";
    }
}

// A value the run writes over is put back as it was, of whatever type: the
// earlier value is read exactly and written back exactly.
TEST_F(InstallRegistryTest, AnEarlierValueOfAnyTypeIsPutBackAsItWas) {
    const struct {
        const char* what;
        Raw earlier;
    } cases[] = {
        {"REG_DWORD", {REG_DWORD, std::string("\x07\0\0\0", 4)}},
        {"REG_BINARY", {REG_BINARY, std::string("\x01\0\xFF", 3)}},
        {"REG_EXPAND_SZ", {REG_EXPAND_SZ, SzBytes(L"%ProgramFiles%\\Zelvona")}},
        {"REG_MULTI_SZ", {REG_MULTI_SZ, std::string("a\0\0\0b\0\0\0\0\0", 10)}},
        {"REG_QWORD", {REG_QWORD, std::string(8, '\x11')}},
        {"REG_SZ without its NUL", {REG_SZ, std::string("C\0:\0", 4)}},
        {"REG_SZ", {REG_SZ, SzBytes(L"E:\\Régi")}},
    };
    const RegistryValue written{"InstallPath", RegistryValueKind::String, "C:\\Új", 0};
    for (const RegistryPlace place : kPlaces)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + std::string(install::RegistryPath(place)));
            said.clear();
            WriteRaw(place, L"InstallPath", c.earlier);
            // As the registry keeps it (Wine ends a REG_SZ given without its NUL with one).
            const std::optional<Raw> before = ReadRaw(place, L"InstallPath");
            ASSERT_TRUE(before);
            EXPECT_EQ(before->Type, c.earlier.Type);
            const WriteFailure failure = place == RegistryPlace::UninstallEntry
                                             ? WriteFailure::Raised
                                             : WriteFailure::Reported;
            ASSERT_TRUE(rollback.Do<install::ValueSet>(place, written, failure));
            EXPECT_EQ(ReadRaw(place, L"InstallPath"), (Raw{REG_SZ, SzBytes(L"C:\\Új")}));
            rollback.Undo();
            EXPECT_EQ(ReadRaw(place, L"InstallPath"), before);
            EXPECT_EQ(said, (std::vector<std::string>{
                                std::string(install::kUndoStartText),
                                "Visszavonva: registry érték visszaállítva: HKLM\\" +
                                    std::string(install::RegistryPath(place)) + "\\InstallPath"}));
        }
}

// What was not there before goes: a value the run added, a key it made,
// unless a value that a failed run leaves went into it.
TEST_F(InstallRegistryTest, WhatTheRunAddedGoesUnlessItKeepsIt) {
    const RegistryValue added{"DataPath", RegistryValueKind::String, "C:\\Adat", 0};
    const RegistryValue kept{"FirebirdInstalled", RegistryValueKind::String, "1", 0};
    ASSERT_TRUE(rollback.Do<install::KeyMade>(RegistryPlace::ProductSettings));
    ASSERT_TRUE(rollback.Do<install::ValueKept>(RegistryPlace::ProductSettings, kept,
                                                WriteFailure::Reported));
    ASSERT_TRUE(rollback.Do<install::ValueSet>(RegistryPlace::ProductSettings, added,
                                               WriteFailure::Reported));
    ASSERT_TRUE(rollback.Do<install::KeyMade>(RegistryPlace::UninstallEntry));
    ASSERT_TRUE(
        rollback.Do<install::ValueSet>(RegistryPlace::UninstallEntry, added, WriteFailure::Raised));
    rollback.Undo();
    EXPECT_FALSE(KeyExists(RegistryPlace::UninstallEntry));
    EXPECT_FALSE(ReadRaw(RegistryPlace::ProductSettings, L"DataPath"));
    EXPECT_EQ(ReadRaw(RegistryPlace::ProductSettings, L"FirebirdInstalled"),
              (Raw{REG_SZ, SzBytes(L"1")}));
}

} // namespace
} // namespace zelvona
