// The folder the server's installer runs from elevated: made anew in the
// system's temporary folder under a name nobody can guess, a copy taken from a
// source that nobody may write meanwhile, all of it gone afterwards. (Its
// access list is checked natively: Wine keeps none.)
#include "AdminFolder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace zelvona {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempFolder;

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::wstring Lower(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

TEST(AdminOnlyFolder, IsMadeAnewInTheSystemsTemporaryFolderAndGoesWithItsCopy) {
    TempFolder source{L"zelvona-admin-source"};
    WriteBytes(source / L"Firebird.exe", std::string(200000, 'F') + "end");

    AdminOnlyFolder::Made first = AdminOnlyFolder::Create();
    AdminOnlyFolder::Made second = AdminOnlyFolder::Create();
    ASSERT_TRUE(first.Folder.IsMade()) << first.Error;
    ASSERT_TRUE(second.Folder.IsMade()) << second.Error;
    const fs::path folder = first.Folder.Path();
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(Lower(folder.parent_path().wstring()),
              Lower((fs::path(windows) / L"Temp").wstring()));
    EXPECT_EQ(folder.filename().wstring().rfind(L"Zelvona-", 0), 0u);
    EXPECT_NE(first.Folder.Path(), second.Folder.Path()) << "a name of its own each time";

    std::wstring copy, failed;
    ASSERT_EQ(first.Folder.CopyIn((source / L"Firebird.exe").wstring(), copy, failed),
              static_cast<DWORD>(ERROR_SUCCESS))
        << WideToUtf8(failed);
    EXPECT_EQ(fs::path(copy), folder / L"Firebird.exe");
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(source / L"Firebird.exe"));

    EXPECT_EQ(first.Folder.Remove(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(first.Folder.Remove(), static_cast<DWORD>(ERROR_SUCCESS)); // once is all
    const fs::path secondPath = second.Folder.Path();
    { AdminOnlyFolder owner = std::move(second.Folder); }
    EXPECT_FALSE(fs::exists(secondPath)) << "the owner's end removes it";
}

// What is copied is one file's bytes: a source that someone holds open for
// writing is not copied at all, and the failure names it.
TEST(AdminOnlyFolder, CopiesNothingThatSomeoneMayWriteMeanwhile) {
    TempFolder source{L"zelvona-admin-source"};
    const fs::path program = source / L"Firebird.exe";
    WriteBytes(program, "MZ installer");
    UniqueHandle writer(CreateFileW(program.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer.IsValid());

    AdminOnlyFolder::Made made = AdminOnlyFolder::Create();
    ASSERT_TRUE(made.Folder.IsMade()) << made.Error;
    std::wstring copy, failed;
    EXPECT_EQ(made.Folder.CopyIn(program.wstring(), copy, failed),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(fs::path(failed), program);
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(fs::is_empty(made.Folder.Path()));
}

} // namespace
} // namespace zelvona
