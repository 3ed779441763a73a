// The install's folder routines against real folders: what a held folder
// keeps others from doing, a folder that cannot be held, whose folders are
// trusted, and the access list of a folder made the administrators'.
#include "FolderSafety.h"
#include "ServiceRules.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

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
// administrators and the system in full, users reading and running where
// they may (the program folder) and nowhere else (the folder a program runs
// from elevated), each entry inherited by what is made inside.
TEST(CreateAdministratorsFolder, ListIsProtectedAndUsersOnlyReadAndRun) {
    constexpr BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    const std::vector<Entry> administrators = {{"S-1-5-32-544", FILE_ALL_ACCESS, inherited},
                                               {"S-1-5-18", FILE_ALL_ACCESS, inherited}};
    std::vector<Entry> withUsers = administrators;
    withUsers.push_back({"S-1-5-32-545", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, inherited});
    const struct {
        FolderUsers users;
        std::vector<Entry> entries;
    } cases[] = {{FolderUsers::ReadAndRun, withUsers}, {FolderUsers::None, administrators}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.size());
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            AdministratorsFolderSddl(c.users).c_str(), SDDL_REVISION_1, &descriptor, nullptr));
        UniqueLocalMemory owned(descriptor);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
        EXPECT_TRUE(control & SE_DACL_PROTECTED);
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
        ASSERT_TRUE(present);
        EXPECT_EQ(Entries(dacl), c.entries);
        EXPECT_EQ(dacl->AceCount, c.entries.size()) << "no other entry, a denying one neither";
    }
}

// Made with that list as it is made. Wine keeps no list, but turns the one
// given at creation into the folder's Unix permissions, so even there a
// folder made for the administrators reads back without Everyone, where one
// made with Everyone in its list shows it.
TEST(CreateAdministratorsFolder, FolderIsMadeWithItsListAndNotTwice) {
    TempFolder tmp;
    const fs::path folder = tmp / L"Zelvona", open = tmp / L"mindenkié";
    ASSERT_EQ(CreateAdministratorsFolder(folder.wstring(), FolderUsers::ReadAndRun),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(EveryoneIsListed(folder));
    EXPECT_EQ(CreateAdministratorsFolder(folder.wstring(), FolderUsers::ReadAndRun),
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

// ---- Access lists through a held folder's handle --------------------------

// The DACL of an SDDL text, and its bytes, to compare lists entry by entry.
struct SddlList {
    explicit SddlList(const wchar_t* sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                          &descriptor, nullptr))
            << WideToUtf8(sddl);
        owned.Reset(descriptor);
        BOOL present = FALSE, defaulted = FALSE;
        if (descriptor)
            ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    }
    std::string Aces() const {
        std::string bytes;
        for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            ::GetAce(dacl, i, &ace);
            bytes.append(static_cast<const char*>(ace), static_cast<const ACE_HEADER*>(ace)->AceSize);
        }
        return bytes;
    }
    UniqueLocalMemory owned;
    PACL dacl = nullptr;
};

std::string AcesOf(const std::vector<BYTE>& list) {
    const auto* acl = reinterpret_cast<const ACL*>(list.data());
    std::string bytes;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        ::GetAce(const_cast<ACL*>(acl), i, &ace);
        bytes.append(static_cast<const char*>(ace), static_cast<const ACE_HEADER*>(ace)->AceSize);
    }
    return bytes;
}

