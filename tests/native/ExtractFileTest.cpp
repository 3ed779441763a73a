#include "Archive.h"
#include "FileAccess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace zelvona;
using namespace zelvona::test;

namespace {

std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).generic_string());
    return names;
}

// Every reader test runs with 1, 2 and 8 threads: the outcome must not change.
class ExtractFileTest : public ::testing::TestWithParam<int> {
protected:
    TempDir dir;
    TXArchive archive;

    void SetUp() override { archive.Threads = GetParam(); }

    fs::path Package(const Bytes& bytes) {
        WriteBytes(dir / "p.daz", bytes);
        return dir / "p.daz";
    }
};

INSTANTIATE_TEST_SUITE_P(Threads, ExtractFileTest, ::testing::Values(1, 2, 8));

} // namespace

TEST_P(ExtractFileTest, RoundTripsFilesOfEverySizeAroundChunkBoundaries) {
    const std::vector<std::pair<std::string, size_t>> files = {
        {"data\\Zelvona.fdb", 1500000},    {"Zelvona.exe", 640000},   {"Zelvona.ini", 1},
        {"ZelvonaEltavolito.exe", 640001}, {"libeay32.dll", 1280000}, {"ssleay32.dll", 0}};
    for (size_t i = 0; i < files.size(); ++i) {
        WriteBytes(dir / "src" / std::to_string(i), SampleBytes(files[i].second, i));
        ASSERT_TRUE(archive.AddFile(dir / "src" / std::to_string(i), dir / "p.daz", i == 0, nullptr,
                                    PathFromStoredName(files[i].first)));
    }
    fs::create_directories(dir / "out" / "data");
    const auto packageSize = static_cast<int64_t>(fs::file_size(dir / "p.daz"));
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(
            archive.ExtractFile(dir / "p.daz", PathFromStoredName(files[i].first), dir / "out"));
        EXPECT_EQ(archive.ByteCount, packageSize);
        const fs::path out = dir / "out" / PathFromStoredName(files[i].first);
        if (files[i].second == 0) { // an empty file leaves no trace in the package
            EXPECT_FALSE(archive.WantedFound());
            EXPECT_FALSE(fs::exists(out));
        } else {
            EXPECT_TRUE(archive.WantedFound());
            EXPECT_EQ(ReadBytes(out), SampleBytes(files[i].second, i)) << files[i].first;
        }
    }
    EXPECT_EQ(FilesUnder(dir / "out"),
              (std::set<std::string>{"data", "data/Zelvona.fdb", "Zelvona.exe", "Zelvona.ini",
                                     "ZelvonaEltavolito.exe", "libeay32.dll"}));
}

TEST_P(ExtractFileTest, MatchesByFileNamePartAndWindows1250CaseAndNamesOutputAfterStoredName) {
    const std::string accented = "\xFC"
                                 "gyf\xE9l.txt"; // "ügyfél.txt" in Windows-1250
    Package(Signature() + Chunk("Zelvona.exe", "exe") + Chunk("data\\Zelvona.fdb", "db") +
            Chunk(accented, "clients"));
    fs::create_directories(dir / "out" / "data");
    struct Case {
        const char* wanted; // UTF-8, as are the outputs' names
        const char* output;
        const char* content;
    } cases[] = {
        {"zelvona.EXE", "Zelvona.exe", "exe"},
        {"Zelvona.fdb", "data/Zelvona.fdb", "db"},
        {"other\\ZELVONA.FDB", "data/Zelvona.fdb", "db"},
        {"ÜGYFÉL.TXT", "ügyfél.txt", "clients"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", PathFromUtf8(c.wanted), dir / "out"))
            << c.wanted;
        EXPECT_TRUE(archive.WantedFound()) << c.wanted;
        EXPECT_EQ(ReadBytes(dir / "out" / PathFromUtf8(c.output)), c.content) << c.wanted;
    }
    // Named as stored, not as asked for (as listed: Windows finds names in any case).
    const std::set<std::string> names = FilesUnder(dir / "out");
    EXPECT_EQ(names.count("Zelvona.exe"), 1u);
    EXPECT_EQ(names.count("zelvona.EXE"), 0u);
}

// The setup opens its package once and reads it for the check and for every
// file: each pass starts at the beginning wherever the last one stopped, and
// what is put at the package's name meanwhile changes nothing (Windows
// refuses to replace a package held this way; POSIX keeps the open file).
TEST_P(ExtractFileTest, AHeldPackageIsReadWholeByEveryPass) {
    Package(Signature() + Chunk("Zelvona.exe", "exe") +
            Chunk("data\\Zelvona.fdb", SampleBytes(600000)) + Chunk("Zelvona.ini", "[x]"));
    BinaryFile held = BinaryFile::Open(dir / "p.daz", BinaryFile::Mode::Read);
    WriteBytes(dir / "other.daz", Signature() + Chunk("Zelvona.exe", "another exe"));
    std::error_code replaced;
    fs::rename(dir / "other.daz", dir / "p.daz", replaced);

    fs::create_directories(dir / "out" / "data");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const PackageScan scan = ScanPackage(held, true, GetParam());
        EXPECT_TRUE(scan.Sound) << scan.Problem;
        EXPECT_EQ(scan.Runs.size(), 3u);
        ASSERT_TRUE(archive.ExtractFile(held, "Zelvona.ini", dir / "out"));
        EXPECT_EQ(ReadBytes(dir / "out" / "Zelvona.ini"), "[x]");
        held.Seek(40); // wherever something left it
        ASSERT_TRUE(archive.ExtractFile(held, "Zelvona.exe", dir / "out"));
        EXPECT_EQ(ReadBytes(dir / "out" / "Zelvona.exe"), "exe");
        ASSERT_TRUE(archive.ExtractFile(held, "Zelvona.fdb", dir / "out"));
        EXPECT_EQ(ReadBytes(dir / "out" / "data" / "Zelvona.fdb"), SampleBytes(600000));
    }
}

