// Shell folders and shortcut files: real folders, real .lnk files read back
// through the shell-link interfaces.
#include "HiddenCommand.h"
#include "ServiceRules.h"
#include "ShellFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shobjidl.h>

#include <set>
#include <thread>

namespace zelvona {
namespace {

namespace fs = std::filesystem;
using test::HelperProgram;
using test::TempFolder;

std::wstring ShellPath(int csidl) {
    wchar_t path[MAX_PATH] = {};
    return SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) ? path : L"";
}

TEST(GetSpecialFolderPath, GivesTheFoldersTheProgramAsksFor) {
    // The 32-bit Program Files folder in both builds, as the shipped program sees it.
    const std::wstring programFiles = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
    EXPECT_EQ(programFiles, ShellPath(CSIDL_PROGRAM_FILESX86));
    EXPECT_NE(programFiles.find(L"(x86)"), std::wstring::npos) << WideToUtf8(programFiles);

    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_COMMON_APPDATA, CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS}) {
        const std::wstring path = GetSpecialFolderPath(csidl);
        ASSERT_FALSE(path.empty()) << csidl;
        EXPECT_NE(path.back(), L'\\') << WideToUtf8(path);
        EXPECT_TRUE(fs::is_directory(path)) << WideToUtf8(path);
    }
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_COMMON_APPDATA), ShellPath(CSIDL_COMMON_APPDATA));
}

TEST(GetSpecialFolderPath, UnknownFolderGivesAnExplicitlyEmptyResult) {
    EXPECT_EQ(GetSpecialFolderPath(0x7E), L"");
}

TEST(GetSpecialFolderPath, MissingFolderIsNotCreatedAndGivesAnEmptyResult) {
    const std::wstring templates = ShellPath(CSIDL_COMMON_TEMPLATES);
    ASSERT_FALSE(templates.empty());
    const std::wstring aside = templates + L".félre";
    fs::rename(templates, aside);
    const std::wstring result = GetSpecialFolderPath(CSIDL_COMMON_TEMPLATES);
    const bool created = fs::exists(templates);
    fs::rename(aside, templates);
    EXPECT_FALSE(created);
    EXPECT_EQ(result, L"");
}

TEST(GetInstallerDir, IsTheProgramsOwnFolderWithABackslash) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring dir = GetInstallerDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'\\');
    EXPECT_EQ(dir + L"winsvc_tests.exe", self);
}

TEST(GetInstallerDir, ProgramAtADriveRootGetsTheRootWithItsBackslash) {
    const fs::path atRoot = L"C:\\zelvona_installerdir_probe.exe";
    fs::copy_file(HelperProgram(L"zelvona_test_installerdir"), atRoot, fs::copy_options::overwrite_existing);
    const std::string output = RunHiddenCommand(atRoot.wstring());
    fs::remove(atRoot);
    EXPECT_EQ(output, "C:\\");
}

// A link file read back through IShellLinkW and IPersistFile.
struct LinkFields {
    std::wstring target, workingFolder, description, arguments;
};

LinkFields LoadLink(const fs::path& file) {
    ComPtr<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  link.PutVoid());
    EXPECT_TRUE(SUCCEEDED(hr));
    ComPtr<IPersistFile> persist;
    EXPECT_TRUE(SUCCEEDED(link.QueryInterface(persist)));
    if (!persist)
        return {};
    EXPECT_TRUE(SUCCEEDED(persist->Load(file.wstring().c_str(), STGM_READ))) << WideToUtf8(file.wstring());
    LinkFields fields;
    wchar_t buffer[1024];
    buffer[0] = 0;
    link->GetPath(buffer, 1024, nullptr, SLGP_RAWPATH);
    fields.target = buffer;
    buffer[0] = 0;
    link->GetWorkingDirectory(buffer, 1024);
    fields.workingFolder = buffer;
    buffer[0] = 0;
    link->GetDescription(buffer, 1024);
    fields.description = buffer;
    buffer[0] = 0;
    link->GetArguments(buffer, 1024);
    fields.arguments = buffer;
    return fields;
}

std::set<std::wstring> Listing(const fs::path& folder) {
    std::set<std::wstring> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().wstring());
    return names;
}

// The user's own desktop and Start-menu folders, cleaned of what the tests make.
class CreateShortcutTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(desktop.empty());
        ASSERT_FALSE(programs.empty());
        Clean();
        // An installed program to point at, in a folder with blanks and accents.
        fs::create_directories(programDir);
        fs::copy_file(HelperProgram(L"zelvona_test_recorder"), programDir / L"Zelvona.exe");
        fs::copy_file(HelperProgram(L"zelvona_test_recorder"), programDir / L"ZelvonaEltavolito.exe");
    }
    void TearDown() override { Clean(); }
    void Clean() {
        std::error_code ec;
        fs::remove_all(startMenu, ec);
        for (const wchar_t* name : {L"Zelvona.lnk", L"ZelvonaEltavolito.lnk"})
            fs::remove(desktop / name, ec);
    }

    fs::path desktop = GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
    fs::path programs = GetSpecialFolderPath(CSIDL_PROGRAMS);
    fs::path startMenu = programs / L"Zelvona";
    TempFolder installed{L"zelvona-links"};
    fs::path programDir = installed / L"Zelvona Program Ő";
};

