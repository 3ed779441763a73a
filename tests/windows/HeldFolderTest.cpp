// The install's adapter inside a held folder, against real folders under
// Wine: what it makes, moves and removes there goes through the hold's
// handle, so another process can neither move the folder away meanwhile
// nor, by changing what the folder's name leads to, redirect any of it.
// These are the operations the native fakes model (tests/native/InstallFakes.h).
#include "Archive.h"
#include "FileAccess.h"
#include "InstallFixture.h"
#include "TestSupport.h"
#include "machine/InstallSystem_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace zelvona {
namespace {

namespace fs = std::filesystem;
using install::InstallSystem;
using install::WindowsInstallSystem;
using test::ReadFileBytes;
using test::TempFolder;

using Kind = InstallSystem::PathKind;

std::string Utf8(const fs::path& path) {
    return PathToUtf8(path);
}

// The renamer helper's try at moving `folder` within `seconds`: its exit code
// (0 moved, 1 not).
DWORD TryToMoveFromAnotherProcess(const fs::path& folder, const fs::path& aside, int seconds) {
    const UniqueHandle process = test::StartRenamer(folder.parent_path(), folder, aside, seconds);
    if (!process)
        return 99;
    WaitForSingleObject(process.Get(), 1000u * seconds + 10000);
    DWORD code = 98;
    GetExitCodeProcess(process.Get(), &code);
    return code;
}

class HeldFolderTest : public testing::Test {
protected:
    TempFolder tmp{L"zelvona-held"};
    fs::path folder = tmp / L"adat";
    WindowsInstallSystem system{10};
    void SetUp() override { fs::create_directories(folder); }
};

TEST_F(HeldFolderTest, FilesAndFoldersAreMadeMovedAndRemovedRelativeToTheHold) {
    InstallSystem::HeldFolder held = system.HoldFolder(Utf8(folder), true);
    ASSERT_TRUE(held.Hold);
    ASSERT_EQ(held.Self.Kind, Kind::Folder);
    InstallSystem::FolderHold& hold = *held.Hold;

    // A file made through the handle, moved without and with replacing.
    {
        BinaryFile file = hold.Handle().CreateNew(L"Zelvona.ini.zelvona-tmp");
        ASSERT_EQ(file.Write("new", 3), 3u);
    }
    EXPECT_EQ(system.QueryIn(hold, "Zelvona.ini.zelvona-tmp").Kind, Kind::File);
    EXPECT_EQ(system.QueryIn(hold, "Zelvona.ini").Kind, Kind::Missing);
    test::WriteFileBytes(folder / L"Zelvona.ini", "earlier");
    const InstallSystem::Moved refused =
        system.RenameIn(hold, "Zelvona.ini.zelvona-tmp", "Zelvona.ini", false);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.TargetTaken);
    EXPECT_EQ(ReadFileBytes(folder / L"Zelvona.ini"), "earlier");
    EXPECT_TRUE(system.RenameIn(hold, "Zelvona.ini", "Zelvona.ini.zelvona-old", true));
    EXPECT_TRUE(system.RenameIn(hold, "Zelvona.ini.zelvona-tmp", "Zelvona.ini", true));
    EXPECT_EQ(ReadFileBytes(folder / L"Zelvona.ini"), "new");
    EXPECT_EQ(ReadFileBytes(folder / L"Zelvona.ini.zelvona-old"), "earlier");
    EXPECT_TRUE(system.RemoveIn(hold, "Zelvona.ini.zelvona-old"));
    EXPECT_FALSE(fs::exists(folder / L"Zelvona.ini.zelvona-old"));
    EXPECT_TRUE(system.RemoveIn(hold, "Zelvona.ini.zelvona-old")) << "nothing there is removed";
    EXPECT_FALSE(system.RemoveIn(hold, "..")) << "a leaf only";

    // A folder made in it, held through it, and removed through its own hold.
    EXPECT_TRUE(system.CreateFolderIn(hold, "data"));
    EXPECT_TRUE(system.CreateFolderIn(hold, "data")) << "one there counts as made";
    EXPECT_FALSE(system.CreateFolderIn(hold, "Zelvona.ini")) << "a file in its place";
    EXPECT_EQ(system.QueryIn(hold, "data").Kind, Kind::Folder);
    InstallSystem::HeldFolder data = system.HoldFolderIn(hold, "data", true, true);
    ASSERT_TRUE(data.Hold);
    EXPECT_EQ(data.Self.Kind, Kind::Folder);
    EXPECT_FALSE(data.Self.ReparsePoint);
    EXPECT_TRUE(data.OwnerTrusted) << data.Owner;
    EXPECT_EQ(data.Hold->Path(), Utf8(folder / L"data"));
    EXPECT_EQ(system.HoldFolderIn(hold, "nincs", false, false).Self.Kind, Kind::Missing);
    EXPECT_FALSE(::MoveFileW((folder / L"data").c_str(), (folder / L"data2").c_str()))
        << "held through the hold as by its path";
    test::WriteFileBytes(folder / L"data" / L"x", "x");
    EXPECT_FALSE(system.RemoveHeldFolder(*data.Hold)) << "not empty";
    fs::remove(folder / L"data" / L"x");
    EXPECT_TRUE(system.RemoveHeldFolder(*data.Hold)) << "empty";
    EXPECT_FALSE(fs::exists(folder / L"data"));
}