// The setup asks a checked package whether it holds each product file: the
// answer is the one extraction gives.
TEST_P(ExtractFileTest, APackageHoldsWhatExtractionFinds) {
    Package(Signature() + Chunk("Zelvona.exe", "exe") + Chunk("data\\Zelvona.fdb", "db") +
            Chunk("\xFC"
                  "gyf\xE9l.txt",
                  "clients"));
    const PackageScan scan = ScanPackage(dir / "p.daz", true);
    ASSERT_TRUE(scan.Sound);
    fs::create_directories(dir / "out" / "data");
    for (const char* wanted :
         {"Zelvona.exe", "zelvona.EXE", "data\\Zelvona.fdb", "ZELVONA.FDB", "other\\zelvona.fdb",
          "ÜGYFÉL.TXT", "Zelvona.ex", "Zelvona.exe.bak", "data", "Zelvona.ini"}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", PathFromUtf8(wanted), dir / "out"));
        EXPECT_EQ(scan.Holds(PathFromUtf8(wanted)), archive.WantedFound());
    }
    EXPECT_TRUE(scan.Holds("zelvona.EXE"));
    EXPECT_FALSE(scan.Holds("Zelvona.ini"));
}

TEST_P(ExtractFileTest, BlankDestinationMeansThePackagesFolder) {
    Package(Signature() + Chunk("Zelvona.ini", "[x]"));
    for (const char* blank : {"", "   ", "\t \r\n"}) {
        fs::remove(dir / "Zelvona.ini");
        ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.ini", blank));
        EXPECT_EQ(ReadBytes(dir / "Zelvona.ini"), "[x]");
    }
}

TEST_P(ExtractFileTest, NameNotInThePackageSucceedsWithoutOutput) {
    Package(Signature() + Chunk("Zelvona.exe", "exe"));
    ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.ini", dir.path()));
    EXPECT_FALSE(archive.WantedFound());
    EXPECT_FALSE(fs::exists(dir / "Zelvona.ini"));
    EXPECT_EQ(archive.ByteCount, static_cast<int64_t>(fs::file_size(dir / "p.daz")));
    ASSERT_TRUE(
        archive.ExtractFile(Package(Signature()), "Zelvona.exe", dir.path())); // bare signature
}

TEST_P(ExtractFileTest, ForeignOrShortFilesAreNotPackages) {
    Bytes lowerCase = Signature();
    lowerCase[1] = 'd';
    for (const Bytes& bytes : {Bytes(), Bytes("[DBArchive"), lowerCase + Chunk("a", "a")}) {
        ASSERT_FALSE(archive.ExtractFile(Package(bytes), "a", dir.path()));
        EXPECT_EQ(archive.LastError, "Hibás fájl.");
        EXPECT_EQ(archive.ByteCount, static_cast<int64_t>(bytes.size()));
        EXPECT_FALSE(fs::exists(dir / "a"));
    }
}