TEST_F(CreateShortcutTest, ProgramLinkOnDesktopAndInStartMenu) {
    const std::set<std::wstring> desktopBefore = Listing(desktop);
    CreateShortcut(programDir.wstring(), L"Zelvona", L"Zelvona", true);

    const fs::path links[] = {desktop / L"Zelvona.lnk", startMenu / L"Zelvona.lnk"};
    for (const fs::path& file : links) {
        ASSERT_TRUE(fs::is_regular_file(file)) << WideToUtf8(file.wstring());
        const LinkFields fields = LoadLink(file);
        EXPECT_EQ(fields.target, (programDir / L"Zelvona.exe").wstring());
        EXPECT_EQ(fields.workingFolder, programDir.wstring());
        EXPECT_EQ(fields.description, L"Zelvona");
        EXPECT_EQ(fields.arguments, L"");
    }
    EXPECT_EQ(test::ReadFileBytes(links[0]), test::ReadFileBytes(links[1])); // the same link, twice
    std::set<std::wstring> desktopAfter = desktopBefore;
    desktopAfter.insert(L"Zelvona.lnk");
    EXPECT_EQ(Listing(desktop), desktopAfter);
}

TEST_F(CreateShortcutTest, UninstallerLinkHasItsAccentedNameAndNoDesktopCopy) {
    const std::set<std::wstring> desktopBefore = Listing(desktop);
    CreateShortcut(programDir.wstring(), L"ZelvonaEltavolito", L"Zelvona eltávolítása", false);

    EXPECT_EQ(Listing(startMenu), std::set<std::wstring>{L"Zelvona eltávolítása.lnk"});
    const LinkFields fields = LoadLink(startMenu / L"Zelvona eltávolítása.lnk");
    EXPECT_EQ(fields.target, (programDir / L"ZelvonaEltavolito.exe").wstring());
    EXPECT_EQ(fields.workingFolder, programDir.wstring());
    EXPECT_EQ(fields.description, L"Zelvona eltávolítása");
    EXPECT_EQ(Listing(desktop), desktopBefore);
}

TEST_F(CreateShortcutTest, StartMenuFolderIsCreatedWhenMissingAndReusedWhenPresent) {
    ASSERT_FALSE(fs::exists(startMenu));
    CreateShortcut(programDir.wstring(), L"Zelvona", L"Zelvona", false);
    EXPECT_EQ(Listing(startMenu), std::set<std::wstring>{L"Zelvona.lnk"});

    std::ofstream(startMenu / L"marker.txt") << "kept";
    CreateShortcut(programDir.wstring(), L"ZelvonaEltavolito", L"Zelvona eltávolítása", false);
    EXPECT_EQ(Listing(startMenu),
              (std::set<std::wstring>{L"Zelvona.lnk", L"Zelvona eltávolítása.lnk", L"marker.txt"}));
}

TEST_F(CreateShortcutTest, MissingProgramsFolderIsCreatedWithTheStartMenuFolder) {
    const fs::path aside = programs.wstring() + L".félre";
    fs::rename(programs, aside);
    ASSERT_FALSE(fs::exists(programs));
    CreateShortcut(programDir.wstring(), L"Zelvona", L"Zelvona", false);
    const bool written = fs::is_regular_file(startMenu / L"Zelvona.lnk");
    std::error_code ec;
    fs::remove_all(programs, ec);
    fs::rename(aside, programs);
    EXPECT_TRUE(written);
}

TEST_F(CreateShortcutTest, SecondRunOverwritesWithItsOwnValues) {
    CreateShortcut(programDir.wstring(), L"Zelvona", L"Zelvona", true);
    const fs::path otherDir = installed / L"Masik";
    fs::create_directories(otherDir);
    fs::copy_file(HelperProgram(L"zelvona_test_recorder"), otherDir / L"Zelvona.exe");
    CreateShortcut(otherDir.wstring(), L"Zelvona", L"Zelvona", true);

    for (const fs::path& file : {desktop / L"Zelvona.lnk", startMenu / L"Zelvona.lnk"}) {
        const LinkFields fields = LoadLink(file);
        EXPECT_EQ(fields.target, (otherDir / L"Zelvona.exe").wstring());
        EXPECT_EQ(fields.workingFolder, otherDir.wstring());
    }
    EXPECT_EQ(Listing(startMenu), std::set<std::wstring>{L"Zelvona.lnk"});
}

TEST_F(CreateShortcutTest, LinkToAProgramNotYetThereKeepsItsTarget) {
    const fs::path later = installed / L"Kesobb";
    CreateShortcut(later.wstring(), L"Zelvona", L"Zelvona", false);
    EXPECT_EQ(LoadLink(startMenu / L"Zelvona.lnk").target, (later / L"Zelvona.exe").wstring());
}

TEST_F(CreateShortcutTest, WithoutComTheLinkObjectErrorIsRaisedAndNothingWritten) {
    std::string message;
    bool raised = false;
    // A fresh thread has no COM apartment: creating the link object fails there.
    std::thread([&] {
        try {
            CreateShortcut(programDir.wstring(), L"Zelvona", L"Zelvona", true);
        } catch (const WinError& e) {
            raised = true;
            message = e.what();
        }
    }).join();
    EXPECT_TRUE(raised);
    EXPECT_FALSE(message.empty());
    EXPECT_NE(message.back(), '.'); // the error box adds the full stop
    EXPECT_FALSE(fs::exists(startMenu / L"Zelvona.lnk"));
    EXPECT_FALSE(fs::exists(desktop / L"Zelvona.lnk"));
}

} // namespace
} // namespace zelvona
