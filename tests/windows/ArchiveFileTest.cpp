// The archive's file layer on Windows, against real files, handles and links:
// a package others hold open for reading is still read; a file being written
// is shared with nobody; Keep never replaces what is at the target; the
// extraction's temporary file and the unattended log never write through a
// link planted at their names.
#include "Archive.h"
#include "FileAccess.h"
#include "TestSupport.h"
#include "WinHandles.h"
#include "unattended/InstallLog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <set>

namespace zelvona {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempFolder;

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::set<std::wstring> FilesIn(const fs::path& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().wstring());
    return names;
}

bool IsReparsePoint(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Runs `call`, turning a raised error into a failure that names `what`.
void ExpectSucceeds(const char* what, const std::function<bool()>& call) {
    try {
        EXPECT_TRUE(call()) << what;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
    }
}

class ArchiveFileTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / L"Zelvona.ini", "[Adatbazis]\r\n");
        WriteFile(dir / L"Zelvona.fdb", std::string(700000, 'D'));
        TXArchive writer;
        ASSERT_TRUE(writer.AddFile(dir / L"Zelvona.ini", package, true, nullptr, L"Zelvona.ini"));
        ASSERT_TRUE(writer.AddFile(dir / L"Zelvona.fdb", package, false, nullptr, L"Zelvona.fdb"));
        fs::create_directories(out);
    }

    // A symbolic link as Windows makes it. Wine's CreateSymbolicLinkW (8.0)
    // answers TRUE and makes nothing, so a link that does not show is none.
    static bool MakeLink(const fs::path& link, const fs::path& target, bool folder) {
        const DWORD kind = folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
        // Without administrator rights Windows 10 allows links in developer mode only.
        return (CreateSymbolicLinkW(link.c_str(), target.c_str(), kind) ||
                CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                    kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) &&
               IsReparsePoint(link);
    }

    TempFolder dir{L"zelvona-archive"};
    fs::path package = dir / L"Zelvona.daz";
    fs::path out = dir / L"ki";
    TXArchive archive;
};