// Every kind of damage fails the whole call: false, "Hibás fájl.", the
// existing target untouched and no temporary file left, wherever the damage is.
TEST_P(ExtractFileTest, DamagedPackagesLeaveNothingBehind) {
    const Bytes good = Chunk("Zelvona.fdb", SampleBytes(600000));
    const Bytes z = ZlibLevel1("payload");
    Bytes badChecksum = z;
    badChecksum.back() ^= 1;
    Bytes badData = z;
    badData[3] ^= 0x55;
    const auto size = static_cast<int32_t>(z.size());
    struct Case {
        const char* what;
        Bytes tail; // after a sound first file
    } cases[] = {
        {"name length over 100", RawHeader("Zelvona.fdb", 7, size, 101) + z},
        {"uncompressed size 0", RawHeader("Zelvona.fdb", 0, size) + z},
        {"uncompressed size over 640000", RawHeader("Zelvona.fdb", 640001, size) + z},
        {"compressed size 0", RawHeader("Zelvona.fdb", 7, 0)},
        {"compressed size negative", RawHeader("Zelvona.fdb", 7, -5) + z},
        {"data past the end", RawHeader("Zelvona.fdb", 7, size + 1) + z},
        {"header cut short", RawHeader("Zelvona.fdb", 7, size).substr(0, 60)},
        {"checksum wrong", RawHeader("Zelvona.fdb", 7, size) + badChecksum},
        {"not a zlib stream", RawHeader("Zelvona.fdb", 7, size) + badData},
        {"inflates to fewer bytes", RawHeader("Zelvona.fdb", 8, size) + z},
        {"inflates to more bytes", RawHeader("Zelvona.fdb", 6, size) + z},
        {"bytes after the stream", RawHeader("Zelvona.fdb", 7, size + 2) + z + "xx"},
        {"parent folder", Chunk("..\\Zelvona.fdb", "payload")},
        {"nested parent folder", Chunk("data\\..\\..\\Zelvona.fdb", "payload")},
        {"rooted", Chunk("\\Zelvona.fdb", "payload")},
        {"rooted with slash", Chunk("/tmp/Zelvona.fdb", "payload")},
        {"drive letter", Chunk("C:Zelvona.fdb", "payload")},
        {"empty name", Chunk("", "payload")},
        {"folder only", Chunk("data\\", "payload")},
        {"damage in an unwanted file after it",
         Chunk("other.txt", "x") + RawHeader("other.txt", 0, size) + z},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "Zelvona.fdb", "the broker's own database");
        Package(Signature() + good + c.tail);
        const auto before = FilesUnder(dir.path());
        EXPECT_FALSE(archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path())) << c.what;
        EXPECT_EQ(archive.LastError, "Hibás fájl.") << c.what;
        EXPECT_TRUE(ReadBytes(dir / "Zelvona.fdb") == "the broker's own database") << c.what;
        EXPECT_EQ(FilesUnder(dir.path()), before) << c.what;
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "Zelvona.fdb")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/Zelvona.fdb")) << c.what;
    }
}

TEST_P(ExtractFileTest, UnwantedChunksAreSkippedWithoutInflating) {
    const Bytes z = ZlibLevel1("payload");
    Bytes garbage = z;
    garbage[3] ^= 0x55; // not inflatable, but its header is sound
    Package(Signature() + RawHeader("other.bin", 7, static_cast<int32_t>(z.size())) + garbage +
            Chunk("Zelvona.ini", "[x]"));
    ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.ini", dir.path()));
    EXPECT_EQ(ReadBytes(dir / "Zelvona.ini"), "[x]");
}

TEST_P(ExtractFileTest, NeighboursWithTheSameFileNamePartReadAsOneFile) {
    Package(Signature() + Chunk("a\\x.txt", "first ") + Chunk("b\\x.txt", "second"));
    fs::create_directories(dir / "a");
    ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "x.txt", dir.path()));
    EXPECT_EQ(ReadBytes(dir / "a" / "x.txt"), "first second");
    EXPECT_FALSE(fs::exists(dir / "b"));
}

