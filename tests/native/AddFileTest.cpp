#include "Archive.h"
#include "FileAccess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <tuple>
#include <vector>

using namespace zelvona;
using namespace zelvona::test;

namespace {

// The package that the format describes for `data` stored under `name`.
Bytes ExpectedPackage(const std::string& name, const Bytes& data) {
    Bytes out = Signature();
    for (size_t at = 0; at < data.size(); at += ArchiveBufferSize)
        out += Chunk(name, data.substr(at, ArchiveBufferSize));
    return out;
}

// Writer tests that run with 1, 2 and 8 threads: the package must not change
// by a single byte, nor the outcome of a failure.
class AddFileThreads : public ::testing::TestWithParam<int> {
protected:
    TXArchive NewArchive() const {
        TXArchive archive;
        archive.Threads = GetParam();
        return archive;
    }
};

INSTANTIATE_TEST_SUITE_P(Threads, AddFileThreads, ::testing::Values(1, 2, 8));

} // namespace

TEST_P(AddFileThreads, WritesExactlyZlibsChunksAcrossChunkBoundaries) {
    const size_t c = ArchiveBufferSize;
    for (const size_t size : {size_t(0), size_t(1), c, c + 1, 2 * c, 2 * c - 1, 2 * c + 1,
                              8 * c - 1, 8 * c + 1, 9 * c + 12345}) {
        TempDir dir;
        const Bytes data = SampleBytes(size, static_cast<uint32_t>(size));
        WriteBytes(dir / "src.bin", data);
        TXArchive archive = NewArchive();
        ASSERT_TRUE(
            archive.AddFile(dir / "src.bin", dir / "p.daz", true, nullptr, "data\\Zelvona.fdb"));
        const Bytes package = ReadBytes(dir / "p.daz");
        EXPECT_EQ(package, ExpectedPackage("data\\Zelvona.fdb", data)) << size;
        EXPECT_EQ(archive.ByteCount, static_cast<int64_t>(package.size())) << size;
        const size_t chunks = (size + ArchiveBufferSize - 1) / ArchiveBufferSize;
        EXPECT_EQ(package.size() > 18 ? package.substr(18 + 112, 2) : "", chunks ? "\x78\x01" : "");
    }
}