TEST_F(ArchiveFileTest, APackageOthersHoldOpenForReadingIsStillRead) {
    struct Holder {
        const char* what;
        DWORD share;
    } holders[] = {
        {"a second install", FILE_SHARE_READ},
        {"a virus scanner", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.what);
        fs::remove(out / L"Zelvona.fdb");
        UniqueHandle heldPackage(CreateFileW(package.c_str(), GENERIC_READ, holder.share, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        UniqueHandle heldSource(CreateFileW((dir / L"Zelvona.fdb").c_str(), GENERIC_READ,
                                            holder.share, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(heldPackage.IsValid() && heldSource.IsValid()) << GetLastError();

        ExpectSucceeds("ScanPackage", [&] {
            const PackageScan scan = ScanPackage(package, true);
            return scan.Sound && scan.Runs.size() == 2;
        });
        ExpectSucceeds("ExtractFile", [&] {
            return archive.ExtractFile(package, L"Zelvona.fdb", out) &&
                   ReadFileBytes(out / L"Zelvona.fdb") == std::string(700000, 'D');
        });
        ExpectSucceeds("AddFile's source", [&] {
            return archive.AddFile(dir / L"Zelvona.fdb", dir / L"other.daz", true, nullptr,
                                   L"Zelvona.fdb");
        });
    }
}

// The setup holds its package from the check to the last extraction: while it
// is held nobody can write over it, move another file over it, delete it or
// rename it away, and every pass reads it through the one handle.
TEST_F(ArchiveFileTest, AHeldPackageCanBeNeitherChangedNorReplaced) {
    BinaryFile held = BinaryFile::Open(package, BinaryFile::Mode::Read);
    WriteFile(dir / L"other.daz", "another package");
    const DWORD anyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    UniqueHandle writer(CreateFileW(package.c_str(), GENERIC_WRITE, anyShare, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(writer.IsValid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "open for writing";
    EXPECT_FALSE(
        MoveFileExW((dir / L"other.daz").c_str(), package.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "a move over it";
    EXPECT_FALSE(MoveFileExW(package.c_str(), (dir / L"away.daz").c_str(), 0)) << "renamed away";
    EXPECT_FALSE(DeleteFileW(package.c_str())) << "deleted";

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ExpectSucceeds("ScanPackage", [&] {
            const PackageScan scan = ScanPackage(held, true);
            return scan.Sound && scan.Runs.size() == 2;
        });
        ExpectSucceeds("ExtractFile", [&] {
            return archive.ExtractFile(held, L"Zelvona.fdb", out) &&
                   ReadFileBytes(out / L"Zelvona.fdb") == std::string(700000, 'D');
        });
    }
}

TEST_F(ArchiveFileTest, AFileBeingWrittenIsSharedWithNobody) {
    constexpr DWORD kNotTried = ~DWORD{0};
    static fs::path temp;
    static DWORD readerError;
    temp = out / L"Zelvona.fdb.zelvona-tmp";
    readerError = kNotTried;
    // Called for every read of the package: once the output exists, another
    // program tries to read it, as a scanner would.
    g_readFaultForTesting = [](const fs::path& path, int64_t) {
        if (path.filename() == L"Zelvona.daz" && readerError == kNotTried && fs::exists(temp)) {
            UniqueHandle reader(CreateFileW(
                temp.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            readerError = reader.IsValid() ? ERROR_SUCCESS : GetLastError();
        }
        return false;
    };
    const bool ok = archive.ExtractFile(package, L"Zelvona.fdb", out);
    g_readFaultForTesting = nullptr;
    ASSERT_TRUE(ok) << archive.LastError;
    ASSERT_NE(readerError, kNotTried) << "the output was never seen while written";
    EXPECT_EQ(readerError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST_F(ArchiveFileTest, KeepNeverReplacesWhatIsAtTheTargetAsTheFileIsMovedThere) {
    static fs::path target;
    target = out / L"Zelvona.fdb";
    const ReadFaultHook appearsWhileRead = [](const fs::path& path, int64_t position) {
        if (path.filename() == L"Zelvona.daz" && position > 18 && !fs::exists(target))
            WriteFile(target, "the broker's own database");
        return false;
    };
    struct Case {
        const char* what;
        ExistingTarget existing;
        bool before;
        ReadFaultHook during;
        bool kept;
    } cases[] = {
        {"there from the start", ExistingTarget::Keep, true, nullptr, true},
        {"nothing there", ExistingTarget::Keep, false, nullptr, false},
        {"appears while the package is read", ExistingTarget::Keep, false, appearsWhileRead, true},
        {"replaced when asked", ExistingTarget::Replace, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target);
        if (c.before)
            WriteFile(target, "the broker's own database");
        g_readFaultForTesting = c.during;
        bool ok = false;
        ExpectSucceeds("ExtractFile", [&] {
            return ok = archive.ExtractFile(package, L"Zelvona.fdb", out, c.existing);
        });
        g_readFaultForTesting = nullptr;
        if (!ok)
            continue;
        EXPECT_EQ(archive.KeptExisting(), c.kept);
        EXPECT_TRUE(archive.WantedFound());
        EXPECT_TRUE(ReadFileBytes(target) ==
                    (c.kept ? "the broker's own database" : std::string(700000, 'D')));
        EXPECT_EQ(FilesIn(out), std::set<std::wstring>{L"Zelvona.fdb"});
    }
}

// The folders the install writes to may be open to others; links are what
// they would plant.
TEST_F(ArchiveFileTest, ALinkAtTheTemporaryNameOrTheLogsNameIsNeverFollowed) {
    const fs::path victim = dir / L"victim.txt";
    const fs::path victimFolder = dir / L"victim folder";
    struct Case {
        const char* what;
        fs::path pointsAt;
        bool folder;
    } cases[] = {
        {"a link to a file", victim, false},
        {"a link to a name yet to be made", dir / L"planted.txt", false},
        {"a link to a folder", victimFolder, true},
    };
    struct Writer {
        const char* what;
        fs::path name;   // where the link is planted
        fs::path result; // the regular file that must be there afterwards
        std::function<void()> write;
    } writers[] = {
        {"extraction", out / L"Zelvona.ini.zelvona-tmp", out / L"Zelvona.ini",
         [this] {
             ExpectSucceeds("ExtractFile",
                            [&] { return archive.ExtractFile(package, L"Zelvona.ini", out); });
         }},
        {"log", out / L"telepítés.log", out / L"telepítés.log",
         [this] {
             std::vector<std::string> reports;
             unattended::InstallLog log(out / L"telepítés.log",
                                        [&](const std::string& m) { reports.push_back(m); });
             log.Write("Első sor");
             EXPECT_EQ(reports, std::vector<std::string>{});
         }},
    };
    if (!MakeLink(dir / L"probe link", dir / L"Zelvona.ini", false))
        GTEST_SKIP() << "CreateSymbolicLinkW makes no links here";
    for (const Writer& writer : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.what) + ", " + c.what);
            fs::remove_all(out);
            fs::create_directories(out);
            fs::create_directories(victimFolder);
            WriteFile(victim, "someone else's file");
            WriteFile(victimFolder / L"inside.txt", "inside");
            ASSERT_TRUE(MakeLink(writer.name, c.pointsAt, c.folder)) << GetLastError();

            writer.write();
            EXPECT_FALSE(IsReparsePoint(writer.result));
            EXPECT_FALSE(fs::is_directory(writer.result));
            EXPECT_FALSE(ReadFileBytes(writer.result).empty());
            EXPECT_EQ(ReadFileBytes(victim), "someone else's file");
            EXPECT_EQ(FilesIn(victimFolder), std::set<std::wstring>{L"inside.txt"});
            EXPECT_FALSE(fs::exists(dir / L"planted.txt"));
            EXPECT_EQ(FilesIn(out), std::set<std::wstring>{writer.result.filename().wstring()});
        }
    }
}

} // namespace
} // namespace zelvona