TEST_P(ExtractFileTest, WhenAFileFormsSeveralRunsTheLastOneWins) {
    Package(Signature() + Chunk("Zelvona.ini", "old") + Chunk("Zelvona.exe", "exe") +
            Chunk("Zelvona.ini", "new") + Chunk("Zelvona.ini", " and more") +
            Chunk("Zelvona.exe", "exe2"));
    ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.ini", dir.path()));
    EXPECT_EQ(ReadBytes(dir / "Zelvona.ini"), "new and more");
    EXPECT_EQ(FilesUnder(dir.path()), (std::set<std::string>{"p.daz", "Zelvona.ini"}));
}

TEST_P(ExtractFileTest, ExistingOutputIsReplaced) {
    Package(Signature() + Chunk("Zelvona.ini", "fresh"));
    WriteBytes(dir / "Zelvona.ini", "stale and longer than the fresh one");
    ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.ini", dir.path()));
    EXPECT_EQ(ReadBytes(dir / "Zelvona.ini"), "fresh");
}

TEST_P(ExtractFileTest, OutputThatCannotBeCreatedRaisesNamingTheTarget) {
    Package(Signature() + Chunk("data\\Zelvona.fdb", "db"));
    try {
        archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path()); // no "data" folder
        FAIL() << "no error raised";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(ShownPath(dir / "data/Zelvona.fdb")),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(FilesUnder(dir.path()), std::set<std::string>{"p.daz"});
}

// The package tool's extraction: the folders of the stored name are made
// under the destination, one at a time; existing ones are used as they are.
TEST_P(ExtractFileTest, CreateFoldersMakesTheStoredNamesFoldersUnderTheDestination) {
    Package(Signature() + Chunk("data\\sub\\Zelvona.fdb", "db") + Chunk("Zelvona.ini", "ini"));
    archive.CreateFolders = true;
    const fs::path out = dir / "ki";
    fs::create_directories(out);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "zelvona.fdb", out)) << pass;
        EXPECT_TRUE(archive.WantedFound()) << pass;
    }
    EXPECT_EQ(ReadBytes(out / "data" / "sub" / "Zelvona.fdb"), "db");
    ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.ini", out)); // no folder to make
    EXPECT_EQ(FilesUnder(out),
              (std::set<std::string>{"Zelvona.ini", "data", "data/sub", "data/sub/Zelvona.fdb"}));
}

// The folder layer under it: every name is checked before anything is made,
// and nothing is made outside the folder nor through what is not a folder.
TEST(HeldFolder, MakesFoldersOnlyInsideTheFolderAndOnlyThroughFolders) {
    TempDir dir;
    WriteBytes(dir / "file.txt", "x");
    const struct {
        fs::path inside;
        const char* why;
    } refused[] = {
        {"..", "up"},
        {fs::path("a") / ".." / ".." / "b", "up, after a name that would be made"},
        {dir / "abs", "absolute"},
        {"C:x", "a drive"},
        {fs::path("a") / "b:c", "a stream"},
    };
    for (const auto& c : refused) {
        try {
            HeldFolder::Open(dir.path(), c.inside, true);
            ADD_FAILURE() << c.why << ": no error raised";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Reason(), kLeavesTheFolderText) << c.why << ": " << e.what();
        }
    }
    EXPECT_EQ(FilesUnder(dir.path()), std::set<std::string>{"file.txt"});

    // A file where a folder should be, and a missing folder not to be made.
    EXPECT_THROW(HeldFolder::Open(dir.path(), fs::path("file.txt") / "a", true), FileError);
    EXPECT_THROW(HeldFolder::Open(dir.path(), "nincs", false), FileError);
    EXPECT_THROW(HeldFolder::Open(dir / "nincs", "a", true), FileError); // the root must exist
    EXPECT_EQ(FilesUnder(dir.path()), std::set<std::string>{"file.txt"});

    {
        const HeldFolder held = HeldFolder::Open(dir.path(), fs::path("a") / "." / "b", true);
        EXPECT_EQ(held.Path(), dir / "a" / "b");
        EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
    }
    EXPECT_EQ(FilesUnder(dir.path()), (std::set<std::string>{"a", "a/b", "file.txt"}));
}

TEST_P(ExtractFileTest, MissingPackageRaisesAndChangesNothing) {
    archive.ByteCount = 7;
    EXPECT_THROW(archive.ExtractFile(dir / "none.daz", "a", dir.path()), FileError);
    EXPECT_EQ(archive.ByteCount, 7);
    EXPECT_EQ(archive.LastError, "");
}