TEST_F(HeldFolderTest, AnotherProcessCannotMoveAHeldFolderUntilItIsLetGo) {
    const fs::path aside = tmp / L"adat régi";
    {
        InstallSystem::HeldFolder held = system.HoldFolder(Utf8(folder), false);
        ASSERT_TRUE(held.Hold);
        EXPECT_EQ(TryToMoveFromAnotherProcess(folder, aside, 2), 1u);
        EXPECT_TRUE(fs::is_directory(folder));
        // Nor a folder held through it.
        EXPECT_TRUE(system.CreateFolderIn(*held.Hold, "data"));
        InstallSystem::HeldFolder data = system.HoldFolderIn(*held.Hold, "data", false, false);
        ASSERT_TRUE(data.Hold);
        EXPECT_EQ(TryToMoveFromAnotherProcess(folder / L"data", folder / L"data2", 2), 1u);
    }
    EXPECT_EQ(TryToMoveFromAnotherProcess(folder, aside, 2), 0u);
    EXPECT_TRUE(fs::is_directory(aside / L"data"));
}

// What no share mode stops: the name made to lead elsewhere while the folder
// is held (a junction made of the folder where it stands, on Windows; under
// Wine, which makes no junctions, the folder moved from the Unix side and a
// link put at its name). No step through the hold reaches where the name
// leads now. Wine carries out a look, a new file and a new folder in the
// held folder; a move and a hold inside it it refuses ("invalid handle"),
// and a removal it leaves undone: it names the folder by where it stood
// when opened. None of it reaches the other tree.
TEST_F(HeldFolderTest, TheFoldersNameMadeToLeadElsewhereRedirectsNothing) {
    const fs::path victim = tmp / L"victim", moved = tmp / L"adat el";
    test::WriteFileBytes(victim / L"Zelvona.ini.zelvona-old", "the other tree's");
    test::WriteFileBytes(folder / L"Zelvona.ini.zelvona-old", "ours");
    InstallSystem::HeldFolder held = system.HoldFolder(Utf8(folder), false);
    ASSERT_TRUE(held.Hold);
    test::RunUnixCommand(L"/bin/mv", {test::UnixPathOf(folder), test::UnixPathOf(moved)});
    // Wine may signal a Unix program's end before its work shows.
    for (int wait = 0; wait < 50 && !fs::is_directory(moved); ++wait)
        Sleep(100);
    ASSERT_TRUE(fs::is_directory(moved)) << "moved on the Unix side";
    const test::UnixLink link(victim, folder);
    ASSERT_EQ(link.Problem(), "");

    InstallSystem::FolderHold& hold = *held.Hold;
    EXPECT_EQ(system.QueryIn(hold, "Zelvona.ini.zelvona-old").Kind, Kind::File);
    EXPECT_TRUE(system.RemoveIn(hold, "Zelvona.ini.zelvona-old"));
    {
        BinaryFile file = hold.Handle().CreateNew(L"Zelvona.ini.zelvona-tmp");
        ASSERT_EQ(file.Write("new", 3), 3u);
    }
    EXPECT_TRUE(system.CreateFolderIn(hold, "data"));
    const InstallSystem::Moved renamed =
        system.RenameIn(hold, "Zelvona.ini.zelvona-tmp", "Zelvona.ini", true);
    InstallSystem::HeldFolder data = system.HoldFolderIn(hold, "data", false, true);
    if (data.Hold) {
        EXPECT_TRUE(system.RemoveHeldFolder(*data.Hold));
    }

    EXPECT_EQ(test::TreeListing(victim), std::vector<std::wstring>{L"Zelvona.ini.zelvona-old"});
    EXPECT_EQ(ReadFileBytes(victim / L"Zelvona.ini.zelvona-old"), "the other tree's");
    // What Wine carried out landed in the folder that was held.
    const std::wstring file = renamed ? L"Zelvona.ini" : L"Zelvona.ini.zelvona-tmp";
    EXPECT_TRUE(fs::is_directory(moved / L"data") != static_cast<bool>(data.Hold))
        << data.Self.Error;
    EXPECT_EQ(ReadFileBytes(moved / file), "new");
}

} // namespace
} // namespace zelvona