TEST_P(AddFileThreads, ProgressSeesEveryPassIncludingTheLastEmptyRead) {
    struct Case {
        size_t size;
        std::vector<std::tuple<int64_t, int64_t, int64_t>> calls;
    } cases[] = {
        {0, {{0, 0, 0}}},
        {640000, {{640000, 640000, 640000}, {0, 640000, 640000}}},
        {700000, {{640000, 640000, 700000}, {60000, 700000, 700000}, {0, 700000, 700000}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteBytes(dir / "src", SampleBytes(c.size));
        std::vector<std::tuple<int64_t, int64_t, int64_t>> calls;
        TXArchive archive = NewArchive();
        ASSERT_TRUE(archive.AddFile(
            dir / "src", dir / "p.daz", true,
            [&](int64_t pass, int64_t total, int64_t size) {
                calls.emplace_back(pass, total, size);
            },
            "src"));
        EXPECT_EQ(calls, c.calls) << c.size;
    }
}

TEST(AddFile, EmptySourceLeavesABareSignature) {
    TempDir dir;
    WriteBytes(dir / "empty", "");
    TXArchive archive;
    ASSERT_TRUE(archive.AddFile(dir / "empty", dir / "p.daz", false));
    EXPECT_EQ(ReadBytes(dir / "p.daz"), Signature());
    EXPECT_EQ(archive.ByteCount, 18);
}

TEST(AddFile, StoredNameRules) {
    TempDir dir;
    std::filesystem::current_path(dir.path());
    WriteBytes("data/Zelvona.fdb", "db");
    const std::string longName(120, 'n');
    struct Case {
        std::filesystem::path entry;
        std::string stored; // Windows-1250 bytes
    } cases[] = {
        {"", "data\\Zelvona.fdb"},           // the source path as passed, '/' as '\'
        {longName, longName.substr(0, 100)}, // cut to 100 bytes
        // accents as Windows-1250 bytes; a path from UTF-8, not the system's code page
        {PathFromUtf8("Ügyfél lista.txt"), "\xDC"
                                           "gyf\xE9l lista.txt"},
    };
    for (const auto& c : cases) {
        TXArchive archive;
        ASSERT_TRUE(archive.AddFile("data/Zelvona.fdb", "p.daz", true, nullptr, c.entry));
        const Bytes package = ReadBytes("p.daz");
        EXPECT_EQ(static_cast<unsigned char>(package[18]), c.stored.size());
        EXPECT_EQ(package.substr(19, c.stored.size()), c.stored);
    }
}

// Every name the reader would refuse: storing one would make the whole
// package unreadable, the files before it included.
TEST(AddFile, NamesTheReaderRefusesAreRefusedBeforeTouchingThePackage) {
    TempDir dir;
    WriteBytes(dir / "a", "x");
    TXArchive archive;
    ASSERT_TRUE(archive.AddFile(dir / "a", dir / "p.daz", true, nullptr, "a"));
    const Bytes before = ReadBytes(dir / "p.daz");
    const std::string cutToEmptyName = std::string(99, 'd') + "\\x.txt";
    const std::string cutToParent = std::string(97, 'd') + "\\..\\x.txt";
    for (const std::string& name :
         {std::string("日本.txt"), std::string("/abs/b.txt"), std::string("\\\\server\\b.txt"),
          std::string("../a.txt"), std::string("x\\..\\..\\y"), std::string("C:a.txt"),
          std::string("mappa/"), cutToEmptyName, cutToParent}) {
        SCOPED_TRACE(name);
        for (const bool createNew : {false, true})
            EXPECT_THROW(archive.AddFile(dir / "a", dir / "p.daz", createNew, nullptr, name),
                         ArchiveError);
        EXPECT_EQ(ReadBytes(dir / "p.daz"), before);
    }
    EXPECT_TRUE(ScanPackage(dir / "p.daz", true).Sound);
}

TEST(AddFile, PackageIsNeverItsOwnSource) {
    TempDir dir;
    WriteBytes(dir / "a", "x");
    TXArchive archive;
    ASSERT_TRUE(archive.AddFile(dir / "a", dir / "p.daz", true, nullptr, "a"));
    const Bytes before = ReadBytes(dir / "p.daz");
    for (const bool createNew : {false, true}) {
        EXPECT_THROW(archive.AddFile(dir / "p.daz", dir / "p.daz", createNew, nullptr, "p.daz"),
                     ArchiveError);
        // Another spelling of the same file.
        EXPECT_THROW(archive.AddFile(dir / "." / "p.daz", dir / "p.daz", createNew, nullptr, "p"),
                     ArchiveError);
        EXPECT_EQ(ReadBytes(dir / "p.daz"), before);
    }
}

TEST(AddFile, AppendsWithoutASecondSignatureAndCreateNewReplaces) {
    TempDir dir;
    WriteBytes(dir / "a", "first file");
    WriteBytes(dir / "b", "second");
    TXArchive archive;
    ASSERT_TRUE(archive.AddFile(dir / "a", dir / "p.daz", false, nullptr, "a"));
    ASSERT_TRUE(archive.AddFile(dir / "b", dir / "p.daz", false, nullptr, "b"));
    const Bytes both = Signature() + Chunk("a", "first file") + Chunk("b", "second");
    EXPECT_EQ(ReadBytes(dir / "p.daz"), both);
    EXPECT_EQ(archive.ByteCount, static_cast<int64_t>(both.size())); // sums over calls

    ASSERT_TRUE(archive.AddFile(dir / "b", dir / "p.daz", true, nullptr, "b"));
    EXPECT_EQ(ReadBytes(dir / "p.daz"), Signature() + Chunk("b", "second"));
}

// Packages are built, elevated, in folders others can write to. A link or a
// second name planted at the package's name would have the build write to
// (or, made anew, empty) a file elsewhere: it is refused, and what it leads
// to stays as it was.
TEST(AddFile, APackageNameThatIsALinkOrASecondNameIsNeverWritten) {
    TempDir dir;
    WriteBytes(dir / "a", "x");
    const Bytes theirs = "someone else's file";
    const fs::path package = dir / "p.daz";
    const fs::path target = dir / "elsewhere" / "theirs.txt";
    const fs::path missing = dir / "elsewhere" / "missing.txt";
    struct Case {
        const char* what;
        std::function<void(std::error_code&)> plant;
        std::string_view reason;
    } cases[] = {
        {"a link to a file", [&](auto& ec) { fs::create_symlink(target, package, ec); },
         kLinkAtNameText},
        {"a link to no file", [&](auto& ec) { fs::create_symlink(missing, package, ec); },
         kLinkAtNameText},
        {"a second name", [&](auto& ec) { fs::create_hard_link(target, package, ec); },
         kHardLinkedText},
    };
    for (const Case& c : cases) {
        for (const bool createNew : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (createNew ? ", made anew" : ", appended to"));
            fs::remove(package);
            WriteBytes(target, theirs);
            std::error_code planted;
            c.plant(planted);
            if (planted || !fs::exists(fs::symlink_status(package))) {
#ifdef _WIN32
                // The toolchain's std::filesystem makes no symbolic links on
                // Windows, and Wine 8's CreateSymbolicLinkW makes nothing.
                std::cout << "not planted here: " << c.what << ": " << planted.message() << "\n";
                continue;
#else
                FAIL() << "cannot plant " << c.what << ": " << planted.message();
#endif
            }
            TXArchive archive;
            try {
                archive.AddFile(dir / "a", package, createNew, nullptr, "a");
                ADD_FAILURE() << "written through";
            } catch (const FileError& e) {
                EXPECT_EQ(e.Reason(), c.reason);
                EXPECT_EQ(e.what(), "Nem sikerült megnyitni a fájlt: \"" + ShownPath(package) +
                                        "\". " + std::string(c.reason));
            }
            EXPECT_EQ(ReadBytes(target), theirs);
            EXPECT_FALSE(fs::exists(missing));
            EXPECT_EQ(archive.ByteCount, 0);
        }
    }
}

TEST(AddFile, OneByteFileCountsSignatureHeaderAndStream) {
    TempDir dir;
    WriteBytes(dir / "one", "Z");
    TXArchive archive;
    ASSERT_TRUE(archive.AddFile(dir / "one", dir / "p.daz", true, nullptr, "one"));
    EXPECT_EQ(archive.ByteCount, static_cast<int64_t>(18 + 112 + ZlibLevel1("Z").size()));
}

TEST(AddFile, MissingSourceRaisesAndLeavesThePackageAsItWas) {
    TempDir dir;
    const Bytes before = Signature() + Chunk("x", "content");
    WriteBytes(dir / "p.daz", before);
    TXArchive archive;
    archive.LastError = "earlier";
    try {
        archive.AddFile(dir / "missing.ini", dir / "p.daz", true);
        FAIL() << "no error raised";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(ShownPath(dir / "missing.ini")), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ReadBytes(dir / "p.daz"), before);
    EXPECT_EQ(archive.ByteCount, 0);
    EXPECT_EQ(archive.LastError, "earlier");
}

TEST_P(AddFileThreads, ReadErrorInTheMiddleIsRaisedAfterTheChunksBeforeIt) {
    TempDir dir;
    const Bytes data = SampleBytes(5 * ArchiveBufferSize);
    WriteBytes(dir / "src", data);
    g_readFaultForTesting = [](const fs::path& path, int64_t position) {
        return path.filename() == "src" && position >= 2 * ArchiveBufferSize;
    };
    TXArchive archive = NewArchive();
    EXPECT_THROW(archive.AddFile(dir / "src", dir / "p.daz", true, nullptr, "src"), FileError);
    g_readFaultForTesting = nullptr;
    // What a plain loop leaves: the two chunks read before the failure, no more.
    EXPECT_EQ(ReadBytes(dir / "p.daz"),
              Signature() + Chunk("src", data.substr(0, ArchiveBufferSize)) +
                  Chunk("src", data.substr(ArchiveBufferSize, ArchiveBufferSize)));
    EXPECT_EQ(archive.ByteCount, 0);
}

TEST(AddFile, ReadErrorOfTheSourceIsRaisedNotTakenAsItsEnd) {
    ZELVONA_POSIX_ONLY("/proc/self/mem, a file whose reads fail");
    TempDir dir;
    TXArchive archive;
    // Reading the first page of /proc/self/mem fails with EIO.
    EXPECT_THROW(archive.AddFile("/proc/self/mem", dir / "p.daz", true, nullptr, "mem"), FileError);
    EXPECT_EQ(archive.ByteCount, 0);
}

TEST_P(AddFileThreads, ShortWriteIsReportedWithTheFullDiskText) {
#ifdef _WIN32
    ZELVONA_POSIX_ONLY("RLIMIT_FSIZE, which makes a disk full at a chosen size");
#else
    TempDir dir;
    const Bytes data = SampleBytes(2 * ArchiveBufferSize);
    WriteBytes(dir / "big", data);
    // The disk fills up inside the second chunk's compressed data.
    const auto limitBytes =
        18 + 112 + ZlibLevel1(data.substr(0, ArchiveBufferSize)).size() + 112 + 1000;
    int passes = 0;
    TXArchive archive = NewArchive();
    bool ok;
    {
        FileSizeLimit limit(limitBytes);
        ok = archive.AddFile(
            dir / "big", dir / "p.daz", true, [&](int64_t, int64_t, int64_t) { ++passes; }, "big");
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(archive.LastError, kArchiveWriteFailedText);
    EXPECT_EQ(archive.LastSystemReason, std::strerror(EFBIG));
    EXPECT_EQ(passes, 2); // the failing pass still reports, then no more passes
    EXPECT_EQ(archive.ByteCount, static_cast<int64_t>(limitBytes));
    EXPECT_EQ(std::filesystem::file_size(dir / "p.daz"), limitBytes);
#endif
}

// A file given by a relative name is named in the error by its full path, as
// the system names it: "Zelvona.ini" alone does not say which folder lacked it.
TEST(FileErrors, AFileGivenByARelativeNameIsNamedByItsFullPath) {
    TempDir dir;
    fs::current_path(dir.path());
    WriteBytes("sound.daz", Signature() + Chunk("Zelvona.ini", "[x]"));
    TXArchive archive;
    const std::string open = "Nem sikerült megnyitni a fájlt";
    const std::string create = "Nem sikerült létrehozni a fájlt";
    struct Case {
        const char* what;
        std::function<void()> call;
        const std::string& error;
        fs::path named;
    } cases[] = {
        {"AddFile, source", [&] { archive.AddFile("Zelvona.ini", "p.daz", true); }, open,
         "Zelvona.ini"},
        {"AddFile, source in a folder", [&] { archive.AddFile("data/Zelvona.fdb", "p.daz", true); },
         open, "data/Zelvona.fdb"},
        {"ExtractFile, package", [&] { archive.ExtractFile("none.daz", "a", "."); }, open,
         "none.daz"},
        {"ExtractFile, output", [&] { archive.ExtractFile("sound.daz", "Zelvona.ini", "nincs"); },
         create, "nincs/Zelvona.ini"},
        {"ScanPackage", [&] { ScanPackage("none.daz", true); }, open, "none.daz"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error raised";
        } catch (const FileError& e) {
            const std::string expected =
                c.error + ": \"" + ShownPath(fs::current_path() / c.named) + "\". " + e.Reason();
            EXPECT_EQ(e.what(), expected) << c.what;
            EXPECT_FALSE(e.Reason().empty()) << c.what;
        }
    }
}