TEST_P(ExtractFileTest, ShortWriteFailsAndLeavesNoOutput) {
#ifdef _WIN32
    ZELVONA_POSIX_ONLY("RLIMIT_FSIZE, which makes a disk full at a chosen size");
#else
    const Bytes data = SampleBytes(1500000);
    Package(Signature() + Chunk("Zelvona.fdb", data.substr(0, 640000)) +
            Chunk("Zelvona.fdb", data.substr(640000, 640000)) +
            Chunk("Zelvona.fdb", data.substr(1280000)));
    WriteBytes(dir / "Zelvona.fdb", "the broker's own database");
    bool ok;
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = 1000000; // the disk fills up in the second chunk
        setrlimit(RLIMIT_FSIZE, &limit);
        ok = archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path());
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(archive.LastError, kArchiveWriteFailedText);
    // The fixed text only guesses; the system's reason says what it was.
    EXPECT_EQ(archive.LastSystemReason, std::strerror(EFBIG));
    EXPECT_EQ(ReadBytes(dir / "Zelvona.fdb"), "the broker's own database");
    EXPECT_EQ(FilesUnder(dir.path()), (std::set<std::string>{"p.daz", "Zelvona.fdb"}));
    // It belongs to that failure: a damaged package has no system reason.
    ASSERT_FALSE(archive.ExtractFile(Package("not a package at all"), "a", dir.path()));
    EXPECT_EQ(archive.LastSystemReason, "");
#endif
}

TEST_P(ExtractFileTest, LastErrorSurvivesALaterSuccess) {
    ASSERT_FALSE(archive.ExtractFile(Package("not a package at all"), "a", dir.path()));
    ASSERT_TRUE(archive.ExtractFile(Package(Signature() + Chunk("a", "x")), "a", dir.path()));
    EXPECT_EQ(archive.LastError, "Hibás fájl.");
}

TEST_P(ExtractFileTest, FailureInTheMiddleChunkLeavesNothingBehind) {
    const Bytes data = SampleBytes(5 * ArchiveBufferSize);
    Bytes package = Signature();
    std::vector<size_t> dataOffsets;
    for (int i = 0; i < 5; ++i) {
        const Bytes chunk =
            Chunk("Zelvona.fdb", data.substr(i * ArchiveBufferSize, ArchiveBufferSize));
        dataOffsets.push_back(package.size() + ArchiveHeaderSize);
        package += chunk;
    }
    Bytes damaged = package;
    damaged[dataOffsets[2] + 100] ^= 0x40;
    static int64_t failAt;
    failAt = static_cast<int64_t>(dataOffsets[2]);
    struct Case {
        const char* what;
        const Bytes* bytes;
        ReadFaultHook fault;
        const char* error;
    } cases[] = {
        {"damaged data", &damaged, nullptr, kArchiveDamagedText},
        {"read error", &package,
         [](const fs::path& path, int64_t position) {
             return path.filename() == "p.daz" && position >= failAt;
         },
         kArchiveReadFailedText},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "Zelvona.fdb", "the broker's own database");
        Package(*c.bytes);
        g_readFaultForTesting = c.fault;
        const bool ok = archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path());
        g_readFaultForTesting = nullptr;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(archive.LastError, c.error) << c.what;
        EXPECT_TRUE(ReadBytes(dir / "Zelvona.fdb") == "the broker's own database") << c.what;
        EXPECT_EQ(FilesUnder(dir.path()), (std::set<std::string>{"p.daz", "Zelvona.fdb"}))
            << c.what;
    }
}

