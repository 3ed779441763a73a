// The machine port's contract (tests/contract/InstallSystemContract.h) held
// against the Windows adapter, on real folders, links and registry keys under
// Wine: the same cases the native fake passes. Links are made on Wine's Unix
// side (Wine makes none itself), where CreateSymbolicLinkW makes none; another
// process is the renamer helper.
#include "InstallSystemContract.h"
#include "InstallFixture.h"
#include "TestSupport.h"
#include "machine/InstallSystem_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace zelvona::test {
namespace {

using install::InstallSystem;
using install::RegistryPlace;
using install::WindowsInstallSystem;

fs::path Native(const std::string& path) {
    return PathFromUtf8(path);
}

class WindowsMachine {
public:
    WindowsMachine() = default;
    WindowsMachine(const WindowsMachine&) = delete;
    WindowsMachine& operator=(const WindowsMachine&) = delete;
    ~WindowsMachine() { ClearRegistry(); }

    InstallSystem& System() { return system_; }
    std::string Root() { return PathToUtf8(tmp_.path()); }

    void WriteFile(const std::string& path, const std::string& bytes) {
        WriteFileBytes(Native(path), bytes);
    }
    std::optional<std::string> ReadFile(const std::string& path) {
        const DWORD attributes = GetFileAttributesW(Native(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::nullopt;
        return ReadFileBytes(Native(path));
    }
    void MakeFolder(const std::string& path) { fs::create_directories(Native(path)); }
    bool Exists(const std::string& path) {
        return GetFileAttributesW(Native(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    bool IsLink(const std::string& path) {
        const DWORD attributes = GetFileAttributesW(Native(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
    // A link as Windows makes it where it can; else, under Wine, a link to a
    // folder made on its Unix side, which Wine shows as a reparse point and
    // follows as Windows follows a junction. Wine's CreateSymbolicLinkW (8.0)
    // answers TRUE and makes nothing, and a Unix link to a file Wine shows as
    // that file.
    std::string MakeLink(const std::string& target, const std::string& link, bool folder) {
        const DWORD kind = folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
        // Without administrator rights Windows 10 makes links in developer mode only.
        if ((CreateSymbolicLinkW(Native(link).c_str(), Native(target).c_str(), kind) ||
             CreateSymbolicLinkW(Native(link).c_str(), Native(target).c_str(),
                                 kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) &&
            IsLink(link))
            return {};
        if (UnixPathOf(tmp_.path()).empty())
            return "CreateSymbolicLinkW: " + std::to_string(GetLastError());
        if (!folder)
            return "Wine shows a link made on its Unix side to a file as the file itself";
        links_.push_back(std::make_unique<UnixLink>(Native(target), Native(link)));
        return links_.back()->Problem();
    }
    // The renamer helper's try for two seconds.
    bool AnotherProcessMoves(const std::string& from, const std::string& to) {
        const fs::path folder = Native(from);
        const UniqueHandle process = StartRenamer(folder.parent_path(), folder, Native(to), 2);
        if (!process) {
            ADD_FAILURE() << "the renamer did not start: " << GetLastError();
            return false;
        }
        WaitForSingleObject(process.Get(), 12000);
        DWORD code = 98;
        GetExitCodeProcess(process.Get(), &code);
        EXPECT_TRUE(code == 0 || code == 1) << "the renamer's exit code " << code;
        return code == 0;
    }
    void MoveBehindHolds(const std::string& from, const std::string& to) {
        RunUnixCommand(L"/bin/mv", {UnixPathOf(Native(from)), UnixPathOf(Native(to))});
        // Wine may signal a Unix program's end before its work shows.
        for (int wait = 0; wait < 50 && !Exists(to); ++wait)
            Sleep(100);
    }
    void PlantValue(RegistryPlace place, const std::string& name, const PlantedValue& value) {
        HKEY created = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyOf(place).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE | kRegistryView, nullptr, &created, nullptr),
                  ERROR_SUCCESS);
        const UniqueHKey key(created);
        std::wstring text = Utf8ToWide(value.Text);
        std::string data;
        switch (value.Kind) {
        case PlantedValue::Sz:
        case PlantedValue::ExpandSz:
        case PlantedValue::MultiSz:
            text.push_back(L'\0');
            if (value.Kind == PlantedValue::MultiSz)
                text.push_back(L'\0');
            data.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
            break;
        case PlantedValue::Dword: {
            const DWORD number = static_cast<DWORD>(value.Number);
            data.assign(reinterpret_cast<const char*>(&number), sizeof number);
            break;
        }
        case PlantedValue::Qword:
            data.assign(reinterpret_cast<const char*>(&value.Number), sizeof value.Number);
            break;
        default:
            data = value.Text;
        }
        ASSERT_EQ(RegSetValueExW(key.Get(), Utf8ToWide(name).c_str(), 0, value.Kind,
                                 reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    void ClearRegistry() {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    }

private:
    static std::wstring KeyOf(RegistryPlace place) {
        return place == RegistryPlace::ProductSettings ? kSettingsKey : kUninstallKey;
    }

    TempFolder tmp_{L"zelvona-szerződés"};
    WindowsInstallSystem system_;
    std::vector<std::unique_ptr<UnixLink>> links_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, InstallSystemContract, WindowsMachine);

} // namespace
} // namespace zelvona::test
