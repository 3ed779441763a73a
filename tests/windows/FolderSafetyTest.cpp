// The install's folder routines against real folders: what a held folder
// keeps others from doing, a folder that cannot be held, whose folders are
// trusted, and the access list of a folder made the administrators'.
#include "FolderSafety.h"
#include "ServiceRules.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

namespace zelvona {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

UniqueHandle OpenForDeletion(const fs::path& folder) {
    return UniqueHandle(::CreateFileW(folder.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// While held, the folder cannot be opened for deletion, so neither moved nor
// removed: its name keeps meaning the folder that was checked.
TEST(HoldFolder, HeldFolderCannotBeOpenedForDeletionMovedOrRemoved) {
    TempFolder tmp;
    const fs::path folder = tmp / L"adat", aside = tmp / L"adat régi";
    fs::create_directories(folder);
    {
        const HeldFolderHandle held = HoldFolder(folder.wstring());
        ASSERT_EQ(held.Error, static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_TRUE(held.Attributes & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_FALSE(held.Attributes & FILE_ATTRIBUTE_REPARSE_POINT);

        EXPECT_FALSE(OpenForDeletion(folder));
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(::MoveFileW(folder.c_str(), aside.c_str()));
        EXPECT_FALSE(::RemoveDirectoryW(folder.c_str()));
        EXPECT_TRUE(fs::is_directory(folder));
        // What the install does inside it stays possible.
        EXPECT_TRUE(::CreateDirectoryW((folder / L"data").c_str(), nullptr));
    }
    // Released, it can be moved again.
    EXPECT_TRUE(::MoveFileW(folder.c_str(), aside.c_str()));
}

TEST(HoldFolder, FolderHeldForDeletionOrMissingIsNotHeld) {
    TempFolder tmp;
    const fs::path folder = tmp / L"adat";
    fs::create_directories(folder);
    {
        const UniqueHandle other = OpenForDeletion(folder);
        ASSERT_TRUE(other);
        const HeldFolderHandle held = HoldFolder(folder.wstring());
        EXPECT_FALSE(held.Handle);
        EXPECT_EQ(held.Error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(HoldFolder((tmp / L"nincs").wstring()).Error,
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(HoldFolder((tmp / L"nincs" / L"data").wstring()).Error,
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The folders the setup makes itself must never be refused as someone else's.
TEST(OwnerOf, FoldersThisProcessMakesAreTrusted) {
    TempFolder tmp;
    const fs::path folder = tmp / L"adat";
    fs::create_directories(folder);
    const HeldFolderHandle held = HoldFolder(folder.wstring());
    ASSERT_TRUE(held.Handle);
    const FolderOwner owner = OwnerOf(held.Handle.Get());
    EXPECT_EQ(owner.Error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(owner.Trusted) << WideToUtf8(owner.Name);
}

struct Entry {
    std::string sid;
    ACCESS_MASK mask;
    BYTE flags;
    bool operator==(const Entry&) const = default;
};

std::string SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return "?";
    UniqueLocalMemory owned(text);
    return WideToUtf8(text);
}

std::vector<Entry> Entries(PACL acl) {
    std::vector<Entry> entries;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (::GetAce(acl, i, reinterpret_cast<void**>(&ace)) &&
            ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE)
            entries.push_back({SidText(&ace->SidStart), ace->Mask, ace->Header.AceFlags});
    }
    return entries;
}

// What the folder's list lets Everyone do, as the system reads it back.
bool EveryoneIsListed(const fs::path& folder) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status =
        ::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor);
    UniqueLocalMemory owned(descriptor);
    EXPECT_EQ(status, static_cast<DWORD>(ERROR_SUCCESS));
    for (const Entry& entry : Entries(dacl))
        if (entry.sid == "S-1-1-0")
            return true;
    return false;
}

// The list as Windows reads the SDDL the folder is made with: protected,
// administrators and the system in full, users reading and running, each
// entry inherited by what is made inside.
TEST(CreateAdministratorsFolder, ListIsProtectedAndUsersOnlyReadAndRun) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        AdministratorsFolderSddl().c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    UniqueLocalMemory owned(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present);
    constexpr BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    EXPECT_EQ(Entries(dacl),
              (std::vector<Entry>{
                  {"S-1-5-32-544", FILE_ALL_ACCESS, inherited},
                  {"S-1-5-18", FILE_ALL_ACCESS, inherited},
                  {"S-1-5-32-545", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, inherited}}));
    EXPECT_EQ(dacl->AceCount, 3u) << "no other entry, a denying one neither";
}

// Made with that list as it is made. Wine keeps no list, but turns the one
// given at creation into the folder's Unix permissions, so even there a
// folder made for the administrators reads back without Everyone, where one
// made with Everyone in its list shows it.
TEST(CreateAdministratorsFolder, FolderIsMadeWithItsListAndNotTwice) {
    TempFolder tmp;
    const fs::path folder = tmp / L"Zelvona", open = tmp / L"mindenkié";
    ASSERT_EQ(CreateAdministratorsFolder(folder.wstring()), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(EveryoneIsListed(folder));
    EXPECT_EQ(CreateAdministratorsFolder(folder.wstring()),
              static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    PSECURITY_DESCRIPTOR everyone = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &everyone, nullptr));
    UniqueLocalMemory owned(everyone);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, everyone, FALSE};
    ASSERT_TRUE(::CreateDirectoryW(open.c_str(), &attributes));
    EXPECT_TRUE(EveryoneIsListed(open));

    // The temporary folder's drive keeps access lists (Wine reports NTFS).
    EXPECT_TRUE(KeepsAccessLists(folder.wstring()));
}

} // namespace
} // namespace zelvona