// The database's rule: with Keep, whatever is at the target when the finished
// file would be moved there stays, even when it appeared while the package was
// being read. Replace still replaces it.
TEST_P(ExtractFileTest, KeepNeverReplacesWhatIsAtTheTargetAsTheFileIsMovedThere) {
    Package(Signature() + Chunk("Zelvona.fdb", "fresh database") +
            Chunk("other.txt", SampleBytes(1000)));
    static fs::path target;
    target = dir / "Zelvona.fdb";
    // Called for every read of the package: once past its signature, the
    // broker's database turns up, as another copy of the setup could make it.
    const ReadFaultHook appearsWhileRead = [](const fs::path& path, int64_t position) {
        if (path.filename() == "p.daz" && position > 18 && !fs::exists(target))
            WriteBytes(target, "the broker's own database");
        return false;
    };
    struct Case {
        const char* what;
        ExistingTarget existing;
        const char* before; // at the target before the call; null: nothing
        ReadFaultHook during;
        bool kept;
    } cases[] = {
        {"there from the start", ExistingTarget::Keep, "the broker's own database", nullptr, true},
        {"nothing there", ExistingTarget::Keep, nullptr, nullptr, false},
        {"appears while the package is read", ExistingTarget::Keep, nullptr, appearsWhileRead,
         true},
        {"an empty file", ExistingTarget::Keep, "", nullptr, true},
        {"replaced when asked", ExistingTarget::Replace, nullptr, appearsWhileRead, false},
    };
    for (const auto& c : cases) {
        fs::remove(target);
        if (c.before)
            WriteBytes(target, c.before);
        g_readFaultForTesting = c.during;
        const bool ok = archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path(), c.existing);
        g_readFaultForTesting = nullptr;
        ASSERT_TRUE(ok) << c.what << ": " << archive.LastError;
        EXPECT_TRUE(archive.WantedFound()) << c.what;
        EXPECT_EQ(archive.KeptExisting(), c.kept) << c.what;
        const Bytes expected = !c.kept    ? "fresh database"
                               : c.before ? c.before
                                          : "the broker's own database";
        EXPECT_EQ(ReadBytes(target), expected) << c.what;
        EXPECT_EQ(FilesUnder(dir.path()), (std::set<std::string>{"p.daz", "Zelvona.fdb"}))
            << c.what;
    }
}

TEST_P(ExtractFileTest, KeepTakesALinkAtTheTargetAsThereAndLeavesIt) {
    ZELVONA_POSIX_ONLY("symlink(); Windows links are planted by archive_file_tests");
    Package(Signature() + Chunk("Zelvona.fdb", "fresh database"));
    for (const fs::path& pointsAt : {dir / "elsewhere.fdb", dir / "nowhere" / "x.fdb"}) {
        fs::remove(dir / "Zelvona.fdb");
        WriteBytes(dir / "elsewhere.fdb", "a database elsewhere");
        fs::create_symlink(pointsAt, dir / "Zelvona.fdb");
        ASSERT_TRUE(
            archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path(), ExistingTarget::Keep));
        EXPECT_TRUE(archive.KeptExisting()) << pointsAt;
        EXPECT_EQ(fs::read_symlink(dir / "Zelvona.fdb"), pointsAt);
        EXPECT_EQ(ReadBytes(dir / "elsewhere.fdb"), "a database elsewhere");
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        EXPECT_FALSE(fs::exists(dir / "Zelvona.fdb.zelvona-tmp"));
    }
}

// The temporary name sits in the target's folder, which others may write to:
// a link planted there must not make the extraction write through it.
TEST_P(ExtractFileTest, ALinkAtTheTemporaryNameIsRemovedNeverFollowed) {
    ZELVONA_POSIX_ONLY("symlink(); Windows links are planted by archive_file_tests");
    Package(Signature() + Chunk("Zelvona.ini", "fresh settings"));
    const fs::path temp = dir / "Zelvona.ini.zelvona-tmp";
    for (int kind = 0; kind < 3; ++kind) {
        fs::remove(dir / "Zelvona.ini");
        const PlantedLink c = PlantLinkVictims(dir.path())[kind];
        fs::create_symlink(c.pointsAt, temp);
        ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.ini", dir.path())) << c.what;
        EXPECT_FALSE(fs::is_symlink(dir / "Zelvona.ini")) << c.what;
        EXPECT_EQ(ReadBytes(dir / "Zelvona.ini"), "fresh settings") << c.what;
        ExpectLinkVictimsUntouched(dir.path(), c.what);
        EXPECT_FALSE(fs::is_symlink(temp) || fs::exists(temp)) << c.what;
    }
}

TEST_P(ExtractFileTest, ALeftoverTemporaryFileIsReplacedByTheFreshOutput) {
    Package(Signature() + Chunk("Zelvona.ini", "fresh"));
    WriteBytes(dir / "Zelvona.ini.zelvona-tmp", "a cut run's leftover, longer than fresh");
    ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.ini", dir.path()));
    EXPECT_EQ(ReadBytes(dir / "Zelvona.ini"), "fresh");
    EXPECT_EQ(FilesUnder(dir.path()), (std::set<std::string>{"p.daz", "Zelvona.ini"}));
}