// What the grant does to a list, byte for byte: one entry for Everyone put
// in where it is told, or an entry's rights widened; every other entry, a
// denying one, an inherited one, stays exactly as it was.
TEST(AccessLists, AnEntryIsPutInOrMergedAndNothingElseChanges) {
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    ASSERT_TRUE(::CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
    constexpr BYTE oici = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    struct Case {
        const wchar_t* before;
        bool merge;
        size_t index;
        const wchar_t* after;
    } cases[] = {
        {L"D:AI(D;OICI;FA;;;BG)(A;;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)", false, 2,
         L"D:AI(D;OICI;FA;;;BG)(A;;FA;;;BA)(A;OICI;FA;;;WD)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)"},
        {L"D:(A;OICIID;FA;;;SY)", false, 0, L"D:(A;OICI;FA;;;WD)(A;OICIID;FA;;;SY)"},
        {L"D:(A;;FA;;;BA)", false, 1, L"D:(A;;FA;;;BA)(A;OICI;FA;;;WD)"},
        {L"D:(A;;FA;;;BA)(A;OICI;0x1200a9;;;WD)(A;OICIID;FA;;;SY)", true, 1,
         L"D:(A;;FA;;;BA)(A;OICI;FA;;;WD)(A;OICIID;FA;;;SY)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.before));
        const SddlList before(c.before), after(c.after);
        std::vector<BYTE> made;
        ASSERT_EQ(WithAllowEntry(before.dacl, everyone, FILE_ALL_ACCESS, oici, c.merge, c.index, made),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_TRUE(::IsValidAcl(reinterpret_cast<ACL*>(made.data())));
        EXPECT_EQ(AcesOf(made), after.Aces());
    }
    std::vector<BYTE> made;
    EXPECT_EQ(WithAllowEntry(SddlList(L"D:(A;;FA;;;BA)").dacl, everyone, FILE_ALL_ACCESS, oici,
                             false, 2, made),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Through the hold, the list is read, changed and given back. Wine keeps no
// list but turns the one given into the folder's Unix permissions: granted,
// Everyone reads back with the right to write; protected, without an entry.
TEST(AccessLists, GrantedAndProtectedThroughTheHold) {
    TempFolder tmp;
    const fs::path folder = tmp / L"mentes";
    fs::create_directories(folder);
    const HeldFolderHandle held = HoldFolder(folder.wstring());
    ASSERT_EQ(held.Error, static_cast<DWORD>(ERROR_SUCCESS));
    const auto everyoneMayWrite = [&] {
        const AclRead read = ReadOwnAcl(held.Handle.Get());
        EXPECT_EQ(read.Error, static_cast<DWORD>(ERROR_SUCCESS));
        for (const AclEntryRead& e : read.Entries)
            if (e.Type == ACCESS_ALLOWED_ACE_TYPE && e.Sid == "S-1-1-0" && (e.Mask & FILE_ADD_FILE))
                return true;
        return false;
    };
    ASSERT_FALSE(everyoneMayWrite());
    size_t placedAmong = SIZE_MAX;
    EXPECT_EQ(AddAllowEntry(held.Handle.Get(), "S-1-1-0", FILE_ALL_ACCESS,
                            OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                            [&](const std::vector<AclEntryRead>& list) {
                                placedAmong = list.size();
                                return std::pair{false, list.size()};
                            }),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(placedAmong, SIZE_MAX) << "placed from the list as read";
    EXPECT_TRUE(everyoneMayWrite());
    // Still held: the list went through the handle, the folder stayed put.
    EXPECT_FALSE(::MoveFileW(folder.c_str(), (tmp / L"máshol").c_str()));

    EXPECT_EQ(ProtectForAdministrators(held.Handle.Get()), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(everyoneMayWrite());
    EXPECT_FALSE(EveryoneIsListed(folder));
}

// A file directly in a held folder, opened relative to its handle: only a
// file of its own; a second name of a file elsewhere (a hard link) is not
// granted, nor a folder or a missing name.
TEST(OpenFileInHeldFolder, OnlyAFileOfItsOwnIsOpened) {
    TempFolder tmp;
    const fs::path folder = tmp / L"Zelvona", elsewhere = tmp / L"system.ini";
    fs::create_directories(folder / L"data");
    for (const auto& [path, bytes] : {std::pair{folder / L"Zelvona.ini", "[Adatbazis]"},
                                      std::pair{elsewhere, "keep me"}}) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    ASSERT_TRUE(::CreateHardLinkW((folder / L"beállítás.ini").c_str(), elsewhere.c_str(), nullptr));
    const HeldFolderHandle held = HoldFolder(folder.wstring());
    ASSERT_EQ(held.Error, static_cast<DWORD>(ERROR_SUCCESS));

    UniqueHandle file;
    ASSERT_EQ(OpenFileInHeldFolder(held.Handle.Get(), L"Zelvona.ini", READ_CONTROL | WRITE_DAC,
                                   file),
              static_cast<DWORD>(ERROR_SUCCESS));
    BY_HANDLE_FILE_INFORMATION opened{}, byName{};
    ASSERT_TRUE(::GetFileInformationByHandle(file.Get(), &opened));
    const UniqueHandle named(::CreateFileW((folder / L"Zelvona.ini").c_str(), 0, kShareAll, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(::GetFileInformationByHandle(named.Get(), &byName));
    EXPECT_EQ(opened.nFileIndexLow, byName.nFileIndexLow);
    EXPECT_EQ(opened.nFileIndexHigh, byName.nFileIndexHigh);
    EXPECT_EQ(AddAllowEntry(file.Get(), "S-1-1-0", FILE_ALL_ACCESS, 0,
                            [](const std::vector<AclEntryRead>& list) {
                                return std::pair{false, list.size()};
                            }),
              static_cast<DWORD>(ERROR_SUCCESS));

    UniqueHandle other;
    EXPECT_EQ(OpenFileInHeldFolder(held.Handle.Get(), L"beállítás.ini", READ_CONTROL, other),
              static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
    EXPECT_FALSE(other);
    EXPECT_NE(OpenFileInHeldFolder(held.Handle.Get(), L"data", READ_CONTROL, other),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(OpenFileInHeldFolder(held.Handle.Get(), L"nincs.ini", READ_CONTROL, other),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(OpenFileInHeldFolder(held.Handle.Get(), L"data\\x.ini", READ_CONTROL, other),
              static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(test::ReadFileBytes(elsewhere), "keep me");
}

} // namespace
} // namespace zelvona
